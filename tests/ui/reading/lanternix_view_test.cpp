/*
 * Drives the news list widget against channel files on disk and checks its rows, its signals and
 * what it writes back. A typical test adds channels, builds the list with MakeList() and calls
 * ShowChannel(), which loads the document into the session's state and fills the rows from it.
 * Selections, keys and menus then act on the widget, and ReadDoc() reads the channel's file to see
 * what was saved. The session reports to a SessionSignals object, whose signals are connected to
 * the view, so new items reach the rows by that path. MakeList() must come before any use of the
 * view.
 */
#include "ui/reading/lanternix_view.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "../reading_files.h"
#include "app/app_context.h"
#include "model/deleted_links.h"
#include "ui/frame/session_signals.h"

namespace lanternix::ui {
namespace {

using model::NodeId;
using testing::CP;

// Holds one session and the list on top of it. The order of the members matters: the session
// refers to the context and the signals, the two references point into the session, and the view
// uses the session. Destruction runs the other way, so the model tester goes first, then the view,
// then the session.
class ItemListTest : public testing::ReadingFilesTest {
 protected:
  void SetUp() override {
    ReadingFilesTest::SetUp();
    // Both ways of marking rows read without a command are off, resting on a row and leaving a
    // channel, so unread counts stay put unless a test turns one on.
    context_.settings.bReadTimer = 0;
    context_.settings.LeaveRead = 0;
  }

  // Creates and shows the list, sorted by the given column, with 1 for ascending and 0 for
  // descending. Settings that the view reads while it is built or shown should be set before the
  // call.
  void MakeList(int column = 1, int ascending = 1) {
    view_ = std::make_unique<CLanternixView>(nullptr, session_);
    // Ties the session's reports to the view. Without these connections TakeNewItems() would
    // change the document but not the rows.
    QObject::connect(&host_, &SessionSignals::shownItemsAdded, view_.get(), &CLanternixView::ShowAddedItems);
    QObject::connect(&host_, &SessionSignals::shownDocumentReloaded, view_.get(),
                     &CLanternixView::ShowReloadedDocument);
    QObject::connect(&host_, &SessionSignals::shownChannelCleared, view_.get(), &CLanternixView::ShowEmptyChannel);
    // Checks the model's signals and indexes on each change and aborts the program at the first
    // inconsistency, so rows inserted or removed without proper notice fail at the spot.
    tester_ = std::make_unique<QAbstractItemModelTester>(&view_->rows(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    view_->ApplySortSettings(column, ascending);
    view_->resize(600, 300);
    view_->show();
    // Clicks and visualRect() need a laid-out window on screen, so the helper waits until it is
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
  }
  QString Title(int row) { return view_->rows().index(row, 1).data().toString(); }
  std::vector<QString> Titles() {
    std::vector<QString> titles;
    for (int row = 0; row < view_->rows().size(); ++row) titles.push_back(Title(row));
    return titles;
  }
  int Image(int row) { return view_->rows().row(row).image; }
  // Makes the row both current and the only selected one, as a plain click does. The view reacts
  // to this as to a user's choice, opening the item or starting the read timer where settings ask
  // for it.
  void Select(int row) {
    view_->selectionModel()->setCurrentIndex(view_->rows().index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows()) rows.push_back(index.row());
    return rows;
  }
  // Goes from the tree node to its channel slot and from there to the record. It returns a
  // reference into the channel list, not a copy.
  const std::string& Link(NodeId node) { return channels_.Record(channels_.Payload(node)).link; }

  app::AppContext context_;
  SessionSignals host_;
  app::ReadingSession session_{context_, host_};
  app::ReadingState& state_ = session_.state();
  model::ChannelList& channels_ = session_.channels();
  std::unique_ptr<CLanternixView> view_;
  std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(ItemListTest, ShowChannelFillsSortsAndReportsTheCounts) {
  // Four items, of which the first is read.
  const NodeId node = AddChannel(channels_, "新闻", 4, 1);
  MakeList(1, 0);
  QSignalSpy status(view_.get(), &CLanternixView::statusText);
  QSignalSpy recounts(view_.get(), &CLanternixView::recount);
  view_->ShowChannel(node);
  EXPECT_EQ(Titles(), (std::vector<QString>{"item 3", "item 2", "item 1", "item 0"}));
  EXPECT_EQ(state_.shownNode, node);
  EXPECT_EQ(state_.shownDoc.TotalCount(), 4);
  // A key names the item's position in the document, not its row: sorted downwards by title, row 0
  // shows item 3. The read item 0 ends up in row 3.
  EXPECT_EQ(view_->rows().row(0).key, ShownRowKey(3));
  EXPECT_EQ(Image(3), kImageRead);
  EXPECT_EQ(view_->rows().headerData(3, Qt::Horizontal).toString(), "作者");
  EXPECT_TRUE(view_->header()->isSortIndicatorShown());
  ASSERT_EQ(status.count(), 1);
  EXPECT_EQ(status[0][0].toString(), "频道\"新闻\"共有4条新闻，其中3条未读");
  EXPECT_EQ(recounts.count(), 1);

  // Selecting the shown channel again reloads nothing.
  state_.shownDoc.items.pop_back();
  view_->ShowChannel(node);
  EXPECT_EQ(view_->rows().size(), 4);
}

TEST_F(ItemListTest, EmptyOrDamagedChannelShowsTheEmptyText) {
  const NodeId empty = AddChannel(channels_, "空", 0);
  const NodeId damaged = AddChannel(channels_, "坏", 3);
  {
    // Replaces a good file with one that has a plausible start and no usable content, so the
    // failure comes while reading the rest.
    std::ofstream file(model::DataFilePath(Link(damaged)), std::ios::binary | std::ios::trunc);
    file << "Tolu Lanternix RssDoc Ver:1.1 and then nothing sensible";
  }
  const auto damagedBytes = std::filesystem::file_size(model::DataFilePath(Link(damaged)));
  MakeList();
  // The damaged channel comes second, so it is the one being left when the empty channel is shown
  // again below.
  for (NodeId node : {empty, damaged}) {
    view_->ShowChannel(node);
    EXPECT_EQ(view_->rows().size(), 0);
    EXPECT_EQ(view_->emptyText(), "当前频道内容为空，请更新！");
  }
  // Leaving the damaged channel does not write over its file.
  view_->ShowChannel(empty);
  EXPECT_EQ(std::filesystem::file_size(model::DataFilePath(Link(damaged))), damagedBytes);
}

TEST_F(ItemListTest, HeaderClicksFlipOrKeepTheDirection) {
  const NodeId node = AddChannel(channels_, "新闻", 3);
  MakeList(1, 1);
  view_->ShowChannel(node);
  const std::vector<QString> first = Titles();
  // Five pixels into the section, so the click lands in the title column's header.
  const int titleX = view_->header()->sectionViewportPosition(1) + 5;
  // A click on the column already sorted by turns the direction round, and a second click turns it
  // back.
  QTest::mouseClick(view_->header()->viewport(), Qt::LeftButton, {}, QPoint(titleX, 5));
  EXPECT_EQ(view_->ascending(), 0);
  EXPECT_EQ(Titles(), (std::vector<QString>(first.rbegin(), first.rend())));
  QTest::mouseClick(view_->header()->viewport(), Qt::LeftButton, {}, QPoint(titleX, 5));
  EXPECT_EQ(Titles(), first);
  EXPECT_EQ(view_->header()->sortIndicatorOrder(), Qt::AscendingOrder);

  // Another column: the direction stays; authors run "作者3".."作者1".
  const int authorX = view_->header()->sectionViewportPosition(3) + 5;
  QTest::mouseClick(view_->header()->viewport(), Qt::LeftButton, {}, QPoint(authorX, 5));
  EXPECT_EQ(view_->sortColumn(), 3);
  EXPECT_EQ(view_->ascending(), 1);
  // Item 0 has "作者3" and item 2 has "作者1", so ascending by author is the reverse of the items'
  // order.
  EXPECT_EQ(Titles(), (std::vector<QString>{"item 2", "item 1", "item 0"}));
}

TEST_F(ItemListTest, SortsByCodePageBytesAndKeepsBookOrder) {
  // Filled in memory and handed straight to FillList(), so no channel or file is involved.
  model::RssDoc doc = MakeDoc("http://127.0.0.1/sort.xml", 0);
  for (const char* title : {"阿", "b", "啊", "ab", "a"}) {
    model::RssItem item;
    item.title = CP(title);
    item.link = std::string("http://x/") + title;
    doc.items.push_back(item);
  }
  // Item 2 is "啊", the one read item, which the sort by column 0 below has to bring to the top.
  doc.items[2].read = 1;
  MakeList(1, 1);
  view_->FillList(doc);
  // GBK: 啊 is B0A1, 阿 is B0A2; a shorter prefix first.
  EXPECT_EQ(Titles(), (std::vector<QString>{"a", "ab", "b", "啊", "阿"}));
  view_->SortItems(CLanternixView::SortMode::Column, 0);
  EXPECT_EQ(Title(0), "啊");  // read rows before unread rows

  // A document of this category keeps the order of its items whatever the sort settings say, and
  // the header then shows no sort arrow.
  doc.channel[model::kChannelCategory] = CP("拓鲁图书");
  view_->FillList(doc);
  EXPECT_EQ(Titles(), (std::vector<QString>{"阿", "b", "啊", "ab", "a"}));
  EXPECT_FALSE(view_->header()->isSortIndicatorShown());
}

TEST_F(ItemListTest, ReadTimerMarksOnlyTheRowYouRestOn) {
  context_.settings.bReadTimer = 1;
  // In seconds, as the waits below show.
  context_.settings.nReadTimer = 3;
  const NodeId node = AddChannel(channels_, "新闻", 5);
  MakeList(2, 1);
  view_->ShowChannel(node);
  view_->setFocus();
  Select(0);
  // Rests 400 ms on each of rows 0, 1 and 2, well short of 3 seconds. Moving on starts the time
  // afresh, so none of them may be marked.
  for (int step = 0; step < 3; ++step) {
    QTest::qWait(400);
    QTest::keyClick(view_.get(), Qt::Key_Down);
  }
  EXPECT_EQ(view_->rememberedRow(), 3);
  EXPECT_TRUE(view_->readTimerRunning());
  // 2.7 seconds after the last key the row must still be unread; 600 ms more make 3.3 and pass the
  // limit.
  QTest::qWait(2700);
  EXPECT_EQ(Image(3), kImageUnread);
  QTest::qWait(600);
  for (int row = 0; row < 5; ++row) EXPECT_EQ(Image(row), row == 3 ? kImageRead : kImageUnread) << row;
  // Marking is written to the channel's file at once, not just shown in the row.
  const model::RssDoc saved = ReadDoc(Link(node));
  EXPECT_EQ(saved.UnreadCount(), 4);
  EXPECT_EQ(saved.items[3].read, 1);

  // With 0 seconds the row is marked as soon as the timer can fire.
  context_.settings.nReadTimer = 0;
  Select(1);
  QTest::qWait(50);
  EXPECT_EQ(Image(1), kImageRead);
}

TEST_F(ItemListTest, DeletingTheLastRowEveryRowAndSearchResults) {
  const NodeId node = AddChannel(channels_, "新闻", 4);
  MakeList(2, 1);
  view_->ShowChannel(node);
  Select(3);
  view_->DeleteSelectedItems();
  EXPECT_EQ(view_->rows().size(), 3);
  // No row follows the deleted one, so the selection moves up to the new last row, 2.
  EXPECT_EQ(SelectedRows(), std::vector<int>{2});
  EXPECT_EQ(ReadDoc(Link(node)).TotalCount(), 3);
  // A deleted item's link is kept in a list of its own beside the document. Item links here are
  // the channel's link, a slash and the item's index.
  EXPECT_EQ(model::ReadDeletedLinks(Link(node), lock_), std::vector<std::string>{Link(node) + "/3"});

  view_->selectAll();
  view_->DeleteSelectedItems();
  EXPECT_EQ(view_->rows().size(), 0);
  EXPECT_EQ(ReadDoc(Link(node)).TotalCount(), 0);
  // The three links deleted now join the one from before.
  EXPECT_EQ(model::ReadDeletedLinks(Link(node), lock_).size(), 4u);

  // Search results: rows keyed by channel slot; deleting does nothing.
  const NodeId other = AddChannel(channels_, "其他", 2);
  const int slot = channels_.Payload(other);
  model::RssDoc found = ReadDoc(Link(other));
  // A search row's key holds the channel slot above bit 16 and the item's index below it: item 1
  // of slot 2 is 0x20001. This lets rows of several channels stand in one list.
  view_->ShowSearchResults({ItemListModel::MakeRow(static_cast<RowKey>(slot) << 16, found.items[0]),
                            ItemListModel::MakeRow((static_cast<RowKey>(slot) << 16) | 1, found.items[1])});
  // Column 3 names the channel in search results, where rows may come from different ones, and the
  // author otherwise.
  EXPECT_EQ(view_->rows().headerData(3, Qt::Horizontal).toString(), "频道");
  view_->selectAll();
  EXPECT_FALSE(view_->CanDelete());
  // Called although CanDelete() says no, to show that the command itself refuses and leaves rows
  // and file alone.
  view_->DeleteSelectedItems();
  EXPECT_EQ(view_->rows().size(), 2);
  EXPECT_EQ(ReadDoc(Link(other)).TotalCount(), 2);
  // Their documents are loaded per row for marking.
  view_->MarkSelected(true);
  EXPECT_EQ(ReadDoc(Link(other)).UnreadCount(), 0);
  // Showing a channel ends the search results.
  view_->ShowChannel(other);
  EXPECT_FALSE(state_.searchResults);
  EXPECT_EQ(view_->rows().headerData(3, Qt::Horizontal).toString(), "作者");
}

TEST_F(ItemListTest, PreviousAndNextWrapAround) {
  const NodeId node = AddChannel(channels_, "新闻", 3);
  // Ascending by column 2, the date, which puts item 0 in row 0.
  MakeList(2, 1);
  view_->ShowChannel(node);
  view_->NextItem();
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});  // nothing selected: the first
  view_->PreviousItem();
  EXPECT_EQ(SelectedRows(), std::vector<int>{2});  // from the first to the last
  view_->NextItem();
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});  // from the last to the first
  view_->NextItem();
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
  // Row 1 was selected until now. Had it still counted, going back would give row 0; with no
  // selection the last row is taken.
  view_->selectionModel()->clearSelection();
  view_->PreviousItem();
  EXPECT_EQ(SelectedRows(), std::vector<int>{2});
}

TEST_F(ItemListTest, NewItemsAppendRowsAndLeaveReadMarksTheChannelLeft) {
  // Leaving a channel now marks all its items read.
  context_.settings.LeaveRead = 1;
  const NodeId node = AddChannel(channels_, "新闻", 2);
  const NodeId other = AddChannel(channels_, "其他", 1);
  MakeList(2, 1);
  view_->ShowChannel(node);
  model::RssDoc feed = MakeDoc(Link(node), 4);
  // What the update's merge added: item 1 was known already.
  session_.TakeNewItems({feed.items[2], feed.items[3]}, node);
  EXPECT_EQ(view_->rows().size(), 4);
  EXPECT_EQ(view_->rows().row(3).key, ShownRowKey(3));
  session_.TakeNewItems(feed.items, other);  // not shown: nothing
  EXPECT_EQ(view_->rows().size(), 4);

  view_->ShowChannel(node);  // the same channel again: nothing is marked
  // The new items are unread as well, so all four still count before the channel is left.
  EXPECT_EQ(state_.shownDoc.UnreadCount(), 4);
  view_->ShowChannel(other);
  // Read from the file, so both the marks and the two added items were saved on leaving.
  EXPECT_EQ(ReadDoc(Link(node)).UnreadCount(), 0);
  EXPECT_EQ(ReadDoc(Link(node)).TotalCount(), 4);
}

TEST_F(ItemListTest, RowsOfferTitleAndLinkToADragAndTheirTextsToScreenReaders) {
  const NodeId node = AddChannel(channels_, "新闻", 2, 1);
  MakeList(2, 1);
  view_->ShowChannel(node);
  // mimeData() gives its result to the caller, hence the smart pointer.
  std::unique_ptr<QMimeData> mime(view_->rows().mimeData({view_->rows().index(1, 1)}));
  ASSERT_NE(mime, nullptr);
  // The list's own format is the title, a line break and the link, in UTF-8.
  EXPECT_EQ(QString::fromUtf8(mime->data(ItemListModel::kItemMimeType)),
            "item 1\n" + QString::fromStdString(Link(node)) + "/1");
  // The first column shows its state as an image, so a screen reader is given words for it.
  EXPECT_EQ(view_->rows().index(0, 0).data(Qt::AccessibleTextRole).toString(), "已读");
  EXPECT_EQ(view_->rows().index(1, 1).data(Qt::AccessibleTextRole).toString(), "item 1");
  EXPECT_EQ(view_->accessibleName(), "新闻列表");
}

// The entries of the context menu that opens at the point, with their states.
std::vector<std::pair<QString, bool>> MenuAt(QWidget* viewport, QPoint point,
                                             QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse) {
  std::vector<std::pair<QString, bool>> entries;
  // Bound to this call: when no menu opens, it never fires later.
  QTimer inspect;
  inspect.setSingleShot(true);
  // Runs inside the open menu's event loop, notes the entries and closes the menu, which lets
  // sendEvent() return. With no popup open it leaves the list empty.
  QObject::connect(&inspect, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) entries.emplace_back(action->text(), action->isEnabled());
    }
    menu->close();
  });
  // Started before the event is sent, because the menu holds up the code below until it closes.
  inspect.start(0);
  QContextMenuEvent event(reason, point, viewport->mapToGlobal(point));
  QApplication::sendEvent(viewport, &event);
  return entries;
}

TEST_F(ItemListTest, ContextMenuGreysWhatTheSelectionCannotDo) {
  const NodeId node = AddChannel(channels_, "新闻", 3, 1);  // row 0 read
  MakeList(2, 1);
  view_->ShowChannel(node);
  const QPoint row0 = view_->visualRect(view_->rows().index(0, 1)).center();
  // The list is 300 pixels high and its three rows end far above y = 290.
  EXPECT_TRUE(MenuAt(view_->viewport(), QPoint(5, 290)).empty());  // no row there

  Select(0);
  ASSERT_EQ(Image(0), kImageRead);
  using Entries = std::vector<std::pair<QString, bool>>;
  // Marking as read is grey because the one selected row is read already, and undoing is grey
  // because nothing has been deleted.
  EXPECT_EQ(MenuAt(view_->viewport(), row0), (Entries{{"在新窗口中打开(&B)", true},
                                                      {"在外部浏览器中打开(&O)", true},
                                                      {"标记为已读(&R)", false},
                                                      {"标记为未读(&U)", true},
                                                      {"全部标记为已读(&Y)", true},
                                                      {"全部标记为未读(&N)", true},
                                                      {"添加到收藏夹(&F)...", true},
                                                      {"推荐给好友(&M)...", true},
                                                      {"删除(&D)", true},
                                                      {"撤销删除(&Z)", false}}));
  // The menu key opens it at the current row wherever the pointer is.
  EXPECT_EQ(MenuAt(view_->viewport(), QPoint(5, 290), QContextMenuEvent::Keyboard).size(), 10u);
  view_->selectAll();
  const Entries several = MenuAt(view_->viewport(), row0);
  ASSERT_EQ(several.size(), 10u);
  // With several rows chosen, the entries that work on a single item turn grey: new window,
  // favourites and recommending. Marking as read comes back, as rows 1 and 2 are unread.
  EXPECT_FALSE(several[0].second);
  EXPECT_TRUE(several[2].second);
  EXPECT_FALSE(several[6].second);
  EXPECT_FALSE(several[7].second);
}

TEST_F(ItemListTest, RowsAreDrawnByReadStateAndShownInTheBrowser) {
  const NodeId node = AddChannel(channels_, "新闻", 2, 1);
  MakeList(2, 1);  // by date: row 0 is item 0, read
  view_->ShowChannel(node);
  ItemListModel& rows = view_->rows();
  // Asks the title column for its colours, which depend on the row's read state.
  const auto colour = [&](int row, int role) { return rows.index(row, 1).data(role).value<QColor>(); };
  EXPECT_EQ(colour(0, Qt::ForegroundRole), QColor(121, 120, 122));
  EXPECT_EQ(colour(1, Qt::ForegroundRole), QColor(0, 0, 123));
  EXPECT_EQ(colour(0, Qt::BackgroundRole), QColor(236, 236, 236));
  EXPECT_EQ(colour(1, Qt::BackgroundRole), QColor(Qt::white));
  // An invalid font means that the view's own is used; bold is given only when the setting asks
  // for it.
  EXPECT_FALSE(rows.index(1, 1).data(Qt::FontRole).isValid());

  context_.settings.UnReadBold = 1;
  // The changed setting reaches the rows through this call, which is why it is repeated with the
  // same sort order.
  view_->ApplySortSettings(2, 1);
  EXPECT_EQ(colour(0, Qt::ForegroundRole), QColor(Qt::black));
  EXPECT_TRUE(rows.index(1, 1).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(rows.index(1, 2).data(Qt::FontRole).isValid());  // the title column only

  // An item with a summary gets a page of its own, unless the article itself is wanted.
  QSignalSpy itemPage(view_.get(), &CLanternixView::itemPageWanted);
  QSignalSpy shown(view_.get(), &CLanternixView::navigate);
  // The items made for the tests have a summary, so choosing one asks for its own page and not for
  // the link.
  Select(0);
  EXPECT_EQ(itemPage.count(), 1);
  EXPECT_EQ(shown.count(), 0);
  // Now the article itself is wanted, so choosing a row sends its link to the browser instead.
  context_.settings.ReadType = 1;
  Select(1);
  EXPECT_EQ(itemPage.count(), 1);
  ASSERT_EQ(shown.count(), 1);
  EXPECT_EQ(shown[0][0].toString(), QString::fromStdString(Link(node)) + "/1");
  // The last signal is looked at and not their number, since a double click also contains a plain
  // click that selects the row.
  QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, view_->visualRect(rows.index(0, 1)).center());
  EXPECT_EQ(shown.last()[0].toString(), QString::fromStdString(Link(node)) + "/0");
}

// Links are stored in the code page: opening a row, dragging it, the menu's
// entries and a copy of its data give the link as the feed wrote it.
TEST_F(ItemListTest, ALinkWithChineseCharactersReachesQtAsWritten) {
  // Kept as Unicode for all comparisons below, while the item stores the same link in code page
  // bytes.
  const QString written = QStringLiteral("http://127.0.0.1/新闻/1.html");
  model::ChannelInfo record;
  record.name = CP("新闻");
  record.link = "http://127.0.0.1/cn.xml";
  record.MaxNewsNum = 1000;
  model::RssDoc doc = MakeDoc(record.link, 1);
  doc.items[0].link = CP(written.toStdString());
  doc.items[0].description.clear();  // opened as the article itself
  // The file must exist before the channel is shown, because ShowChannel() reads it by the
  // record's link.
  WriteDoc(doc);
  const NodeId node = channels_.AppendChannel(record);
  MakeList();
  view_->ShowChannel(node);
  ASSERT_EQ(view_->rows().size(), 1);

  QSignalSpy opened(view_.get(), &CLanternixView::navigate);
  Select(0);
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened[0][0].toString(), written);

  std::unique_ptr<QMimeData> mime(view_->rows().mimeData({view_->rows().index(0, 1)}));
  ASSERT_NE(mime, nullptr);
  // The same link travels twice in the data: in the list's own format and as a URL that other
  // programs can take.
  EXPECT_EQ(QString::fromUtf8(mime->data(ItemListModel::kItemMimeType)), "item 0\n" + written);
  ASSERT_EQ(mime->urls().size(), 1);
  EXPECT_EQ(mime->urls()[0], QUrl(written));

  // The clipboard takes ownership of the data, so no smart pointer holds it here.
  QApplication::clipboard()->setMimeData(view_->rows().mimeData({view_->rows().index(0, 1)}));
  ASSERT_EQ(QApplication::clipboard()->mimeData()->urls().size(), 1);
  EXPECT_EQ(QApplication::clipboard()->mimeData()->urls()[0].toString(), written);

  QSignalSpy favorite(view_.get(), &CLanternixView::addToFavorites);
  QSignalSpy newTab(view_.get(), &CLanternixView::openInNewTab);
  const QPoint row = view_->visualRect(view_->rows().index(0, 1)).center();
  // Opens the menu once for each entry, since choosing one ends that menu.
  for (const QString& entry : {QStringLiteral("添加到收藏夹(&F)..."), QStringLiteral("在新窗口中打开(&B)")}) {
    // Lives for one round only, so a timer whose menu didn't open can't fire into the next.
    QTimer choose;
    choose.setSingleShot(true);
    QObject::connect(&choose, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* action : menu->actions()) {
        if (action->text() == entry) action->trigger();
      }
      // trigger() doesn't close the menu, and until it is closed sendEvent() doesn't return.
      menu->close();
    });
    choose.start(0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, row, view_->viewport()->mapToGlobal(row));
    QApplication::sendEvent(view_->viewport(), &event);
  }
  ASSERT_EQ(favorite.count(), 1);
  // The link is the second argument here, but the first of the signal for a new tab.
  EXPECT_EQ(favorite[0][1].toString(), written);
  ASSERT_EQ(newTab.count(), 1);
  EXPECT_EQ(newTab[0][0].toString(), written);
}

TEST(ItemLinks, OnlyWebAddressesAreOpened) {
  EXPECT_TRUE(IsWebAddress("http://127.0.0.1/a.html"));
  // The scheme is matched without regard to case, and a query is allowed.
  EXPECT_TRUE(IsWebAddress("HTTPS://news.example.cn/x?y=1"));
  // Refused are an empty link, local files with or without a scheme, script and data addresses,
  // http without a host, and ftp. Links come from feeds, so none of these may reach the browser.
  for (const char* link : {"", "file:///etc/passwd", "javascript:alert(1)", "/home/user/run.desktop",
                           "data:text/html,<script>x</script>", "http:///nohost", "ftp://host/x"}) {
    EXPECT_FALSE(IsWebAddress(link)) << link;
  }
}

}  // namespace
}  // namespace lanternix::ui
