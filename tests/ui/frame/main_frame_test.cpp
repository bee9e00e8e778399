/*
 * Tests the main window as a whole: start layout, stored placement, the full-window browser view,
 * focus-bound commands, tray, menus and the add-channel wizard. MakeFrame opens a window on the
 * test's own registry and program folder, while Save and Saved reach the same placement values
 * directly, so a test can prepare a start or look at what a close left behind. Command states are
 * refreshed when a real event loop goes idle or by RefreshStates, and checks of enabled or marked
 * commands rely on one of these. Tray calls and messages are recorded instead of shown. Wizards
 * are modal, so the timer that works them is queued before the call that opens them.
 */
#include "ui/frame/main_frame.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "app/app_context.h"
#include "frame_panes.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "ui/infra/bi_splitter_wnd.h"
#include "ui/infra/image_tool_bar.h"
#include "ui/reading/command_ids.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/lanternix_view.h"
#include "ui/reading/tab_wnd.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/new_ch_page1.h"
#include "ui/tools/new_ch_sheet.h"

namespace lanternix::ui {
namespace {

namespace fs = std::filesystem;
using platform::Hive;

// Runs a real event loop, which refreshes the command states when it goes idle.
void RunEventLoop(int milliseconds = 30) {
  // Processing events once would not do, since that returns when nothing is left instead of going
  // idle. The timer is set before exec() because nothing after exec() runs until the loop has been
  // told to quit.
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// The application object's side of the tray, recorded.
class RecordingTray : public app::TrayHost {
 public:
  // Only counted; nothing is hidden, and the test asks for exactly one call.
  void MinimizeToTray() override { ++minimised; }
  void RestoreFromTray() override { ++restored; }
  int minimised = 0;
  int restored = 0;
};

// The windows are locals of the tests, so they are gone before the registry, context and tray they
// were given.
class MainFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(getenv("HOME")) / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder_);
    // Set before a window is made, as the window creates its Data folder under this directory.
    platform::OverrideProgramDirectoryForTesting(folder_.string() + "/");
    registry_ = std::make_unique<platform::Registry>(folder_ / "registry.sqlite");
  }
  // The override is not part of the fixture and would outlast it.
  void TearDown() override { platform::OverrideProgramDirectoryForTesting(""); }

  std::unique_ptr<CMainFrame> MakeFrame() {
    FrameOptions options;
    options.registry = registry_.get();
    options.withBrowser = false;
    options.prompts.tell = [this](QWidget*, const QString&, const QString& text) { messages_.push_back(text); };
    auto frame = std::make_unique<CMainFrame>(context_, tray_, options);
    frame->show();
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    // Lets pending layout work finish, so that sizes read right after MakeFrame are final.
    QApplication::processEvents();
    return frame;
  }

  void Save(const char* name, int value) { registry_->WriteNumber(Hive::CurrentUser, kFrameSection, name, value); }
  // A missing value reads as -1, which none of the expected values equals, so a value never
  // written fails its check.
  int Saved(const char* name) { return registry_->ReadNumber(Hive::CurrentUser, kFrameSection, name).value_or(-1); }

  fs::path folder_;
  std::unique_ptr<platform::Registry> registry_;
  app::AppContext context_;
  RecordingTray tray_;
  std::vector<QString> messages_;
};

TEST_F(MainFrameTest, FirstStartOpensMaximisedWithDefaultSizes) {
  // Nothing is stored at this point, so everything below is a default.
  auto frame = MakeFrame();
  EXPECT_TRUE(frame->isMaximized());
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("拓鲁羽帆宝阅读器"));
  EXPECT_EQ(PaneOf<CBiSplitterWnd>(*frame, "MainSplitter")->GetPosition(), 200);
  EXPECT_EQ(PaneOf<CBiSplitterWnd>(*frame, "RightSide")->GetPosition(), 150);
  // The date fits its longest text; the title takes what the others leave.
  CLanternixView* list = PaneOf<CLanternixView>(*frame);
  const std::array<int, 4> widths = list->ColumnWidths();
  EXPECT_EQ(widths[0], 25);
  EXPECT_EQ(widths[2], list->DateColumnWidth());
  EXPECT_GE(widths[2], list->fontMetrics().horizontalAdvance(QStringLiteral("2026/12/18 20:30")));
  EXPECT_EQ(widths[3], 200);
  // The four columns fill the header exactly, with neither a gap nor a part to scroll to.
  EXPECT_EQ(widths[0] + widths[1] + widths[2] + widths[3], list->header()->width());
  EXPECT_EQ(PaneOf<CBiSplitterWnd>(*frame, "LeftColumn")->geometry().width(), 200);
  EXPECT_EQ(PaneOf<CLanternixView>(*frame)->geometry().height(), 150);
  // The search pane starts hidden; the channel list is the current tab.
  EXPECT_FALSE(PaneOf<CBiSplitterWnd>(*frame, "LeftColumn")->IsPaneVisible(1));
  EXPECT_EQ(PaneOf<CTabWnd>(*frame)->activeView(), PaneOf<CChannelTree>(*frame));
  EXPECT_EQ(PaneOf<CTabWnd>(*frame)->count(), 2);
  EXPECT_TRUE(fs::is_directory(folder_ / "Data"));
}

TEST_F(MainFrameTest, PlacementRoundTrip) {
  // The names run crosswise: RightSP is the position of the main splitter, LeftSP that of the
  // splitter on the right side.
  const std::pair<const char*, int> saved[] = {
      {"Status", kShowNormal}, {"Top", 10},  {"Left", 20},  {"Bottom", 410}, {"Right", 620}, {"RightSP", 180},
      {"LeftSP", 120},         {"Col0", 30}, {"Col1", 300}, {"Col2", 90},    {"Col3", 150}};
  for (const auto& [name, value] : saved) Save(name, value);

  {
    auto frame = MakeFrame();
    EXPECT_FALSE(frame->isMaximized());
    // Width and height come from the edges, 620 - 20 = 600 and 410 - 10 = 400. Top and left stay
    // as stored because the work area here starts at the screen's corner.
    EXPECT_EQ(frame->geometry(), QRect(20, 10, 600, 400));
    EXPECT_EQ(PaneOf<CBiSplitterWnd>(*frame, "MainSplitter")->GetPosition(), 180);
    EXPECT_EQ(PaneOf<CBiSplitterWnd>(*frame, "RightSide")->GetPosition(), 120);
    CLanternixView* list = PaneOf<CLanternixView>(*frame);
    EXPECT_EQ(list->columnWidth(0), 30);
    EXPECT_EQ(list->columnWidth(2), list->DateColumnWidth());  // a stored 90 would cut the date
    EXPECT_EQ(list->columnWidth(3), 150);

    // The user moves things about, then closes the window while maximised.
    frame->setGeometry(40, 50, 500, 350);
    // The new size is taken in before the splitters move, so that the resize cannot shift the
    // positions set next.
    QApplication::processEvents();
    PaneOf<CBiSplitterWnd>(*frame, "MainSplitter")->SetPosition(210);
    PaneOf<CBiSplitterWnd>(*frame, "RightSide")->SetPosition(130);
    PaneOf<CLanternixView>(*frame)->setColumnWidth(3, 133);
    frame->showMaximized();
    QApplication::processEvents();
    frame->close();
    // close() shuts the window down at once, and the end of the block destroys it before a second
    // window opens on the same registry.
    EXPECT_TRUE(frame->isShutDown());
  }
  // The state is the maximised one, but the edges are those of the normal rectangle from before:
  // 40 + 500 = 540 and 50 + 350 = 400.
  EXPECT_EQ(Saved("Status"), kShowMaximized);
  EXPECT_EQ(Saved("Left"), 40);
  EXPECT_EQ(Saved("Top"), 50);
  EXPECT_EQ(Saved("Right"), 540);
  EXPECT_EQ(Saved("Bottom"), 400);
  EXPECT_EQ(Saved("RightSP"), 210);
  EXPECT_EQ(Saved("LeftSP"), 130);
  EXPECT_EQ(Saved("Col3"), 133);

  auto again = MakeFrame();
  EXPECT_TRUE(again->isMaximized());
  EXPECT_EQ(PaneOf<CBiSplitterWnd>(*again, "MainSplitter")->GetPosition(), 210);
  EXPECT_EQ(PaneOf<CLanternixView>(*again)->columnWidth(3), 133);
  // A maximised start hides the normal rectangle; leaving that state shows that it was carried
  // along.
  again->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(again->geometry(), QRect(40, 50, 500, 350));
}

TEST_F(MainFrameTest, F11TwiceRestoresTheLayout) {
  auto frame = MakeFrame();
  // The search pane is hidden by default, so it is opened first to prove that F11 brings back an
  // optional pane too.
  frame->commands().Execute(cmd::kSearch);  // the search pane shown too
  QApplication::processEvents();
  // Copies, taken before the first F11, to compare with after the second.
  const QRect browser = PaneOf<CHtmlFrame>(*frame)->geometry();
  const QRect list = PaneOf<CLanternixView>(*frame)->geometry();
  const QRect left = PaneOf<CBiSplitterWnd>(*frame, "LeftColumn")->geometry();
  const QRect tabs = PaneOf<CTabWnd>(*frame)->geometry();

  QTest::keyClick(frame.get(), Qt::Key_F11);
  EXPECT_TRUE(PaneOf<CHtmlFrame>(*frame)->maximised());
  EXPECT_TRUE(PaneOf<CBiSplitterWnd>(*frame, "LeftColumn")->isHidden());
  EXPECT_FALSE(PaneOf<CLanternixView>(*frame)->isVisible());  // its pane, with the filter field, is closed
  // Sizes are compared and not geometries, because the two widgets measure their positions in
  // different parents.
  EXPECT_EQ(PaneOf<CHtmlFrame>(*frame)->size(), PaneOf<CBiSplitterWnd>(*frame, "MainSplitter")->size());

  QTest::keyClick(frame.get(), Qt::Key_F11);
  EXPECT_FALSE(PaneOf<CHtmlFrame>(*frame)->maximised());
  EXPECT_EQ(PaneOf<CHtmlFrame>(*frame)->geometry(), browser);
  EXPECT_EQ(PaneOf<CLanternixView>(*frame)->geometry(), list);
  EXPECT_EQ(PaneOf<CBiSplitterWnd>(*frame, "LeftColumn")->geometry(), left);
  EXPECT_EQ(PaneOf<CTabWnd>(*frame)->geometry(), tabs);
  EXPECT_TRUE(PaneOf<CBiSplitterWnd>(*frame, "LeftColumn")->IsPaneVisible(1));
}

TEST_F(MainFrameTest, DeleteActsOnTheFocusedPaneOnly) {
  auto frame = MakeFrame();
  int channelDeletes = 0, itemDeletes = 0;
  // Counters take the place of the real deletes, so the test sees which pane was asked and nothing
  // is removed.
  frame->SetPaneDelete(FocusPane::ChannelTree, [&] { ++channelDeletes; });
  frame->SetPaneDelete(FocusPane::ItemList, [&] { ++itemDeletes; });
  model::RssDoc doc;
  model::RssItem item;
  item.link = "http://a/1";
  item.title = "T";
  doc.items.push_back(item);
  // The item goes straight into the view, so no channel needs to be selected in the tree; the last
  // part of the test relies on that.
  PaneOf<CLanternixView>(*frame)->FillList(doc);
  frame->activateWindow();
  // Focus takes effect only in an active window; in an inactive one setFocus is merely remembered.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));

  PaneOf<CHtmlFrame>(*frame)->currentView()->setFocus();
  QApplication::processEvents();
  // The browser has the focus and no delete of its own, so the command reports that it did
  // nothing.
  EXPECT_FALSE(frame->commands().Execute(cmd::kDelete));

  PaneOf<CLanternixView>(*frame)->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(frame->commands().Execute(cmd::kDelete));  // nothing selected
  PaneOf<CLanternixView>(*frame)->selectionModel()->select(PaneOf<CLanternixView>(*frame)->model()->index(0, 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
  RunEventLoop();  // the idle refresh enables the key
  EXPECT_TRUE(frame->commands().IsEnabled(cmd::kDelete));
  // The key works only through an enabled action, hence the event loop above. Execute then takes
  // the second way to the same handler, which makes 2.
  QTest::keyClick(PaneOf<CLanternixView>(*frame), Qt::Key_Delete);
  EXPECT_EQ(itemDeletes, 1);
  EXPECT_TRUE(frame->commands().Execute(cmd::kDelete));
  EXPECT_EQ(itemDeletes, 2);

  PaneOf<CChannelTree>(*frame)->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(frame->commands().Execute(cmd::kDelete));  // no node selected
  EXPECT_EQ(channelDeletes, 0);
}

TEST_F(MainFrameTest, MinimisingGoesToTheTrayAndAddressesAreShown) {
  auto frame = MakeFrame();
  frame->showMinimized();
  // The window hands itself over some time after it is minimised, so this polls for up to 100
  // times 20 ms, about two seconds.
  for (int i = 0; i < 100 && tray_.minimised == 0; ++i) QTest::qWait(20);
  EXPECT_EQ(tray_.minimised, 1);
  // The command goes through the tray host as well and does not restore the window by itself.
  frame->commands().Execute(cmd::kRestoreWindow);
  EXPECT_EQ(tray_.restored, 1);

  // A handed-over address opens the add-channel wizard with it.
  QString shown;
  // If no wizard comes up, `shown` stays empty and the comparison below fails. Rejecting ends the
  // modal call without adding a channel.
  QTimer::singleShot(0, [&shown] {
    if (auto* sheet = qobject_cast<CNewChSheet*>(QApplication::activeModalWidget())) {
      shown = sheet->addressPage()->addressField()->text();
      sheet->reject();
    }
  });
  frame->OpenAddChannelWizard("http://127.0.0.1/feed.xml");
  EXPECT_EQ(shown, QStringLiteral("http://127.0.0.1/feed.xml"));
  EXPECT_TRUE(messages_.empty());
}

// Addresses waiting behind the open wizard show in it, and the count follows
// as more arrive or the next wizard opens; none waiting shows nothing.
TEST_F(MainFrameTest, TheWizardSaysHowManyAddressesWait) {
  auto frame = MakeFrame();
  EXPECT_FALSE(frame->AddChannelWizardOpen());
  // The values are copied because the wizard and its button are gone when the test looks at them.
  struct Seen {
    QString text;
    bool shown = false;
  };
  std::vector<Seen> seen;
  bool openWhileShown = false;
  // Adds no entry when no wizard is open, so the size checks below also prove that one was there
  // each time.
  const auto look = [&] {
    auto* sheet = qobject_cast<CNewChSheet*>(QApplication::activeModalWidget());
    if (!sheet) return;
    // A button that does not exist counts as not shown, so for zero waiting addresses the window
    // may hide it or leave it out.
    auto* waiting = sheet->findChild<QAbstractButton*>(QStringLiteral("WaitingAddresses"));
    seen.push_back({waiting ? waiting->text() : QString(), waiting && waiting->isVisible()});
  };
  QTimer::singleShot(0, [&] {
    look();
    openWhileShown = frame->AddChannelWizardOpen();
    // Changes the count while the wizard is open; the second look shows whether its text follows.
    frame->ShowWaitingAddresses(2);  // one more arrived
    QApplication::processEvents();
    look();
    if (auto* sheet = qobject_cast<CNewChSheet*>(QApplication::activeModalWidget())) sheet->reject();
  });
  // Set before there is a wizard, so the window must remember the count and hand it on when it
  // opens one.
  frame->ShowWaitingAddresses(3);
  frame->OpenAddChannelWizard("http://127.0.0.1/first.xml");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, QStringLiteral("3 个地址等待添加"));
  EXPECT_TRUE(seen[0].shown);
  EXPECT_EQ(seen[1].text, QStringLiteral("2 个地址等待添加"));
  // True only when asked from inside the modal loop; once OpenAddChannelWizard has returned, the
  // answer is false again.
  EXPECT_TRUE(openWhileShown);
  EXPECT_FALSE(frame->AddChannelWizardOpen());

  // Cleared so that a size of 1 speaks for the second wizard alone.
  seen.clear();
  QTimer::singleShot(0, [&] {
    look();
    if (auto* sheet = qobject_cast<CNewChSheet*>(QApplication::activeModalWidget())) sheet->reject();
  });
  frame->ShowWaitingAddresses(0);
  frame->OpenAddChannelWizard("http://127.0.0.1/last.xml");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].shown);
}

// A fresh profile has no menu.xml: "精彩频道" holds the built-in channels in
// both drop-downs, and choosing one subscribes it through the wizard.
TEST_F(MainFrameTest, AFreshProfileShowsTheBuiltInRecommendedMenu) {
  ASSERT_FALSE(fs::exists(folder_ / "menu.xml"));
  auto frame = MakeFrame();
  QMenu* recommended = nullptr;
  // The text is compared with its mnemonic, "(&R)", because action texts keep the ampersand.
  for (QAction* action : frame->menuBar()->actions())
    if (action->text() == QStringLiteral("精彩频道(&R)")) recommended = action->menu();
  ASSERT_TRUE(recommended);
  QStringList groups;
  int entries = 0;
  for (QAction* action : recommended->actions()) {
    // Separators and plain entries have no submenu, so only the groups are collected, in menu
    // order.
    if (!action->menu()) continue;
    groups << action->text();
    for (QAction* entry : action->menu()->actions()) entries += entry->isSeparator() ? 0 : 1;
  }
  EXPECT_EQ(groups, (QStringList{"新闻资讯", "科技", "文化"}));
  // A lower bound, so more built-in channels can be added without a change here.
  EXPECT_GE(entries, 18);
  CImageToolBar* directory = PaneOf<CImageToolBar>(*frame, "MainToolBar");
  ASSERT_TRUE(directory);
  auto* button = qobject_cast<QToolButton*>(directory->widgetForAction(directory->ActionOf(cmd::kChannelDirectory)));
  // The button must exist before its menu is asked for; the && keeps that order.
  ASSERT_TRUE(button && button->menu());
  // Compares the number of top-level entries only, as a sign that both drop-downs hold the same
  // menu.
  EXPECT_EQ(button->menu()->actions().size(), recommended->actions().size());

  QString wizardAddress;
  QTimer::singleShot(0, [&wizardAddress] {
    if (auto* sheet = qobject_cast<CNewChSheet*>(QApplication::activeModalWidget())) {
      wizardAddress = sheet->addressPage()->addressField()->text();
      sheet->reject();
    }
  });
  // The entry at index 1 has to be a group, since its submenu is used without a check. trigger()
  // returns only when the wizard has closed, so the timer above must already be waiting.
  recommended->actions().at(1)->menu()->actions().at(0)->trigger();
  EXPECT_TRUE(wizardAddress.startsWith("http://")) << wizardAddress.toStdString();
  EXPECT_FALSE(wizardAddress.contains("rssfeed"));
}

// "帮助" shows the program's own help page, with or without the maker's site;
// the help menu sets the maker's pages and About apart.
TEST_F(MainFrameTest, HelpOpensTheBuiltInHelpPage) {
  auto frame = MakeFrame();
  QStringList help;
  for (QAction* action : frame->menuBar()->actions()) {
    if (action->text() != QStringLiteral("帮助(&H)")) continue;
    // Separators become "-", so the comparison below fixes the grouping as well as the order of
    // the entries.
    for (QAction* entry : action->menu()->actions()) help << (entry->isSeparator() ? "-" : entry->text());
  }
  EXPECT_EQ(help, (QStringList{"帮助(&P)", "功能演示(&D)", "-", "在线答疑(&I)", "意见与反馈(&S)", "-",
                               "关于拓鲁羽帆宝阅读器(&A)..."}));
  // No event loop has gone idle for certain, so the states are refreshed by hand before they are
  // read.
  frame->commands().RefreshStates();
  ASSERT_TRUE(frame->commands().IsEnabled(cmd::kHelpPage));
  ASSERT_TRUE(frame->commands().Execute(cmd::kHelpPage));
  const QUrl shown = frame->findChild<CHtmlFrame*>()->currentView()->locationUrl();
  // The res scheme means the page comes out of the program's resources and not from the web.
  EXPECT_EQ(shown.scheme(), "res");
  EXPECT_TRUE(shown.path().endsWith("/help.html")) << shown.toString().toStdString();
}

TEST_F(MainFrameTest, UnbuiltCommandsStayInTheMenusDisabled) {
  auto frame = MakeFrame();
  frame->commands().RefreshStates();
  EXPECT_FALSE(frame->commands().IsEnabled(cmd::kProperties));  // no channel selected
  // The maker's pages are off while no web site is configured; help is the
  // program's own page.
  for (int command : {cmd::kDemoPage, cmd::kOnlineAnswers, cmd::kFeedback}) {
    SCOPED_TRACE(command);
    const QList<QAction*> actions = frame->commands().ActionsOf(command);
    // Without this an empty list would pass the loop unseen. It also shows that a disabled command
    // keeps its menu entries.
    ASSERT_FALSE(actions.isEmpty());
    for (QAction* action : actions) EXPECT_FALSE(action->isEnabled());
  }
  for (int command : {cmd::kHelpPage, cmd::kExit, cmd::kAbout, cmd::kSearch, cmd::kViewToolBar, cmd::kOptions,
                      cmd::kAddChannel, cmd::kImportChannels, cmd::kExportChannels, cmd::kImportFavorites}) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(frame->commands().IsEnabled(command));
  }
}

TEST_F(MainFrameTest, SortCommandsCarryRadioMarksAndTreeCommandsFollowTheSelection) {
  auto frame = MakeFrame();
  CommandTable& commands = frame->commands();
  // One command sets the field and the other the direction; neither may undo the other.
  EXPECT_TRUE(commands.Execute(cmd::kSortByDate));
  EXPECT_TRUE(commands.Execute(cmd::kSortDescending));
  commands.RefreshStates();
  for (int command : {cmd::kSortByState, cmd::kSortByTitle, cmd::kSortByDate, cmd::kSortByAuthor, cmd::kSortAscending,
                      cmd::kSortDescending}) {
    SCOPED_TRACE(command);
    // Two commands are marked at once although each group allows a single mark, so field and
    // direction must sit in separate groups.
    const bool marked = command == cmd::kSortByDate || command == cmd::kSortDescending;
    EXPECT_EQ(commands.IsChecked(command), marked);
    // A command may appear in several places, and each of its actions has to carry the mark.
    for (QAction* action : commands.ActionsOf(command)) {
      ASSERT_NE(action->actionGroup(), nullptr);
      EXPECT_TRUE(action->actionGroup()->isExclusive());
      EXPECT_EQ(action->isChecked(), marked);
    }
  }
  // Column 2 is the date, the one DateColumnWidth measures, and 0 stands for descending.
  EXPECT_EQ(PaneOf<CLanternixView>(*frame)->sortColumn(), 2);
  EXPECT_EQ(PaneOf<CLanternixView>(*frame)->ascending(), 0);

  // Rename needs a selected node; the other tree commands are always there.
  EXPECT_FALSE(commands.IsEnabled(cmd::kRename));
  auto* tree = frame->findChild<CChannelTree*>();
  // Nothing selects the group explicitly. That Rename runs next shows that adding a group also
  // selects it.
  const model::NodeId group = tree->AddGroupHere("news");
  EXPECT_TRUE(commands.Execute(cmd::kRename));
  // Rename edits in place: the field is a child of the tree and starts with the node's present
  // name.
  auto* editor = tree->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "news");
  EXPECT_EQ(tree->SelectedNode(), group);
  for (int command : {cmd::kNewGroup, cmd::kClearChannel, cmd::kExpandAll, cmd::kCollapseAll, cmd::kPreviousItem,
                      cmd::kNextItem, cmd::kMarkAllRead, cmd::kMarkAllUnread}) {
    EXPECT_TRUE(commands.IsEnabled(command)) << command;
  }
}

}  // namespace
}  // namespace lanternix::ui
