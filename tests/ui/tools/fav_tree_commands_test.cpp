/*
 * Runs the commands of the favorites tree, with import, export, drops and the two dialogs that add
 * to it, against a favorite.xml on disk. The fixture saves a small tree, builds the CFavTree over
 * the session's list and then loads the file, so file, list and rows start out equal. Prompts and
 * file choosers are answered from answer_ and chosen_, which a test sets before the command, and
 * their texts are recorded for checking afterwards. Describe() of the live list shows what a
 * command changed, and Saved() shows whether it also wrote the file.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QMimeData>
#include <fstream>

#include "model/favorites_file.h"
#include "tools_fixture.h"
#include "ui/tools/add_favorite_dialog.h"
#include "ui/tools/fav_tree.h"
#include "ui/tools/new_folder_dialog.h"

namespace lanternix::ui {
namespace {

using testing::CP;

// The text here is UTF-8 while the list holds code page text. The Chinese character in the first
// address lets a test check that addresses are converted as well as names.
constexpr const char* kImportFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><tree>"
    "<folder name=\"导入\" open=\"1\"><favorite><name>甲</name><link>http://127.0.0.1/甲</link></favorite></folder>"
    "<favorite><name>乙</name><link>http://127.0.0.1/b</link></favorite></tree>";

// Describes the favorites as [folder:children] and {name}, in UTF-8.
std::string Describe(const model::FavoriteList& list, model::NodeId parent = model::kTopLevel) {
  // Walks depth first in list order, so the order of siblings is checked too. An empty folder
  // keeps its colon: the tree made in SetUp gives "[我的收藏:{文档}][空:]".
  std::string out;
  for (model::NodeId node : list.Children(parent)) {
    const std::string label = platform::CodePageToUtf8(list.Label(node));
    out += list.IsFolder(node) ? "[" + label + ":" + Describe(list, node) + "]" : "{" + label + "}";
  }
  return out;
}

// Folders nested `levels` deep: well-formed XML within the nesting limit,
// deeper than favorite.xml holds.
std::string Nested(int levels) {
  // Wraps from the inside out: Nested(2) is a folder holding one empty folder.
  std::string text;
  for (int i = 0; i < levels; ++i) text = "<folder name=\"f\">" + text + "</folder>";
  return text;
}

class FavTreeCommandsTest : public testing::ToolsTest {
 protected:
  // 我的收藏 { 文档 } and 空 at the top level, in favorite.xml.
  void SetUp() override {
    ToolsTest::SetUp();
    model::FavoriteList list;
    const model::NodeId mine = list.AddFolder(model::kDefaultFavoritesFolder, false);
    list.AppendFavorite(CP("文档"), "http://127.0.0.1/doc", mine);
    list.AddFolder(CP("空"), false);
    ASSERT_TRUE(model::SaveFavorites(list));
    FileChoosers files;
    // Both choosers return chosen_ without a dialog and record only the title of the request.
    files.open = [this](QWidget*, const FileRequest& request) {
      requests_.push_back(request.title);
      return chosen_;
    };
    files.save = files.open;
    tree_ = std::make_unique<CFavTree>(nullptr, session_.favorites(), prompts_, files);
    // Attached while the list is still unloaded, so that the tester also checks the signals sent
    // by the load below. In Fatal mode a broken model rule aborts the run.
    favoritesTester_ = std::make_unique<QAbstractItemModelTester>(
        &tree_->treeModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    session_.LoadFavorites();
    tree_->SetOpenLink([this](const QString& link) { opened_.push_back(link); });
    tree_->resize(300, 300);
    tree_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree_.get()));
    // The ids are taken from the loaded list. Those of the local list above belong to another
    // FavoriteList and are not used again.
    mine_ = tree_->list().Children(model::kTopLevel)[0];
    empty_ = tree_->list().Children(model::kTopLevel)[1];
  }
  // Reads the file into a fresh list, so changes held only in memory do not show.
  std::string Saved() {
    model::FavoriteList saved;
    model::LoadFavorites(saved);
    return Describe(saved);
  }
  QString Write(const char* name, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is used.
    std::ofstream(folder_ / name) << text;
    return QString::fromStdString((folder_ / name).string());
  }

  // Destroyed after the tester declared below it, which watches this tree's model, and before the
  // base class members, among them the session whose list it shows.
  std::unique_ptr<CFavTree> tree_;
  std::unique_ptr<QAbstractItemModelTester> favoritesTester_;
  QString chosen_;
  std::vector<QString> requests_, opened_;
  model::NodeId mine_{}, empty_{};
};

TEST_F(FavTreeCommandsTest, SelectingAFavoriteOpensItAndAFolderDoesNot) {
  tree_->SelectNode(mine_);
  EXPECT_TRUE(opened_.empty());
  tree_->SelectNode(tree_->list().Children(mine_)[0]);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], "http://127.0.0.1/doc");
}

// Adding and deleting folders change only the list in memory, unlike import and drop, which write
// favorite.xml at once. That is why the last check still finds the tree from SetUp in the file.
TEST_F(FavTreeCommandsTest, NewFolderGoesUnderTheSelectedFoldersAndDeleteAsksOnlyForFullFolders) {
  tree_->SelectNode(tree_->list().Children(mine_)[0]);  // a favorite: its folder
  // The first call moves the selection from the favorite to its folder and the second starts from
  // there, so both land in the same place. The name is taken by then and becomes 新(1).
  tree_->AddFolderHere(CP("新"));
  tree_->AddFolderHere(CP("新"));
  EXPECT_EQ(Describe(tree_->list()), "[我的收藏:{文档}[新:][新(1):]][空:]");
  EXPECT_EQ(tree_->SelectedNode(), mine_);
  EXPECT_TRUE(tree_->isExpanded(tree_->treeModel().IndexOf(mine_)));

  tree_->SelectNode(empty_);
  tree_->DeleteSelected();
  EXPECT_TRUE(questions_.empty());
  // A folder holding only empty folders asks first.
  tree_->SelectNode(mine_);
  // Declining keeps both the folder and the selection, so the second DeleteSelected() acts on the
  // same folder without selecting it again.
  answer_ = false;
  tree_->DeleteSelected();
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "提示|您确定要将文件夹\"我的收藏\"及其中内容删除吗？");
  answer_ = true;
  tree_->DeleteSelected();
  EXPECT_EQ(Describe(tree_->list()), "");
  EXPECT_EQ(Saved(), "[我的收藏:{文档}][空:]");  // not written now
}

TEST_F(FavTreeCommandsTest, NewFolderDialogWantsANameAndKeepsItsSpaces) {
  CNewFolderDialog dialog(nullptr, prompts_);
  dialog.show();
  dialog.accept();
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], "提示|请输入名称");
  // The spaces count as part of the name and come back untouched; only the empty field is refused.
  dialog.field()->setText(" a ");
  dialog.accept();
  EXPECT_EQ(dialog.name(), " a ");
}

TEST_F(FavTreeCommandsTest, ImportKeepsOrReplacesTheCurrentFavorites) {
  chosen_ = Write("import.xml", kImportFile);
  // Yes keeps the current favorites and puts the imported ones after them. No, further down,
  // replaces the whole list. Both write the file at once.
  answer_ = true;
  tree_->ImportFavorites();
  EXPECT_EQ(requests_, std::vector<QString>{"导入收藏夹"});
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "提示|您是否要保留当前收藏夹中的内容？");
  const std::string kept = "[我的收藏:{文档}][空:][导入:{甲}]{乙}";
  EXPECT_EQ(Describe(tree_->list()), kept);
  EXPECT_EQ(Saved(), kept);
  answer_ = false;
  // Takes the path directly and skips the chooser, but still asks whether to keep the current
  // favorites.
  EXPECT_TRUE(tree_->ImportFavoritesFrom(chosen_));
  EXPECT_EQ(Describe(tree_->list()), "[导入:{甲}]{乙}");
  EXPECT_EQ(Saved(), "[导入:{甲}]{乙}");
  // Replacing the list made new nodes, so the folder is looked up again. It is expanded because
  // the file marks it open="1".
  const model::NodeId imported = tree_->list().Children(model::kTopLevel)[0];
  EXPECT_TRUE(tree_->isExpanded(tree_->treeModel().IndexOf(imported)));
  EXPECT_EQ(tree_->list().Address(tree_->list().Children(imported)[0]), CP("http://127.0.0.1/甲"));
  EXPECT_TRUE(warnings_.empty());
}

// Folders match by name and favorites by address, each within one folder. 文档二 is dropped because
// 我的收藏 already holds /doc, whatever its name. 深 has the same address but stays, since the 空 inside
// 我的收藏 is new. The 空 at the top merges with the existing empty one and gains 丙.
TEST_F(FavTreeCommandsTest, KeepingMergesFoldersOfOneNameAndDropsKnownAddresses) {
  // An export of another profile: its own 我的收藏 with the known 文档 and a
  // new one, a nested folder, and a folder that repeats itself in the file.
  chosen_ = Write("other.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?><tree>"
                  "<folder name=\"我的收藏\"><favorite><name>文档二</name><link>http://127.0.0.1/doc</link></favorite>"
                  "<favorite><name>新</name><link>http://127.0.0.1/new</link></favorite>"
                  "<folder name=\"空\"><favorite><name>深</name><link>http://127.0.0.1/doc</link></favorite></folder>"
                  "</folder>"
                  "<folder name=\"空\"><favorite><name>丙</name><link>http://127.0.0.1/c</link></favorite></folder>"
                  "<favorite><name>文档</name><link>http://127.0.0.1/doc</link></favorite>"
                  "<folder name=\"双\"/><folder name=\"双\"/></tree>");
  answer_ = true;
  ASSERT_TRUE(tree_->ImportFavoritesFrom(chosen_));
  // One root of each name; 文档 is dropped only where its folder holds it.
  const std::string merged = "[我的收藏:{文档}{新}[空:{深}]][空:{丙}]{文档}[双:][双:]";
  EXPECT_EQ(Describe(tree_->list()), merged);
  EXPECT_EQ(Saved(), merged);
  // The same file again adds nothing.
  EXPECT_FALSE(tree_->ImportFavoritesFrom(chosen_));
  EXPECT_EQ(Describe(tree_->list()), merged);
}

TEST_F(FavTreeCommandsTest, ImportOfAMissingOrInvalidFileTellsWhy) {
  // A missing file gives two messages in this order, the other cases only the second. deep.xml is
  // well-formed, but its folders go one level past kMaxFavoritesDepth.
  struct Case {
    QString path;
    std::vector<QString> warnings;
  } cases[] = {
      {QString::fromStdString((folder_ / "absent.xml").string()),
       {"提示|您指定的导入文件不存在，请重新导入！", "提示|导入文件不是有效收藏夹文件，请您重新导入！"}},
      {Write("notree.xml", "<?xml version=\"1.0\"?><config/>"), {"提示|导入文件不是有效收藏夹文件，请您重新导入！"}},
      {Write("broken.xml", "<tree><folder"), {"提示|导入文件不是有效收藏夹文件，请您重新导入！"}},
      {Write("deep.xml", "<tree>" + Nested(model::kMaxFavoritesDepth + 1) + "</tree>"),
       {"提示|导入文件不是有效收藏夹文件，请您重新导入！"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // The cases share one fixture, so messages of the previous case have to go first.
    warnings_.clear();
    EXPECT_FALSE(tree_->ImportFavoritesFrom(c.path));
    EXPECT_EQ(warnings_, c.warnings);
    // Whether to keep the current favorites is asked only once the file has been read
    // successfully.
    EXPECT_TRUE(questions_.empty());
    EXPECT_EQ(Describe(tree_->list()), "[我的收藏:{文档}][空:]");
  }
}

TEST_F(FavTreeCommandsTest, ExportWritesTheTreeAndAnEmptyOneGetsTheDefaultFolder) {
  chosen_ = QString::fromStdString((folder_ / "export.xml").string());
  tree_->ExportFavorites();
  model::FavoriteList exported;
  ASSERT_EQ(model::LoadFavorites(exported, folder_ / "export.xml"), model::ListFileState::kRead);
  EXPECT_EQ(Describe(exported), "[我的收藏:{文档}][空:]");
  // Both roots are removed through the session's list, and the second export overwrites the same
  // file. Read back, it holds one empty 我的收藏 instead of nothing.
  session_.favorites().Remove(mine_);
  session_.favorites().Remove(empty_);
  tree_->ExportFavorites();
  model::FavoriteList empty;
  model::LoadFavorites(empty, folder_ / "export.xml");
  EXPECT_EQ(Describe(empty), "[我的收藏:]");
}

TEST_F(FavTreeCommandsTest, ADroppedListRowBecomesAFavoriteInTheFolderUnderIt) {
  // A row inside a collapsed folder has an empty visualRect, so the folder must be open before the
  // drop point is taken.
  tree_->expand(tree_->treeModel().IndexOf(mine_));
  const QPoint onDoc = tree_->visualRect(tree_->treeModel().IndexOf(tree_->list().Children(mine_)[0])).center();
  const model::NodeId node = tree_->DropItem("新文章", "http://127.0.0.1/new", onDoc);
  EXPECT_EQ(tree_->list().Parent(node), mine_);
  EXPECT_EQ(Saved(), "[我的收藏:{文档}{新文章}][空:]");
  // A drop without a title, or at a point outside the viewport, creates nothing and returns
  // kNoNode.
  EXPECT_EQ(tree_->DropItem("", "http://127.0.0.1/x", onDoc), model::kNoNode);
  EXPECT_EQ(tree_->DropItem("x", "http://127.0.0.1/x", QPoint(-5, -5)), model::kNoNode);

  // Through Qt's drag and drop, as the item list sends it.
  auto* mime = new QMimeData;
  // The data is the title, a newline and the address, in UTF-8.
  mime->setData(CFavTree::kItemMimeType, QStringLiteral("拖来的\nhttp://127.0.0.1/dragged").toUtf8());
  // Below the last row there is no folder to drop into, so the favorite goes to the end of the top
  // level.
  const QPoint below(10, tree_->viewport()->height() - 5);
  // The events go to the viewport, because a Qt item view receives its drag and drop there. As in
  // a real drag, the enter event comes before the drop.
  QDragEnterEvent enter(below, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree_->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(below), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree_->viewport(), &drop);
  EXPECT_EQ(Saved(), "[我的收藏:{文档}{新文章}][空:]{拖来的}");
  // Events built by hand do not take over the mime data, so the test frees it once both have been
  // delivered.
  delete mime;
}

// Favorites changed only through the session's list: the tree's rows follow.
TEST_F(FavTreeCommandsTest, TheRowsFollowTheSessionsFavorites) {
  model::FavoriteList& favorites = session_.favorites();
  FavTreeModel& model = tree_->treeModel();
  // Each change below goes to the list alone, and the next line reads the model. The tester checks
  // along the way that rows are inserted, moved and removed with the proper signals.
  const model::NodeId page = favorites.AppendFavorite(CP("页"), "http://127.0.0.1/p", empty_);
  EXPECT_EQ(model.rowCount(model.IndexOf(empty_)), 1);
  EXPECT_EQ(model.IndexOf(page).data().toString(), "页");
  favorites.Rename(page, CP("新页"));
  EXPECT_EQ(model.IndexOf(page).data().toString(), "新页");
  EXPECT_TRUE(favorites.Move(page, mine_));
  EXPECT_EQ(model.rowCount(model.IndexOf(mine_)), 2);
  favorites.Remove(empty_);
  EXPECT_EQ(model.rowCount(), 1);
  // None of the changes was saved, so loading again brings back both folders and the model returns
  // from one row to two.
  EXPECT_EQ(session_.LoadFavorites(), model::ListFileState::kRead);  // favorite.xml as it was
  EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(FavTreeCommandsTest, AddDialogPicksAFolderAndMakesNewOnesInBothTrees) {
  CAddFavoriteDialog dialog(nullptr, session_.favorites(), "页面", "http://127.0.0.1/page", prompts_);
  dialog.show();
  // The chooser works on a list of its own with folders only. Its ids are not those of the
  // session, so nodes are picked here by position.
  CFavTree& chooser = *dialog.chooser();
  EXPECT_EQ(Describe(chooser.list()), "[我的收藏:][空:]");  // folders only
  EXPECT_TRUE(dialog.addressField()->isReadOnly());
  chooser.SelectNode(chooser.list().Children(model::kTopLevel)[1]);  // 空
  // The folder is made under the chooser's selection and under the matching folder of the
  // session's list, so both trees show it.
  dialog.AddFolder(CP("新建"));
  EXPECT_EQ(Describe(tree_->list()), "[我的收藏:{文档}][空:[新建:]]");
  const model::NodeId copy = chooser.list().Children(chooser.list().Children(model::kTopLevel)[1])[0];
  chooser.SelectNode(copy);
  dialog.nameField()->clear();
  dialog.accept();
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], "提示|请输入名称");
  dialog.nameField()->setText("页面");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Saved(), "[我的收藏:{文档}][空:[新建:{页面}]]");
  // Original() turns the id in the chooser into the id in the session's list, the only one the
  // main tree can look up.
  EXPECT_TRUE(tree_->isExpanded(tree_->treeModel().IndexOf(dialog.Original(copy))));
}

}  // namespace
}  // namespace lanternix::ui
