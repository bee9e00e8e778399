/*
 * Drives a FavoriteList through building, saving and loading, and compares the file byte for byte
 * with expected XML or the reloaded tree with the one built. Labels and links are held in a
 * Chinese code page in memory and written as UTF-8. The file tests share one path, favorite.xml in
 * the fixture's folder, so a second list loaded there shows what really reached the disk. The last
 * two tests need no file: one checks the nesting limit on imported XML, the other how folder names
 * are kept apart.
 */
#include <gtest/gtest.h>

#include "../file_bytes.h"
#include "../program_folder.h"
#include "model/favorites_file.h"
#include "model/xml_io.h"

namespace lanternix::model {
namespace {

using testing::FileBytes;
using testing::ProgramFolderTest;
using testing::WriteBytes;

// Compared byte for byte, so indentation, the space before "/>" and the final newline all count.
// The label is UTF-8 here, while kDefaultFavoritesFolder is compared with the label in memory.
constexpr const char* kDefaultFolderFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
    "<tree>\n"
    "    <folder name=\"我的收藏\" open=\"0\" />\n"
    "</tree>\n";

class FavoritesTest : public ProgramFolderTest {
 protected:
  // The path that LoadFavorites(list) and SaveFavorites(list) use when no file is passed; the
  // tests rely on both ending up here.
  std::filesystem::path file() const { return folder() / "favorite.xml"; }
};

TEST_F(FavoritesTest, WithoutFileOneCollapsedDefaultFolderIsShownAndWrittenAtSave) {
  FavoriteList list;
  LoadFavorites(list);
  EXPECT_FALSE(std::filesystem::exists(file()));  // nothing written at load
  ASSERT_EQ(list.Children(kTopLevel).size(), 1u);
  const NodeId folderNode = list.Children(kTopLevel)[0];
  EXPECT_TRUE(list.IsFolder(folderNode));
  EXPECT_EQ(list.Label(folderNode), kDefaultFavoritesFolder);
  EXPECT_FALSE(list.IsOpen(folderNode));
  ASSERT_TRUE(SaveFavorites(list));
  EXPECT_EQ(FileBytes(file()), kDefaultFolderFile);
}

TEST_F(FavoritesTest, EmptiedTreeIsSavedWithTheDefaultFolderAgain) {
  FavoriteList list;
  const NodeId folderNode = list.AddFolder("a", false);
  list.AppendFavorite("f", "http://f/", folderNode);
  // Removing the folder takes its favorite along and leaves no node at the top level, the state in
  // which a save writes the default folder.
  list.Remove(folderNode);
  EXPECT_EQ(list.links().size(), 1u);  // link table entries stay
  ASSERT_TRUE(SaveFavorites(list));
  EXPECT_EQ(FileBytes(file()), kDefaultFolderFile);
}

TEST_F(FavoritesTest, NamesAndLinksRoundTripAsUtf8AndDuplicateFoldersSurvive) {
  const std::string newsCp = "\xD0\xC2\xCE\xC5";  // 新闻
  FavoriteList list;
  const NodeId a = list.AddFolder("A", false);
  // The false argument leaves the name alone, so two folders called "A" stand side by side. They
  // must be written and read back as two, not merged or renamed.
  list.AddFolder("A", false);
  list.SetOpen(a, true);
  list.AppendFavorite(newsCp, "http://x/" + newsCp + "?a=1&b=2", a);
  ASSERT_TRUE(WriteFavorites(list, file()));
  EXPECT_EQ(FileBytes(file()),
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
            "<tree>\n"
            "    <folder name=\"A\" open=\"1\">\n"
            "        <favorite>\n"
            "            <name>新闻</name>\n"
            "            <link>http://x/新闻?a=1&amp;b=2</link>\n"
            "        </favorite>\n"
            "    </folder>\n"
            "    <folder name=\"A\" open=\"0\" />\n"
            "</tree>\n");

  FavoriteList back;
  LoadFavorites(back);
  ASSERT_EQ(back.Children(kTopLevel).size(), 2u);
  const NodeId first = back.Children(kTopLevel)[0];
  EXPECT_EQ(back.Label(back.Children(kTopLevel)[1]), "A");
  EXPECT_TRUE(back.IsOpen(first));
  const NodeId favorite = back.Children(first)[0];
  EXPECT_EQ(back.Label(favorite), newsCp);
  EXPECT_EQ(back.Address(favorite), "http://x/" + newsCp + "?a=1&b=2");
}

TEST_F(FavoritesTest, DamagedFilesGiveAnEmptyTreeAndReadingIsTolerant) {
  // topLevel is the number of nodes expected after loading. In the last case x is skipped together
  // with the folder inside it, leaving the bare favorite and the folder, hence 2.
  const struct {
    const char* name;
    std::string xml;
    std::size_t topLevel;
  } cases[] = {
      {"not well-formed", "<tree><folder></tree>", 0},
      {"no tree", "<favorites><folder name=\"a\"/></favorites>", 0},
      {"empty file", "", 0},
      {"unknown elements skipped, favorite without children",
       "<tree><x><folder/></x><favorite/><folder open=\"x\"/></tree>", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(file(), c.xml);
    FavoriteList list;
    LoadFavorites(list);
    EXPECT_EQ(list.Children(kTopLevel).size(), c.topLevel);
    // Runs only for the tolerant case: a missing name reads as an empty label, and open="x" reads
    // as collapsed.
    for (NodeId node : list.Children(kTopLevel)) {
      EXPECT_TRUE(list.Label(node).empty());
      EXPECT_FALSE(list.IsOpen(node));
    }
  }
}

TEST_F(FavoritesTest, AddFavoriteAppendsToTheLinkTableAndSaves) {
  FavoriteList list;
  LoadFavorites(list);
  const NodeId mine = list.Children(kTopLevel)[0];
  const NodeId first = AddFavorite(list, "one", "http://1/", mine, kInsertLast);
  const NodeId second = AddFavorite(list, "two", "http://2/", mine, kInsertFirst);
  // Children follow the insert position, links follow the order of the calls: "two" is shown first
  // but stays second in the link table.
  EXPECT_EQ(list.Children(mine), (std::vector<NodeId>{second, first}));
  EXPECT_EQ(list.links(), (std::vector<std::string>{"http://1/", "http://2/"}));
  EXPECT_EQ(AddFavorite(list, "bad", "http://3/", first, kInsertLast), kNoNode);  // not a folder

  FavoriteList back;
  LoadFavorites(back);
  const NodeId backMine = back.Children(kTopLevel)[0];
  ASSERT_EQ(back.Children(backMine).size(), 2u);
  EXPECT_EQ(back.Address(back.Children(backMine)[0]), "http://2/");
}

// An import may not nest the favorites deeper than favorite.xml holds: that
// tree could never be saved again.
TEST(ReadFavoritesTest, RefusesFoldersThatWouldNestTheTreeTooDeeply) {
  const struct {
    const char* name;
    const char* document;
    bool accepted;
  } cases[] = {
      {"fits", "<tree><folder><favorite/></folder></tree>", true},
      {"one level too deep", "<tree><folder><folder><favorite/></folder></folder></tree>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FavoriteList list;
    NodeId parent = kTopLevel;
    // Leaves room for exactly two more levels. With a limit of 10 this makes 8 folders: folder
    // plus favorite reaches 10 and is accepted, one more folder would reach 11.
    for (int i = 0; i < kMaxFavoritesDepth - 2; ++i) parent = list.AddFolder("p", false, parent);
    TiXmlDocument doc;
    ASSERT_TRUE(ParseXmlText(doc, c.document));
    EXPECT_EQ(ReadFavorites(*doc.FirstChildElement("tree"), list, parent), c.accepted);
    // A refused import must leave nothing behind, neither a link nor a half-built folder.
    EXPECT_EQ(list.links().size(), c.accepted ? 1u : 0u);
    EXPECT_EQ(list.Children(parent).empty(), !c.accepted);
  }
}

TEST(FavoriteListTest, FolderNamesAreMadeUniqueWhenCreatedRenamedOrMoved) {
  FavoriteList list;
  list.AddFolder("F", false);
  const NodeId second = list.AddFolder("F", true);
  EXPECT_EQ(list.Label(second), "F(1)");
  EXPECT_EQ(list.Rename(second, "F(1)"), "F(1)");  // itself excluded
  // Inside another folder the name "F" is free. Moved to the top level it meets "F" and "F(1)", so
  // the next free number gives "F(2)".
  const NodeId inner = list.AddFolder("F", false, second);
  ASSERT_TRUE(list.Move(inner, kTopLevel));
  EXPECT_EQ(list.Label(inner), "F(2)");
  // A folder cannot become its own child.
  EXPECT_FALSE(list.Move(second, second));
  const NodeId favorite = list.AppendFavorite("F", "http://f/");
  EXPECT_EQ(list.Rename(favorite, "F"), "F");  // favorites take the text as it is
}

}  // namespace
}  // namespace lanternix::model
