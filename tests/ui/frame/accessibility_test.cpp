// What a screen reader sees of the main window: named panes, rows and cells
// as accessible objects named by their texts, toolbar buttons with a press
// action.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "../reading_files.h"
#include "app/app_context.h"
#include "frame_panes.h"
#include "no_tray.h"
#include "platform/registry.h"
#include "ui/frame/main_frame.h"
#include "ui/infra/image_tool_bar.h"
#include "ui/reading/command_ids.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/lanternix_view.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/fav_tree.h"

namespace lanternix::ui {
namespace {

// Starts a real main window over a channel list saved on disk, then reads it through the
// accessible objects Qt offers for its widgets. The check goes from the outside in: the names of
// the panes, a node of the channel tree, the rows and cells of the item table, and last one tool
// button with its action. FindNamed does the searching and compares whole names, so a label's
// counts have to match too.
class AccessibilityTest : public testing::ReadingFilesTest {};

// The first descendant whose accessible name is `name`.
QAccessibleInterface* FindNamed(QAccessibleInterface* root, const QString& name, int depth = 0) {
  // The root counts as depth 0, so objects down to depth 12 are looked at and the walk ends even
  // in a very deep tree. A null child ends here as well.
  if (!root || depth > 12) return nullptr;
  if (root->text(QAccessible::Name) == name) return root;
  for (int i = 0; i < root->childCount(); ++i) {
    if (QAccessibleInterface* found = FindNamed(root->child(i), name, depth + 1)) return found;
  }
  return nullptr;
}

TEST_F(AccessibilityTest, PanesRowsCellsAndButtonsReachTheScreenReader) {
  model::ChannelList list;
  // The two items made here are what the tree label 新闻(1/2) and the row count of 2 are checked
  // against further down.
  const model::NodeId node = AddChannel(list, "新闻", 2, 1);
  ASSERT_TRUE(model::SaveChannelList(list, ConfigFile()));
  platform::Registry registry(folder_ / "registry.sqlite");
  registry.CreateKey(platform::Hive::CurrentUser, app::kConfigSection);
  registry.WriteNumber(platform::Hive::CurrentUser, app::kConfigSection, "UpdateAll", 0);
  app::AppContext context;
  NoTray tray;
  FrameOptions options;
  options.registry = &registry;
  options.withBrowser = false;
  CMainFrame frame(context, tray, options);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  // A test run cannot count on a screen reader being attached, so accessibility is switched on by
  // hand.
  QAccessible::setActive(true);

  auto* tree = frame.findChild<CChannelTree*>();
  auto* items = frame.findChild<CLanternixView*>();
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(items, nullptr);
  // The list type is spelled out because the pointers have different classes and no common type
  // could be deduced. A pane that findChild misses arrives as null and fails in the loop.
  for (QWidget* pane :
       std::initializer_list<QWidget*>{tree, items, frame.findChild<CFavTree*>(), frame.findChild<CHtmlFrame*>()}) {
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->accessibleName().isEmpty()) << pane->metaObject()->className();
  }

  // Selecting the channel is what fills the item list, so the table checks below depend on it.
  tree->SelectNode(node);
  QAccessibleInterface* treeAccess = QAccessible::queryAccessibleInterface(tree);
  ASSERT_NE(treeAccess, nullptr);
  EXPECT_EQ(treeAccess->text(QAccessible::Name), "频道列表");
  EXPECT_NE(FindNamed(treeAccess, "新闻(1/2)"), nullptr);

  QApplication::processEvents();  // the view lays out its rows
  QAccessibleInterface* listAccess = QAccessible::queryAccessibleInterface(items);
  ASSERT_NE(listAccess, nullptr);
  ASSERT_NE(listAccess->tableInterface(), nullptr);
  EXPECT_EQ(listAccess->tableInterface()->rowCount(), 2);
  EXPECT_NE(FindNamed(listAccess, "item 1"), nullptr);
  EXPECT_NE(FindNamed(listAccess, "未读"), nullptr);

  // The tool bar deals in actions; widgetForAction gives the button that shows one, and only that
  // widget has a press action to offer.
  auto* button = qobject_cast<QToolButton*>(
      PaneOf<CImageToolBar>(frame, "MainToolBar")
          ->widgetForAction(PaneOf<CImageToolBar>(frame, "MainToolBar")->ActionOf(cmd::kUpdateAll)));
  ASSERT_NE(button, nullptr);
  QAccessibleInterface* buttonAccess = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(buttonAccess, nullptr);
  ASSERT_NE(buttonAccess->actionInterface(), nullptr);
  EXPECT_TRUE(buttonAccess->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  EXPECT_EQ(buttonAccess->text(QAccessible::Name), "全部更新");
  frame.close();
}

}  // namespace
}  // namespace lanternix::ui
