/*
 * Drives the channel tree as a user would, with clicks, keys, drags and menus, and checks labels,
 * images, the channel list and the files on disk. Most tests call MakeTree, which saves a small
 * nested list and lets the session load it into a visible tree, so the tree follows the session's
 * list rather than a private copy. Questions and warnings go to recording callbacks, which keeps
 * message boxes from blocking a test. Several tests delete the config file first and take its
 * return, or its absence, as proof of whether a step saved the list.
 */
#include "ui/tools/channel_tree.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "../reading_files.h"
#include "app/app_context.h"
#include "model/deleted_links.h"
#include "ui/frame/session_signals.h"
#include "ui/infra/command_table.h"
#include "ui/tools/new_group_dialog.h"

namespace lanternix::ui {
namespace {

using model::NodeId;
using testing::CP;

// Counts the visible top-level widgets named DragImage; each true condition adds 1. A hidden
// leftover isn't counted, so 0 means that no image is on screen, not that none exists.
int DragImages() {
  int shown = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    shown += widget->objectName() == "DragImage" && widget->isVisible();
  }
  return shown;
}

class ChannelTreeTest : public testing::ReadingFilesTest {
 protected:
  void SetUp() override {
    ReadingFilesTest::SetUp();
    // Each callback stores title and text joined by a bar. The answer is read when the question
    // comes, so a test can change answer_ between two calls.
    prompts_.ask = [this](QWidget*, const QString& title, const QString& text) {
      questions_.push_back(title + "|" + text);
      return answer_;
    };
    prompts_.warn = [this](QWidget*, const QString& title, const QString& text) {
      warnings_.push_back(title + "|" + text);
    };
  }

  // 科技 { 新闻(3/5) , 深度 { 评论(0/2) } }, 体育(0/0) at the top level.
  void MakeTree() {
    model::ChannelList list;
    tech_ = list.AddGroup(CP("科技"), false);
    // The order of the AddChannel calls also settles the record numbers that the tests use
    // directly: 0 is 新闻, 1 is 评论 and 2 is 体育. The last two numbers are items and read items, so 5
    // and 2 give 3 unread.
    news_ = AddChannel(list, "新闻", 5, 2, tech_);
    deep_ = list.AddGroup(CP("深度"), false, tech_);
    comment_ = AddChannel(list, "评论", 2, 2, deep_);
    sport_ = AddChannel(list, "体育", 0);
    ASSERT_TRUE(model::SaveChannelList(list, ConfigFile()));
    tree_ = std::make_unique<CChannelTree>(nullptr, session_, prompts_);
    // The tester is attached before the channels are loaded, so it watches the filling of the
    // model as well as later changes. In Fatal mode a broken model rule ends the run at once.
    tester_ = std::make_unique<QAbstractItemModelTester>(&tree_->treeModel(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    session_.LoadChannels();
    tree_->resize(300, 400);
    tree_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree_.get()));
    // Ids are handed out in the same order on load.
    const auto& top = tree_->list().Children(model::kTopLevel);
    tech_ = top[0];
    sport_ = top[1];
    news_ = tree_->list().Children(tech_)[0];
    deep_ = tree_->list().Children(tech_)[1];
    comment_ = tree_->list().Children(deep_)[0];
  }

  QModelIndex At(NodeId node) { return tree_->treeModel().IndexOf(node); }
  QString Label(NodeId node) { return At(node).data().toString(); }
  int Image(NodeId node) { return At(node).data(NodeTreeModel::kImageRole).toInt(); }
  // The model may return no font at all for a node, which counts as not bold.
  bool Bold(NodeId node) {
    const QVariant font = At(node).data(Qt::FontRole);
    return font.isValid() && font.value<QFont>().bold();
  }
  // The point is in viewport coordinates and is useful only while the row is laid out. For a node
  // inside a collapsed group visualRect is empty, so tests expand the groups before they aim at
  // nested nodes.
  QPoint Centre(NodeId node) { return tree_->visualRect(At(node)).center(); }

  // The order of these members matters: the session takes references to the context and the host,
  // state_ refers into the session, and the tree is built on the session. Destruction runs
  // backwards, so the tester goes before the tree and the tree before the session.
  app::AppContext context_;
  SessionSignals host_;
  app::ReadingSession session_{context_, host_};
  app::ReadingState& state_ = session_.state();
  Prompts prompts_;
  bool answer_ = true;
  std::vector<QString> questions_, warnings_;
  std::unique_ptr<CChannelTree> tree_;
  std::unique_ptr<QAbstractItemModelTester> tester_;
  NodeId tech_{}, news_{}, deep_{}, comment_{}, sport_{};
};

TEST_F(ChannelTreeTest, LabelsBoldAndImagesFollowCountsGroupsAndUpdates) {
  MakeTree();
  // A group shows the unread total of its subtree: 3 from 新闻 plus 0 from 评论, two levels down.
  EXPECT_EQ(Label(tech_), "科技(3)");
  EXPECT_EQ(Label(news_), "新闻(3/5)");
  EXPECT_EQ(Label(sport_), "体育(0/0)");
  EXPECT_EQ(At(news_).data(Qt::EditRole).toString(), "新闻");
  EXPECT_TRUE(Bold(news_));
  EXPECT_FALSE(Bold(comment_));
  EXPECT_TRUE(Bold(tech_));  // a group is bold while its subtree has unread items

  EXPECT_EQ(Image(tech_), kImageClosedGroup);
  EXPECT_EQ(Image(news_), kImageChannel);
  tree_->expand(At(tech_));
  EXPECT_EQ(Image(tech_), kImageOpenGroup);
  EXPECT_TRUE(tree_->list().IsOpen(tech_));

  // 评论 is hidden in the collapsed 深度 inside the open 科技: 深度 carries the mark.
  tree_->SetUpdating(comment_, true);
  // The updating mark shows on the channel and on the collapsed group that hides it, but goes no
  // higher: 科技 is open, so the mark on 深度 can already be seen.
  EXPECT_EQ(Image(comment_), kImageUpdating);
  EXPECT_EQ(Image(deep_), kImageUpdating);
  EXPECT_EQ(Image(tech_), kImageOpenGroup);
  tree_->SetUpdating(comment_, false);
  EXPECT_EQ(Image(comment_), kImageChannel);
  EXPECT_EQ(Image(deep_), kImageClosedGroup);
  tree_->SetUpdating(999, true);  // a node that is gone

  // A count update rebuilds the label and the bold state.
  model::RssDoc doc = MakeDoc(tree_->list().Record(tree_->list().Payload(comment_)).link, 4, 1);
  // The session gets just the document, so the channel is found through it. Four items with one
  // read leave 3 unread, and the tree picks up the new counts without being called.
  session_.Recount(doc);
  EXPECT_EQ(Label(comment_), "评论(3/4)");
  EXPECT_TRUE(Bold(comment_));
}

// The tree's rows follow changes made only through the session, row by row
// where the list says so, under the model tester.
TEST_F(ChannelTreeTest, TheRowsFollowWhatTheSessionDoesToTheList) {
  MakeTree();
  QSignalSpy cleared(&host_, &SessionSignals::shownChannelCleared);
  QSignalSpy inserted(&tree_->treeModel(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&tree_->treeModel(), &QAbstractItemModel::rowsRemoved);
  // Exactly one insert signal is expected, which rules out a full reset that would lose the
  // expanded state and the selection of the view.
  const NodeId group = session_.AddGroup(CP("新组"), tech_);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(tree_->treeModel().rowCount(At(tech_)), 3);
  EXPECT_EQ(Label(group), "新组(0)");

  ASSERT_EQ(session_.ShowChannel(news_), app::ShowOutcome::Loaded);
  // The five indexes cover the whole shown document, so unread drops from 3 to 0 while the total
  // stays 5.
  session_.MarkShownItems({0, 1, 2, 3, 4}, true);
  EXPECT_EQ(Label(news_), "新闻(0/5)");
  EXPECT_FALSE(Bold(news_));
  session_.ClearContent(deep_);
  EXPECT_EQ(Label(comment_), "评论(0/0)");
  // The address is passed on unchanged, so this is a rename and a trim, not a move. The maximum of
  // 2 cuts the five items to two, both already read, hence 0/2.
  EXPECT_TRUE(
      session_.ApplyProperties(session_.channels().Payload(news_), {CP("要闻"), state_.shownDoc.address, 60, 2}));
  EXPECT_EQ(Label(news_), "要闻(0/2)");

  // Removing the group's row takes 评论 along, so one removal signal covers the subtree. 科技 had
  // three children with 新组 and keeps two.
  session_.DeleteNode(deep_);
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(tree_->treeModel().rowCount(At(tech_)), 2);
  EXPECT_FALSE(At(deep_).isValid());
  EXPECT_EQ(cleared.count(), 0);  // the shown channel was not below 深度

  model::ChannelList working;
  working.AddGroup(CP("导入"), true);
  // The import replaces the whole list. The shown channel 新闻 goes with it, which is why the
  // cleared signal comes now and not at the deletion above.
  session_.ImportList(working);
  EXPECT_EQ(cleared.count(), 1);
  ASSERT_EQ(tree_->treeModel().rowCount(), 1);
  EXPECT_EQ(tree_->treeModel().index(0, 0).data().toString(), "导入(0)");
}

TEST_F(ChannelTreeTest, RenameByCommandOnlyWithUniqueGroupNames) {
  MakeTree();
  // A group named like its sibling 体育(0/0) label; the channel label counts.
  NodeId other = tree_->AddGroupHere(CP("其他"));
  EXPECT_EQ(tree_->SelectedNode(), other);
  tree_->SelectNode(other);
  // A direct edit() call must not open an editor; renaming starts through StartRename, as the next
  // step shows.
  tree_->edit(At(other));  // as a slow second click would
  EXPECT_EQ(tree_->findChild<QLineEdit*>(), nullptr);

  tree_->StartRename();
  auto* editor = tree_->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->maxLength(), CTreeViewEx::kMaxNameLength);
  EXPECT_EQ(editor->text(), "其他");
  editor->setText("科技");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the delegate commits through a queued call
  // The first (1) belongs to the name, added because 科技 is taken by a sibling; the (0) after it is
  // the unread count. The editor above held the bare name, without the count.
  EXPECT_EQ(Label(other), "科技(1)(0)");
  ASSERT_TRUE(std::filesystem::exists(ConfigFile()));

  // Its own name again: unchanged (itself excluded).
  EXPECT_TRUE(tree_->treeModel().setData(At(other), "科技(1)"));
  EXPECT_EQ(Label(other), "科技(1)(0)");

  // A channel: empty keeps the name, spaces stay, the label is rebuilt.
  EXPECT_FALSE(tree_->treeModel().setData(At(news_), ""));
  // With the file gone, finding it again below proves that this rename saved the list, not an
  // earlier step.
  std::filesystem::remove(ConfigFile());
  EXPECT_TRUE(tree_->treeModel().setData(At(news_), " 要闻 "));
  EXPECT_EQ(Label(news_), " 要闻 (3/5)");
  EXPECT_EQ(tree_->list().Record(0).name, CP(" 要闻 "));
  EXPECT_TRUE(std::filesystem::exists(ConfigFile()));
}

TEST_F(ChannelTreeTest, NewGroupDialogRefusesEmptyNamesAndGoesUnderTheSelection) {
  MakeTree();
  tree_->SelectNode(news_);  // a channel: the group goes to its parent
  int round = 0;
  // NewGroup blocks while its dialog is open, so the input has to come from a timer. The function
  // tries again every 20 ms until the dialog is the active modal widget. Round 0 enters blanks and
  // is refused; as the dialog is still visible, the function runs once more, and round 1 enters a
  // valid name.
  std::function<void()> answer = [&] {
    auto* dialog = qobject_cast<CNewGroupDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      QTimer::singleShot(20, answer);
      return;
    }
    EXPECT_EQ(dialog->windowTitle(), "新建频道组");
    dialog->field()->setText(round == 0 ? "   " : "  深度 ");
    ++round;
    dialog->accept();
    if (dialog->isVisible()) QTimer::singleShot(0, answer);
  };
  // This has to be queued before NewGroup is called, since that call returns only after the dialog
  // has closed.
  QTimer::singleShot(0, answer);
  tree_->NewGroup();
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], "提示|频道组名不能为空，请重新输入！");
  const NodeId group = tree_->SelectedNode();
  EXPECT_EQ(tree_->list().Parent(group), tech_);
  // The blanks around the typed name are gone, and as 科技 already holds a group 深度, the new one
  // becomes 深度(1), followed by its count of 0.
  EXPECT_EQ(Label(group), "深度(1)(0)");
  EXPECT_EQ(Image(group), kImageClosedGroup);
}

TEST_F(ChannelTreeTest, DropPositions) {
  MakeTree();
  tree_->ExpandAll(true);
  // A reference to the live tree, so it shows the move made at the end of the test.
  const model::NodeTree& nodes = tree_->list().tree();
  const QRect sportRow = tree_->visualRect(At(sport_));
  const QRect techRow = tree_->visualRect(At(tech_));
  const QRect newsRow = tree_->visualRect(At(news_));
  struct Case {
    const char* trace;
    QPoint point;
    NodeId parent;
    NodeId after;
    DropTarget::Mark mark;
  };
  // A drop is described by a parent and the sibling to insert after. The top edge of 体育 gives 科技
  // as that sibling, although the row drawn above it is 评论: what counts is the previous node on
  // the same level. The first node has none, hence kInsertFirst. The middle of a group's row means
  // into the group, at its end, while the middle of a channel's row means behind that channel.
  const Case cases[] = {
      {"top edge of the first node", techRow.topLeft() + QPoint(20, 1), model::kTopLevel, model::kInsertFirst,
       DropTarget::Mark::Before},
      {"on a group", techRow.center(), tech_, model::kInsertLast, DropTarget::Mark::None},
      {"on a channel", newsRow.center(), tech_, news_, DropTarget::Mark::After},
      {"top edge of a channel", sportRow.topLeft() + QPoint(20, 0), model::kTopLevel, tech_, DropTarget::Mark::Before},
      {"below the last node", sportRow.bottomLeft() + QPoint(20, 30), model::kTopLevel, model::kInsertLast,
       DropTarget::Mark::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    // 评论 is the node being dragged. None of the points lies on its own row, so all of these
    // targets are valid.
    const DropTarget target = tree_->TargetAt(c.point, comment_);
    EXPECT_TRUE(target.valid);
    EXPECT_EQ(target.parent, c.parent);
    EXPECT_EQ(target.after, c.after);
    EXPECT_EQ(target.mark, c.mark);
  }
  // Onto its own subtree or outside: invalid.
  EXPECT_FALSE(tree_->TargetAt(Centre(deep_), deep_).valid);
  EXPECT_FALSE(tree_->TargetAt(Centre(comment_), tech_).valid);
  // A negative x lies outside the viewport and gives no target, unlike the empty area below the
  // last row, which means the end of the top level.
  EXPECT_FALSE(tree_->TargetAt(QPoint(-5, 5), tech_).valid);

  // A drop at the top edge of the first node moves the channel to the first place.
  std::filesystem::remove(ConfigFile());
  EXPECT_TRUE(tree_->DropNode(sport_, tree_->TargetAt(techRow.topLeft() + QPoint(20, 1), sport_)));
  EXPECT_EQ(nodes.Children(model::kTopLevel).front(), sport_);
  EXPECT_EQ(tree_->SelectedNode(), sport_);
  EXPECT_TRUE(std::filesystem::exists(ConfigFile()));
}

TEST_F(ChannelTreeTest, MouseDragMovesAndADropOntoTheOwnSubtreeWritesNothing) {
  MakeTree();
  tree_->ExpandAll(true);
  // Once the file is deleted, its absence after the first drop shows that a refused drop doesn't
  // save.
  std::filesystem::remove(ConfigFile());
  QWidget* viewport = tree_->viewport();
  // 科技 onto its own grandchild 评论: nothing changes, nothing is written.
  QTest::mousePress(viewport, Qt::LeftButton, {}, Centre(tech_));
  // A press alone is no drag. The pointer first moves 12 pixels, more than Qt's default start
  // distance of 10, and then goes to the target.
  QTest::mouseMove(viewport, Centre(tech_) + QPoint(0, 12));
  QTest::mouseMove(viewport, Centre(comment_));
  EXPECT_TRUE(tree_->dragging());
  EXPECT_FALSE(tree_->currentTarget().valid);
  EXPECT_EQ(DragImages(), 1);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, Centre(comment_));
  EXPECT_FALSE(tree_->dragging());
  EXPECT_EQ(DragImages(), 0);
  EXPECT_EQ(tree_->list().Parent(tech_), model::kTopLevel);
  EXPECT_FALSE(std::filesystem::exists(ConfigFile()));

  // 体育 onto the group 深度: last in it, saved.
  QTest::mousePress(viewport, Qt::LeftButton, {}, Centre(sport_));
  QTest::mouseMove(viewport, Centre(sport_) - QPoint(0, 12));
  QTest::mouseMove(viewport, Centre(deep_));
  EXPECT_TRUE(tree_->currentTarget().intoGroup);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, Centre(deep_));
  EXPECT_EQ(tree_->list().Parent(sport_), deep_);
  // 深度 already held 评论, so being last shows that a drop on a group appends to it.
  EXPECT_EQ(tree_->list().Children(deep_).back(), sport_);
  EXPECT_TRUE(std::filesystem::exists(ConfigFile()));
}

TEST_F(ChannelTreeTest, DeleteAsksAndRemovesTheDataFilesOfNestedChannels) {
  MakeTree();
  // The links are taken before the deletion because the file paths checked afterwards are derived
  // from them.
  const std::string newsLink = tree_->list().Record(0).link;
  const std::string commentLink = tree_->list().Record(1).link;
  ASSERT_TRUE(model::RecordDeletedLinks(commentLink, {"http://x/1"}, lock_));
  // 新闻 is the shown channel; deleting must not write its file back.
  state_.shownNode = news_;
  state_.shownDoc = ReadDoc(newsLink);
  tree_->SelectNode(tech_);
  // The first attempt is declined and must leave the node in place; it still counts as a question,
  // so two are expected after the second attempt.
  answer_ = false;
  tree_->DeleteSelected();
  EXPECT_TRUE(tree_->list().Contains(tech_));
  answer_ = true;
  tree_->DeleteSelected();
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[0], "提示|频道组\"科技\"不为空，您确定要将它删除吗？");
  EXPECT_FALSE(tree_->list().Contains(tech_));
  // Deleted channels keep their records with a flag set, so the numbers of the other records stay
  // valid.
  EXPECT_TRUE(tree_->list().Record(0).Deleted);
  EXPECT_TRUE(tree_->list().Record(1).Deleted);
  EXPECT_FALSE(std::filesystem::exists(model::DataFilePath(newsLink)));
  EXPECT_FALSE(std::filesystem::exists(model::DataFilePath(commentLink)));
  EXPECT_FALSE(std::filesystem::exists(model::DeletedLinksPath(commentLink)));
  // The shown state has to be emptied together with the files: a document that kept its address
  // could be saved later and bring the deleted file back.
  EXPECT_EQ(state_.shownNode, model::kNoNode);
  EXPECT_TRUE(state_.shownDoc.address.empty());

  tree_->SelectNode(tree_->AddGroupHere(CP("空组")));
  tree_->DeleteSelected();
  // There are three wordings, for a group with content, an empty group and a channel. After these
  // two deletions the top level is empty.
  EXPECT_EQ(questions_.back(), "提示|您确定要将频道组\"空组\"删除吗？");
  tree_->SelectNode(sport_);
  tree_->DeleteSelected();
  EXPECT_EQ(questions_.back(), "提示|您确定要将频道\"体育\"删除吗？");
  EXPECT_EQ(tree_->treeModel().rowCount(), 0);
}

TEST_F(ChannelTreeTest, ClearContentOfAGroupEmptiesEveryChannelBelowIt) {
  MakeTree();
  // The group holds 新闻 directly and 评论 inside 深度, so both levels must be emptied by one call.
  tree_->SelectNode(tech_);
  tree_->ClearContent();
  EXPECT_EQ(Label(news_), "新闻(0/0)");
  EXPECT_EQ(Label(comment_), "评论(0/0)");
  EXPECT_FALSE(Bold(news_));
  const std::string newsLink = tree_->list().Record(0).link;
  EXPECT_EQ(ReadDoc(newsLink).TotalCount(), 0);
  // Clearing also records the links of the removed items as deleted, one for each of the five.
  EXPECT_EQ(model::ReadDeletedLinks(newsLink, lock_).size(), 5u);

  // Nothing selected: every channel, the shown one through its document.
  const std::string sportLink = tree_->list().Record(2).link;
  // The three items are written behind the list's back, so its counts are still 0/0. The label
  // below would match even if nothing happened; the checks of the file and of the shown document
  // carry the proof.
  WriteDoc(MakeDoc(sportLink, 3));
  state_.shownNode = sport_;
  state_.shownDoc = ReadDoc(sportLink);
  tree_->selectionModel()->clearSelection();
  tree_->ClearContent();
  EXPECT_EQ(Label(sport_), "体育(0/0)");
  EXPECT_EQ(ReadDoc(sportLink).TotalCount(), 0);
  EXPECT_TRUE(state_.shownDoc.items.empty());
}

TEST_F(ChannelTreeTest, ClicksKeysAndProgramChangesNotifyTheSelection) {
  MakeTree();
  QSignalSpy notices(tree_.get(), &CTreeViewEx::nodeSelected);
  // The signal stands for a choice, not for a change of selection: clicking the selected row again
  // sends it a second time, which a plain selection-changed signal wouldn't do.
  QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {}, Centre(sport_));
  EXPECT_EQ(notices.count(), 1);
  QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {}, Centre(sport_));
  EXPECT_EQ(notices.count(), 2);  // the shown channel is shown again
  // 科技 is collapsed, so the row above 体育 is 科技 itself and not one of its children.
  QTest::keyClick(tree_->viewport(), Qt::Key_Up);
  EXPECT_EQ(tree_->SelectedNode(), tech_);
  EXPECT_EQ(notices.count(), 3);
  tree_->SelectNode(sport_);
  EXPECT_EQ(notices.count(), 4);

  // As a picker the tree stays silent when its selection changes, so the count remains 4.
  tree_->SetPicker(true);
  tree_->SelectNode(tech_);
  EXPECT_EQ(notices.count(), 4);
}

TEST_F(ChannelTreeTest, EmptyTreeTextAndExpandCollapseAll) {
  MakeTree();
  tree_->ExpandAll(true);
  EXPECT_TRUE(tree_->list().IsOpen(tech_));
  EXPECT_TRUE(tree_->list().IsOpen(deep_));
  tree_->ExpandAll(false);
  EXPECT_FALSE(tree_->list().IsOpen(deep_));

  // The empty text shows only when there are no rows, so the list is cleared before the viewport
  // is grabbed.
  session_.channels().Clear();
  tree_->SetEmptyText(QStringLiteral("正在下载频道列表..."));
  const QImage image = tree_->viewport()->grab().toImage();
  // Some pixels of the centred text are drawn in the text colour.
  bool drawn = false;
  // Scans the middle pixel row from left to right and stops at the first exact match. Smoothed
  // glyph edges have mixed colours and don't match, but one fully covered pixel is enough.
  for (int x = 0; x < image.width() && !drawn; ++x) {
    drawn = image.pixelColor(x, image.height() / 2) == tree_->palette().color(QPalette::Text);
  }
  EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace lanternix::ui

namespace lanternix::ui {
namespace {

// The entries of the context menu that opens on the widget at the point.
QStringList MenuAt(QWidget* viewport, QPoint point, std::vector<bool>* enabled = nullptr) {
  // An open menu holds up the event call that raised it, so the entries are read by a timer that
  // fires while the menu is open and then closes it. The list stays empty when no menu appears,
  // which is how a caller can tell.
  QStringList texts;
  // Bound to this call: when no menu opens, it never fires later.
  QTimer inspect;
  inspect.setSingleShot(true);
  QObject::connect(&inspect, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions()) {
      texts << (action->isSeparator() ? QStringLiteral("----") : action->text());
      // One flag is added for each entry, separators included, so the flags line up with the
      // texts.
      if (enabled) enabled->push_back(action->isEnabled());
    }
    menu->close();
  });
  inspect.start(0);
  QContextMenuEvent event(QContextMenuEvent::Mouse, point, viewport->mapToGlobal(point));
  // sendEvent returns only after the event has been handled and the menu closed, so the texts are
  // complete at this point.
  QApplication::sendEvent(viewport, &event);
  return texts;
}

TEST_F(ChannelTreeTest, ContextMenuListsTheCommandsInOrder) {
  MakeTree();
  CommandTable commands;
  // The menu's entries depend on the command table, so it is connected before the menu is opened.
  tree_->MapCommands(commands);
  const QStringList texts = MenuAt(tree_->viewport(), Centre(sport_));
  EXPECT_EQ(texts, (QStringList{"更新(&U)", "删除(&D)", "----", "添加频道(&C)...", "新增频道组(&F)...", "重命名(&R)",
                                "生成简报(&P)", "----", "清除频道内容(&L)", "全部标记为已读(&Y)", "全部标记为未读(&N)",
                                "----", "展开所有频道组(&X)", "收起所有频道组(&O)", "----", "导入频道列表(&I)...",
                                "导出频道列表(&E)...", "----", "频道属性(&A)..."}));
  tree_->SetPicker(true);
  // A picker opens no context menu, so the list comes back empty.
  EXPECT_TRUE(MenuAt(tree_->viewport(), Centre(sport_)).isEmpty());
}

TEST_F(ChannelTreeTest, HoveringDuringADragExpandsAndEdgesScrollFasterFurtherOut) {
  MakeTree();
  QWidget* viewport = tree_->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, Centre(sport_));
  QTest::mouseMove(viewport, Centre(sport_) - QPoint(0, 12));
  QTest::mouseMove(viewport, Centre(tech_));
  // Reaching the group must not open it at once. The wait below is the hover time plus 150 ms of
  // slack for the timer.
  EXPECT_FALSE(tree_->isExpanded(At(tech_)));
  QTest::qWait(CTreeViewEx::kHoverMilliseconds + 150);
  EXPECT_TRUE(tree_->isExpanded(At(tech_)));
  EXPECT_EQ(tree_->SelectedNode(), tech_);
  // Escape ends the drag without a drop, so 体育 stays at the top level although the pointer is over
  // a group.
  QTest::keyClick(viewport, Qt::Key_Escape);
  EXPECT_FALSE(tree_->dragging());
  EXPECT_EQ(tree_->list().Parent(sport_), model::kTopLevel);

  // Pairs of pixels outside the edge and the expected interval in ticks. The interval starts at 6
  // and falls by one for each full 20 pixels: 19 still gives 6, 20 gives 5, 60 gives 6 - 3 = 3 and
  // 100 gives 6 - 5 = 1. It stops at 1, so 400 doesn't reach zero or below.
  const std::pair<int, int> steps[] = {{0, 6}, {19, 6}, {20, 5}, {60, 3}, {100, 1}, {400, 1}};
  for (const auto& [outside, every] : steps) EXPECT_EQ(CTreeViewEx::ScrollEveryNthTick(outside), every) << outside;
}

TEST_F(ChannelTreeTest, ADragNearTheTopEdgeScrollsUp) {
  model::ChannelList list;
  // Forty rows don't fit into a height of 150, which gives the scroll bar a range. This test uses
  // its own tree and leaves the one of the fixture unset.
  for (int i = 0; i < 40; ++i) AddChannel(list, "频道" + std::to_string(i), 1, 1);
  ASSERT_TRUE(model::SaveChannelList(list, ConfigFile()));
  CChannelTree tree(nullptr, session_, prompts_);
  session_.LoadChannels();
  tree.resize(200, 150);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  QScrollBar* bar = tree.verticalScrollBar();
  bar->setValue(bar->maximum());
  const int start = bar->value();
  // Upward scrolling can be seen only with room above, so the view starts at the bottom and must
  // be more than 5 steps down.
  ASSERT_GT(start, 5);
  QWidget* viewport = tree.viewport();
  const QPoint row = tree.visualRect(tree.indexAt(QPoint(20, 60))).center();
  QTest::mousePress(viewport, Qt::LeftButton, {}, row);
  QTest::mouseMove(viewport, row + QPoint(0, 12));
  // The real pointer is moved here, since a simulated mouse move doesn't change QCursor::pos().
  // Platforms that refuse to move it skip the rest.
  QCursor::setPos(viewport->mapToGlobal(QPoint(20, 2)));  // within 10 pixels of the top
  if (viewport->mapFromGlobal(QCursor::pos()) != QPoint(20, 2)) GTEST_SKIP() << "no pointer to move";
  QTest::qWait(400);
  EXPECT_LT(bar->value(), start);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(20, 2));
}

TEST_F(ChannelTreeTest, APartnerTreeCopiesWhatIsDraggedFromTheSource) {
  MakeTree();
  model::ChannelList targetList;
  // The target works on a plain list instead of the session. The list is declared first, so it
  // outlives the tree that refers to it.
  CChannelTree target(nullptr, targetList, prompts_);
  QAbstractItemModelTester targetTester(&target.treeModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  target.resize(300, 300);
  target.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
  tree_->SetPartner(&target);
  tree_->SetPicker(true);
  EXPECT_EQ(Label(news_), "新闻");  // a picker with a partner shows bare names

  QWidget* from = tree_->viewport();
  QTest::mousePress(from, Qt::LeftButton, {}, Centre(tech_));
  QTest::mouseMove(from, Centre(tech_) + QPoint(0, 12));
  // The widget that got the press also gets the rest of the drag, so the point in the target is
  // converted to the source's coordinates and may lie outside its viewport.
  const QPoint below = from->mapFromGlobal(target.viewport()->mapToGlobal(QPoint(40, 100)));
  QTest::mouseMove(from, below);
  QTest::mouseRelease(from, Qt::LeftButton, {}, below);
  ASSERT_EQ(target.list().Children(model::kTopLevel).size(), 1u);
  const NodeId copy = target.list().Children(model::kTopLevel).front();
  // The target is no picker, so the copied group shows its count again: 3 unread, all from 新闻.
  EXPECT_EQ(target.treeModel().IndexOf(copy).data().toString(), "科技(3)");
  // Both channels below the group were copied, including 评论 inside 深度, and the counts came along:
  // record 0 still reports 5 items.
  EXPECT_EQ(target.list().RecordCount(), 2);
  EXPECT_EQ(target.list().Record(0).AllNewsNum, 5);
  EXPECT_TRUE(tree_->list().Contains(tech_));  // the source keeps its nodes
}

}  // namespace
}  // namespace lanternix::ui
