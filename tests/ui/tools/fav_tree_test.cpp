/*
 * Checks that the favorites tree shows what the session loaded, and that a move by drop and a
 * rename through the model both reach favorite.xml. It runs the real chain from file to session
 * list to tree model and back, reading the file again at the end.
 */
#include "ui/tools/fav_tree.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTest>

#include "../reading_files.h"
#include "model/favorites_file.h"
#include "ui/frame/session_signals.h"
#include "ui/tools/channel_tree_model.h"

namespace lanternix::ui {
namespace {

using testing::CP;

class FavTreeTest : public testing::ReadingFilesTest {};

TEST_F(FavTreeTest, MirrorsTheFavoritesAndSavesMovesAndRenames) {
  {
    model::FavoriteList list;
    const model::NodeId folder = list.AddFolder(CP("技术"), false);
    list.AppendFavorite(CP("文档"), "http://127.0.0.1/doc", folder);
    list.AppendFavorite(CP("首页"), "http://127.0.0.1/");
    ASSERT_TRUE(model::SaveFavorites(list));
  }
  // Destruction runs in reverse order: the tester and the tree go before the session whose list
  // they use, and the session before its context and host.
  app::AppContext context;
  SessionSignals host;
  app::ReadingSession session(context, host);
  CFavTree tree(nullptr, session.favorites());
  QAbstractItemModelTester tester(&tree.treeModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  session.LoadFavorites();
  tree.resize(300, 300);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  const auto& top = tree.list().Children(model::kTopLevel);
  ASSERT_EQ(top.size(), 2u);
  // The ids are copied out before the drop below changes the top level.
  const model::NodeId folder = top[0], home = top[1];
  FavTreeModel& model = tree.treeModel();
  EXPECT_EQ(model.IndexOf(folder).data().toString(), "技术");
  EXPECT_EQ(model.IndexOf(folder).data(NodeTreeModel::kImageRole).toInt(), kImageClosedGroup);
  EXPECT_EQ(model.IndexOf(home).data(Qt::ToolTipRole).toString(), "http://127.0.0.1/");
  // The icon depends on the state in the view: the same row changes from the closed to the open
  // image once it is expanded.
  tree.expand(model.IndexOf(folder));
  EXPECT_EQ(model.IndexOf(folder).data(NodeTreeModel::kImageRole).toInt(), kImageOpenGroup);

  // 首页 dropped onto the folder goes last into it, and the file follows.
  const QPoint onFolder = tree.visualRect(model.IndexOf(folder)).center();
  // TargetAt() turns the point into a drop target for the dragged node, and DropNode() makes the
  // move. Aimed at the middle of a folder row, it goes inside.
  EXPECT_TRUE(tree.DropNode(home, tree.TargetAt(onFolder, home)));
  EXPECT_EQ(tree.list().Parent(home), folder);
  // Editing the row sets the label and saves, with no separate call to save.
  EXPECT_TRUE(model.setData(model.IndexOf(home), QStringLiteral("主页")));
  model::FavoriteList saved;
  model::LoadFavorites(saved);
  ASSERT_EQ(saved.Children(model::kTopLevel).size(), 1u);
  const model::NodeId savedFolder = saved.Children(model::kTopLevel).front();
  ASSERT_EQ(saved.Children(savedFolder).size(), 2u);
  EXPECT_EQ(saved.Label(saved.Children(savedFolder)[1]), CP("主页"));
}

}  // namespace
}  // namespace lanternix::ui
