// The window as people use it, in the real window with a local feed server:
// the shown channel's page after an update, the caption after a right-click,
// failed updates in the tree and the status bar, the keyboard on list rows,
// undoing a deletion, the quick filter, group totals and the tray's count.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <mutex>

#include "../reading/browser_fixture.h"
#include "../reading_files.h"
#include "app/app_context.h"
#include "fetch/update_engine.h"
#include "frame_panes.h"
#include "local_http_server.h"
#include "model/deleted_links.h"
#include "model/favorites_file.h"
#include "no_tray.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "ui/infra/code_page_text.h"
#include "ui/reading/command_ids.h"
#include "ui/reading/html_view_ex.h"
#include "ui/reading/item_list_pane.h"
#include "ui/reading/news_popup.h"

namespace lanternix::ui {
namespace {

using model::NodeId;

// Feeds by number: each lists its items first..last, or answers 404 while down.
class FeedServer {
 public:
  FeedServer() {
    server_.server().Get(R"(/feed/(\d+)\.xml)", [this](const httplib::Request& req, httplib::Response& res) {
      const int feed = std::stoi(req.matches[1]);
      std::lock_guard lock(mutex_);
      if (down_.count(feed)) {
        res.status = 404;
        return;
      }
      std::string text = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>f</title>";
      for (int item : items_[feed]) {
        text += "<item><title>item " + std::to_string(item) + "</title><link>" + Link(feed, item) +
                "</link><description>summary " + std::to_string(item) + "</description></item>";
      }
      res.set_content(text + "</channel></rss>", "text/xml");
    });
    server_.Start();
  }
  std::string Url(int feed) const { return server_.Url("/feed/" + std::to_string(feed) + ".xml"); }
  std::string Link(int feed, int item) const { return Url(feed) + "/" + std::to_string(item); }
  void Serve(int feed, int count) {
    std::lock_guard lock(mutex_);
    down_.erase(feed);
    items_[feed].clear();
    for (int item = 0; item < count; ++item) items_[feed].push_back(item);
  }
  void Down(int feed) {
    std::lock_guard lock(mutex_);
    down_.insert(feed);
  }

 private:
  lanternix::testing::LocalHttpServer server_;
  std::mutex mutex_;
  std::map<int, std::vector<int>> items_;
  std::set<int> down_;
};

// A tray that keeps what the window told it.
class CountingTray : public NoTray {
 public:
  void ShowUnread(int total, const QStringList& most) override {
    this->total = total;
    this->most = most;
  }
  int total = -1;
  QStringList most;
};

class WindowUseTest : public testing::ReadingFilesTest {
 protected:
  void SetUp() override {
    ReadingFilesTest::SetUp();
    std::filesystem::create_directories(std::filesystem::path(std::getenv("HOME")) / "tmp");
    setenv("TMPDIR", (std::filesystem::path(std::getenv("HOME")) / "tmp").c_str(), 1);
    registry_ = std::make_unique<platform::Registry>(folder_ / "registry.sqlite");
    registry_->CreateKey(platform::Hive::CurrentUser, app::kConfigSection);
    for (const auto& [name, value] : {std::pair{"UpdateAll", 0}, {"bReadTimer", 0}, {"bShowMemo", 0}})
      registry_->WriteNumber(platform::Hive::CurrentUser, app::kConfigSection, name, value);
  }

  // Channel n stores items 0..stored[n]-1 of feed n, none read; a channel
  // listed in `groups` goes into that group (by name, made on first use,
  // inside the group before it when the name starts with '>').
  void StoreChannels(const std::vector<int>& stored, const std::vector<std::string>& groups = {}) {
    model::ChannelList list;
    std::map<std::string, NodeId> made;
    NodeId last = model::kTopLevel;
    for (int feed = 0; feed < static_cast<int>(stored.size()); ++feed) {
      model::RssDoc doc;
      doc.address = feeds_.Url(feed);
      for (int item = 0; item < stored[static_cast<std::size_t>(feed)]; ++item) {
        model::RssItem entry;
        entry.title = "item " + std::to_string(item);
        entry.link = feeds_.Link(feed, item);
        entry.description = "summary " + std::to_string(item);
        doc.items.push_back(entry);
      }
      if (!doc.items.empty()) WriteDoc(doc);
      model::ChannelInfo record;
      record.name = "feed" + std::to_string(feed);
      record.link = doc.address;
      record.AllNewsNum = doc.TotalCount();
      record.UnReadNewsNum = doc.UnreadCount();
      NodeId parent = model::kTopLevel;
      if (feed < static_cast<int>(groups.size()) && !groups[static_cast<std::size_t>(feed)].empty()) {
        std::string name = groups[static_cast<std::size_t>(feed)];
        const bool inner = name[0] == '>';
        if (inner) name.erase(0, 1);
        if (!made.count(name)) made[name] = list.AddGroup(name, true, inner ? last : model::kTopLevel);
        parent = last = made[name];
      }
      list.AppendChannel(record, parent);
    }
    ASSERT_TRUE(model::SaveChannelList(list, ConfigFile()));
  }

  std::unique_ptr<CMainFrame> MakeFrame(bool withBrowser = false) {
    FrameOptions options;
    options.registry = registry_.get();
    options.withBrowser = withBrowser;
    auto frame = std::make_unique<CMainFrame>(context_, tray_, options);
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    return frame;
  }

  void UpdateAll(CMainFrame& frame) {
    ASSERT_TRUE(frame.commands().Execute(cmd::kUpdateAll));
    for (int i = 0; i < 1000 && frame.updateEngine()->updating(); ++i) QTest::qWait(10);
    ASSERT_FALSE(frame.updateEngine()->updating());
    QApplication::processEvents();
  }

  static QModelIndex At(CChannelTree* tree, NodeId node) { return tree->treeModel().IndexOf(node); }
  static NodeId Channel(CChannelTree* tree, int index) { return tree->list().Record(index).item; }

  // Opens the pane's menu from the keyboard and gives the menu's name and
  // where it opened, closing it again.
  static std::pair<QString, QPoint> KeyboardMenu(QWidget* pane, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    std::pair<QString, QPoint> seen;
    QTimer::singleShot(0, [&seen] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        seen = {menu->objectName(), menu->pos()};
        menu->close();
      }
    });
    QTest::keyClick(pane, key, modifiers);
    return seen;
  }

  FeedServer feeds_;
  std::unique_ptr<platform::Registry> registry_;
  app::AppContext context_;
  CountingTray tray_;
};

TEST_F(WindowUseTest, TheShownChannelsPageShowsTheNewItemsOfAnUpdateAtItsReadingPosition) {
  registry_->WriteNumber(platform::Hive::CurrentUser, app::kConfigSection, "bShowMemo", 1);
  StoreChannels({40});
  feeds_.Serve(0, 40);
  auto frame = MakeFrame(true);
  CChannelTree* tree = PaneOf<CChannelTree>(*frame);
  CHtmlFrame* browser = PaneOf<CHtmlFrame>(*frame);
  tree->SelectNode(Channel(tree, 0));
  const auto page = [&] { return browser->currentView()->browser()->page(); };
  const auto count = [&](const char* text) {
    return testing::RunJs(page(), QStringLiteral("document.body ? document.body.innerText.split('%1').length - 1 : 0")
                                      .arg(QString::fromLatin1(text)))
        .toInt();
  };
  ASSERT_TRUE(testing::WaitUntil([&] { return count("item 39") > 0; }));
  testing::RunJs(page(), QStringLiteral("window.scrollTo(0, 400)"));
  ASSERT_TRUE(testing::WaitUntil([&] { return page()->scrollPosition().y() >= 399; }));
  const QString caption = browser->tabCaption(browser->currentTab());

  feeds_.Serve(0, 43);  // three new items
  UpdateAll(*frame);
  ASSERT_EQ(PaneOf<CLanternixView>(*frame)->rows().size(), 43);
  ASSERT_TRUE(testing::WaitUntil([&] { return count("item 42") > 0; }));
  EXPECT_EQ(count("item 41"), 1);
  // The reading position is kept, and the caption is the page's again.
  ASSERT_TRUE(testing::WaitUntil([&] { return page()->scrollPosition().y() >= 399; }));
  ASSERT_TRUE(testing::WaitUntil([&] { return browser->tabCaption(browser->currentTab()) == caption; }));

  // A tab that went on to another page is left alone by the next update.
  browser->NavigateUrl(QStringLiteral("about:blank"));
  ASSERT_TRUE(testing::WaitUntil([&] { return !browser->ShowsChannelPage(); }));
  feeds_.Serve(0, 44);
  UpdateAll(*frame);
  testing::Settle();
  EXPECT_EQ(PaneOf<CLanternixView>(*frame)->rows().size(), 44);
  EXPECT_EQ(browser->currentView()->locationUrl(), QUrl(QStringLiteral("about:blank")));
  frame->ShutDown();
}

TEST_F(WindowUseTest, RightClickingTheShownChannelLeavesTheTabCaptionAsItIs) {
  registry_->WriteNumber(platform::Hive::CurrentUser, app::kConfigSection, "bShowMemo", 1);
  StoreChannels({3, 2});
  auto frame = MakeFrame(true);
  CChannelTree* tree = PaneOf<CChannelTree>(*frame);
  CHtmlFrame* browser = PaneOf<CHtmlFrame>(*frame);
  const QPoint shown = tree->visualRect(At(tree, Channel(tree, 0))).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, shown);
  const auto caption = [&] { return browser->tabCaption(browser->currentTab()); };
  // The channel's page has loaded and named its tab.
  const auto pageTitle = [&] { return browser->currentView()->browser()->title(); };
  ASSERT_TRUE(testing::WaitUntil([&] { return caption() == QStringLiteral("feed0") && pageTitle() == caption(); }))
      << caption().toStdString();
  const QString before = caption();

  // The right button opens the tree's menu; it is closed at once.
  QTimer::singleShot(50, [] {
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  });
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, shown);
  QContextMenuEvent event(QContextMenuEvent::Mouse, shown, tree->viewport()->mapToGlobal(shown));
  QTimer::singleShot(50, [] {
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  });
  QApplication::sendEvent(tree->viewport(), &event);
  testing::Settle(800);
  EXPECT_EQ(caption(), before);
  EXPECT_EQ(tree->SelectedNode(), Channel(tree, 0));

  // Right-clicking another channel shows it, and its page gets its own caption.
  const QPoint other = tree->visualRect(At(tree, Channel(tree, 1))).center();
  QTimer::singleShot(50, [] {
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  });
  QTest::mousePress(tree->viewport(), Qt::RightButton, {}, other);
  QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, other);
  EXPECT_EQ(frame->session().shownNode(), Channel(tree, 1));
  ASSERT_TRUE(testing::WaitUntil([&] { return caption() == QStringLiteral("feed1"); })) << caption().toStdString();
  frame->ShutDown();
}

TEST_F(WindowUseTest, RightClickingTheShownFavoriteLeavesTheTabCaptionAsItIs) {
  lanternix::testing::LocalHttpServer site;
  site.server().Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><head><title>saved page</title></head><body>text</body></html>", "text/html");
  });
  site.Start();
  StoreChannels({});
  model::FavoriteList favorites;
  const NodeId folder = favorites.AddFolder(platform::Utf8ToCodePage("我的收藏"), true);
  ASSERT_NE(model::AddFavorite(favorites, "page", site.Url("/page.html"), folder, model::kInsertLast), model::kNoNode);
  auto frame = MakeFrame(true);
  CFavTree* tree = PaneOf<CFavTree>(*frame);
  CHtmlFrame* browser = PaneOf<CHtmlFrame>(*frame);
  PaneOf<CTabWnd>(*frame)->SelectTab(1);
  tree->expandAll();
  const QModelIndex row = tree->nodeModel()->index(0, 0, tree->nodeModel()->index(0, 0));
  ASSERT_TRUE(row.isValid());
  const QPoint at = tree->visualRect(row).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  const auto caption = [&] { return browser->tabCaption(browser->currentTab()); };
  ASSERT_TRUE(testing::WaitUntil([&] { return caption() == QStringLiteral("saved page"); })) << caption().toStdString();

  QTimer::singleShot(50, [] {
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  });
  QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, at);
  testing::Settle(800);
  EXPECT_EQ(caption(), QStringLiteral("saved page"));
  frame->ShutDown();
}

TEST_F(WindowUseTest, AFailedChannelIsMarkedWithItsCauseUntilAnUpdateSucceedsAndTheRunSaysHowManyFailed) {
  StoreChannels({1, 1, 1});
  feeds_.Serve(0, 2);
  feeds_.Down(1);
  feeds_.Down(2);
  auto frame = MakeFrame();
  CChannelTree* tree = PaneOf<CChannelTree>(*frame);
  CMainStatusBar* status = PaneOf<CMainStatusBar>(*frame);
  const auto icon = [&](int channel) {
    return At(tree, Channel(tree, channel)).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
  };
  const QImage plain = icon(0);
  EXPECT_FALSE(status->failuresButton()->isVisible());

  UpdateAll(*frame);
  EXPECT_EQ(icon(0), plain);
  EXPECT_NE(icon(1), plain);
  EXPECT_EQ(icon(1), icon(2));
  EXPECT_FALSE(At(tree, Channel(tree, 0)).data(Qt::ToolTipRole).isValid());
  const QString tip = At(tree, Channel(tree, 1)).data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(tip.contains(QStringLiteral("上次更新失败"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("HTTP 404"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")))) << tip.toStdString();
  // Both failures together in the status bar, names and causes on hover.
  ASSERT_TRUE(status->failuresButton()->isVisible());
  EXPECT_EQ(status->failuresButton()->text(), QStringLiteral("2 个频道更新失败"));
  const QString lines = status->failuresButton()->toolTip();
  EXPECT_TRUE(lines.contains(QStringLiteral("feed1")) && lines.contains(QStringLiteral("feed2")))
      << lines.toStdString();
  EXPECT_EQ(lines.count(QStringLiteral("HTTP 404")), 2);
  QTest::mouseClick(status->failuresButton(), Qt::LeftButton);  // a click shows the same lines

  // One channel comes back: its mark goes, the other's stays; the new run counts one.
  feeds_.Serve(1, 1);
  UpdateAll(*frame);
  EXPECT_EQ(icon(1), plain);
  EXPECT_FALSE(At(tree, Channel(tree, 1)).data(Qt::ToolTipRole).isValid());
  EXPECT_NE(icon(2), plain);
  EXPECT_EQ(status->failuresButton()->text(), QStringLiteral("1 个频道更新失败"));
  feeds_.Serve(2, 1);
  UpdateAll(*frame);
  EXPECT_EQ(icon(2), plain);
  EXPECT_FALSE(status->failuresButton()->isVisible());
}

TEST_F(WindowUseTest, EnterOpensARowAndShiftF10OrTheMenuKeyOpenTheFocusedPanesMenuAtItsCurrentRow) {
  StoreChannels({5});
  auto frame = MakeFrame();
  CChannelTree* tree = PaneOf<CChannelTree>(*frame);
  CLanternixView* list = PaneOf<CLanternixView>(*frame);
  tree->SelectNode(Channel(tree, 0));
  ASSERT_EQ(list->rows().size(), 5);
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  list->setFocus();
  list->selectionModel()->setCurrentIndex(list->rows().index(3, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QSignalSpy opened(list, &CLanternixView::navigate);
  opened.clear();  // selecting the row showed it already
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened[0][0].toString().toStdString(), Shown(list->rows().row(3).link).toStdString());
  QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);  // the keypad's Enter too
  EXPECT_EQ(opened.count(), 2);
  QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(opened.count(), 2);

  const QRect row = list->visualRect(list->rows().index(3, 1));
  const QPoint rowCentre = list->viewport()->mapToGlobal(row.center());
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                       std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()}}) {
    const auto [name, at] = KeyboardMenu(list, key, modifiers);
    EXPECT_EQ(name, QStringLiteral("ItemListMenu"));
    EXPECT_EQ(at.y(), rowCentre.y()) << "the menu opens at the current row";
  }
  QTest::keyClick(list, Qt::Key_F10);  // F10 alone opens no menu
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  tree->setFocus();
  const auto [name, at] = KeyboardMenu(tree, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(name, QStringLiteral("ChannelTreeMenu"));
  EXPECT_EQ(at.y(), tree->viewport()->mapToGlobal(tree->visualRect(At(tree, Channel(tree, 0))).center()).y());
  frame->ShutDown();
}

TEST_F(WindowUseTest, UndoBringsDeletedRowsBackAlsoAfterTheNextUpdate) {
  StoreChannels({5});
  feeds_.Serve(0, 5);
  auto frame = MakeFrame();
  CChannelTree* tree = PaneOf<CChannelTree>(*frame);
  CLanternixView* list = PaneOf<CLanternixView>(*frame);
  tree->SelectNode(Channel(tree, 0));
  list->SortItems(CLanternixView::SortMode::Both, 1, 1);
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  list->setFocus();
  QItemSelection two;
  two.select(list->rows().index(1, 0), list->rows().index(2, 3));
  list->selectionModel()->select(two, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list->DeleteSelectedItems();
  ASSERT_EQ(list->rows().size(), 3);

  // The feed still lists them: the update brings them back as nothing new.
  UpdateAll(*frame);
  ASSERT_EQ(list->rows().size(), 3);
  QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(list->rows().size(), 5);
  QStringList titles;
  for (int row = 0; row < 5; ++row) titles << Shown(list->rows().row(row).title);
  EXPECT_EQ(titles, (QStringList{"item 0", "item 1", "item 2", "item 3", "item 4"}));
  EXPECT_EQ(tree->list().Record(0).AllNewsNum, 5);
  EXPECT_TRUE(model::ReadDeletedLinks(feeds_.Url(0), lock_).empty());
  EXPECT_EQ(ReadDoc(feeds_.Url(0)).TotalCount(), 5);
  UpdateAll(*frame);
  EXPECT_EQ(list->rows().size(), 5);

  // The list's menu offers it while there is something to undo, also on an emptied list.
  list->selectAll();
  list->DeleteSelectedItems();
  ASSERT_EQ(list->rows().size(), 0);
  QAction* undo = nullptr;
  QTimer::singleShot(0, [&undo] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("撤销删除(&Z)") && action->isEnabled()) undo = action;
      }
      if (undo) undo->trigger();
      menu->close();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), list->viewport()->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(list->viewport(), &event);
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(list->rows().size(), 5);
  frame->ShutDown();
}

TEST_F(WindowUseTest, TheQuickFilterNarrowsTheShownRowsAsTheUserTypesAndEscClearsIt) {
  StoreChannels({12});
  auto frame = MakeFrame();
  CChannelTree* tree = PaneOf<CChannelTree>(*frame);
  CLanternixView* list = PaneOf<CLanternixView>(*frame);
  QLineEdit* filter = PaneOf<CItemListPane>(*frame)->filterField();
  tree->SelectNode(Channel(tree, 0));
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  list->setFocus();
  EXPECT_FALSE(filter->isVisible());
  QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(filter->isVisible());
  EXPECT_TRUE(filter->hasFocus());

  QTest::keyClicks(filter, "item 1");  // item 1, 10, 11
  EXPECT_EQ(list->VisibleRowCount(), 3);
  QTest::keyClick(filter, Qt::Key_Backspace);
  QTest::keyClicks(filter, "summary 7");
  EXPECT_EQ(list->VisibleRowCount(), 1);  // matched in the summary
  // New rows from the next change are filtered too.
  filter->setText(QStringLiteral("ITEM 1"));
  list->SortItems(CLanternixView::SortMode::Both, 1, 0);
  EXPECT_EQ(list->VisibleRowCount(), 3);
  for (int row = 0; row < list->rows().size(); ++row) {
    EXPECT_EQ(list->isRowHidden(row, {}), !Shown(list->rows().row(row).title).startsWith(QStringLiteral("item 1")));
  }

  // Selecting everything and deleting takes only the rows the filter shows.
  list->selectAll();
  list->DeleteSelectedItems();
  EXPECT_EQ(list->rows().size(), 9);
  EXPECT_EQ(list->VisibleRowCount(), 0);
  list->setFocus();  // in the field Ctrl+Z undoes its typing
  QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(list->rows().size(), 12);
  EXPECT_EQ(list->VisibleRowCount(), 3);

  // No match: no row, and the list says why.
  filter->setText(QStringLiteral("没有"));
  EXPECT_EQ(list->VisibleRowCount(), 0);
  EXPECT_EQ(list->rows().size(), 12);
  QTest::keyClick(filter, Qt::Key_Escape);
  EXPECT_FALSE(filter->isVisible());
  EXPECT_TRUE(filter->text().isEmpty());
  EXPECT_EQ(list->VisibleRowCount(), 12);
  EXPECT_TRUE(list->hasFocus());
  frame->ShutDown();
}

TEST_F(WindowUseTest, GroupsShowTheUnreadTotalOfTheirSubtreeAndTheTrayTheWholeCount) {
  // 新闻 holds feed0 and the group 国际, which holds feed1 and feed2; feed3 is alone.
  StoreChannels({2, 3, 4, 1}, {"news", ">world", "world", ""});
  auto frame = MakeFrame();
  CChannelTree* tree = PaneOf<CChannelTree>(*frame);
  model::ChannelList& list = tree->list();
  const NodeId news = list.Children(model::kTopLevel)[0];
  const NodeId world = list.Parent(Channel(tree, 1));
  ASSERT_EQ(list.Parent(world), news);
  const auto label = [&](NodeId node) { return At(tree, node).data().toString(); };
  const auto bold = [&](NodeId node) { return At(tree, node).data(Qt::FontRole).value<QFont>().bold(); };
  EXPECT_EQ(label(news), QStringLiteral("news(9)"));
  EXPECT_EQ(label(world), QStringLiteral("world(7)"));
  EXPECT_TRUE(bold(news));
  QApplication::processEvents();
  EXPECT_EQ(tray_.total, 10);
  EXPECT_EQ(tray_.most, (QStringList{"feed2(4)", "feed1(3)", "feed0(2)"}));

  // Reading the inner group's channels changes both totals at once.
  for (int channel : {1, 2}) {
    tree->SelectNode(Channel(tree, channel));
    PaneOf<CLanternixView>(*frame)->MarkAll(true);
  }
  EXPECT_EQ(label(world), QStringLiteral("world(0)"));
  EXPECT_FALSE(bold(world));
  EXPECT_EQ(label(news), QStringLiteral("news(2)"));
  EXPECT_TRUE(bold(news));
  QApplication::processEvents();
  EXPECT_EQ(tray_.total, 3);
  EXPECT_EQ(tray_.most, (QStringList{"feed0(2)", "feed3(1)"}));
  frame->ShutDown();
}

TEST_F(WindowUseTest, TheBoldUnreadOptionAppliesAtOnce) {
  StoreChannels({2});
  auto frame = MakeFrame();
  CChannelTree* tree = PaneOf<CChannelTree>(*frame);
  CLanternixView* list = PaneOf<CLanternixView>(*frame);
  tree->SelectNode(Channel(tree, 0));
  const auto bold = [&] { return list->rows().index(0, 1).data(Qt::FontRole).value<QFont>().bold(); };
  const bool before = bold();
  QSignalSpy changed(&list->rows(), &QAbstractItemModel::dataChanged);
  context_.settings.UnReadBold = before ? 0 : 1;
  list->ApplyUnreadBold();
  EXPECT_NE(bold(), before);
  EXPECT_GE(changed.count(), 1);  // the view repaints the rows
  frame->ShutDown();
}

TEST_F(WindowUseTest, AnItemOpenedFromThePopupIsMarkedRead) {
  StoreChannels({1, 1});
  feeds_.Serve(0, 1);
  feeds_.Serve(1, 3);  // two new items of the channel not shown
  auto frame = MakeFrame();
  CChannelTree* tree = PaneOf<CChannelTree>(*frame);
  tree->SelectNode(Channel(tree, 0));
  UpdateAll(*frame);
  ASSERT_EQ(tree->list().Record(1).UnReadNewsNum, 3);
  auto* popup = frame->findChild<CNewsPopup*>();
  ASSERT_NE(popup, nullptr);
  const PopupEntry* entry = popup->state().CurrentEntry();
  ASSERT_NE(entry, nullptr);
  const std::string link = entry->link;
  QTest::mouseClick(popup, Qt::LeftButton, {}, popup->titleArea().center());
  EXPECT_EQ(tree->list().Record(1).UnReadNewsNum, 2);
  const model::RssDoc saved = ReadDoc(feeds_.Url(1));
  int read = 0;
  for (const model::RssItem& item : saved.items) read += item.read && item.link == link ? 1 : 0;
  EXPECT_EQ(read, 1);
  EXPECT_EQ(saved.UnreadCount(), 2);

  frame->ShutDown();
}

}  // namespace
}  // namespace lanternix::ui
