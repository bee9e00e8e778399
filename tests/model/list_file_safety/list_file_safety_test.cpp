// config.xml and favorite.xml through the functions the program calls: a
// damaged file is reported and never written over, each save keeps the file it
// replaces as .bak, an unchanged list is not rewritten, and a tree too deep to
// be read back is not written.
#include "model/list_file_safety.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <regex>

#include "../file_bytes.h"
#include "../program_folder.h"
#include "model/channel_list_file.h"
#include "model/favorites_file.h"

namespace lanternix::model {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::WriteBytes;

// `entries` leaves at the top level, then (with depth > 0) a chain of groups
// with one leaf at its end, `depth` node levels in all.
ChannelList MakeChannels(int entries, int depth) {
  ChannelList list;
  for (int i = 0; i < entries; ++i) {
    ChannelInfo record;
    record.name = "c" + std::to_string(i);
    record.link = "http://127.0.0.1/feed/" + std::to_string(i);
    list.AppendChannel(record);
  }
  NodeId parent = kTopLevel;
  for (int level = 1; level < depth; ++level) parent = list.AddGroup("g", false, parent);
  if (depth > 0) list.AppendChannel(ChannelInfo{}, parent);
  return list;
}

FavoriteList MakeFavorites(int entries, int depth) {
  FavoriteList list;
  for (int i = 0; i < entries; ++i)
    list.AppendFavorite("f" + std::to_string(i), "http://127.0.0.1/page/" + std::to_string(i));
  NodeId parent = kTopLevel;
  for (int level = 1; level < depth; ++level) parent = list.AddFolder("g", false, parent);
  if (depth > 0) list.AppendFavorite("deep", "http://127.0.0.1/deep", parent);
  return list;
}

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// One kind of list file, seen through its loader and saver.
struct ListKind {
  const char* name;
  const char* fileName;
  int deepestNode;  // the deepest node level whose file still loads
  std::function<std::string(int entries)> print;
  // Loads the file into a fresh list: how it was found and how many nodes it gave.
  std::function<std::pair<ListFileState, std::size_t>(const fs::path&)> load;
  std::function<bool(const fs::path&, int entries, int depth)> save;
  // A file of `levels` node levels: folders down to one empty leaf.
  std::function<std::string(int levels)> nestedNodes;
  const char* leafEndTag;
};

void PrintTo(const ListKind& kind, std::ostream* out) { *out << kind.name; }

const ListKind kChannelListFile{
    "ChannelList",
    "config.xml",
    kMaxChannelListDepth,
    [](int entries) { return PrintChannelList(MakeChannels(entries, 0)); },
    [](const fs::path& file) {
      ChannelList list;
      const ListFileState state = LoadChannelList(list, file);
      return std::make_pair(state, list.tree().Subtree(kTopLevel).size());
    },
    [](const fs::path& file, int entries, int depth) { return SaveChannelList(MakeChannels(entries, depth), file); },
    [](int levels) {
      return "<config><tree>" + Repeat("<folder name=\"g\">", levels - 1) + "<channel/>" +
             Repeat("</folder>", levels - 1) + "</tree></config>";
    },
    "</channel>"};

const ListKind kFavoritesFile{"Favorites",
                              "favorite.xml",
                              kMaxFavoritesDepth,
                              [](int entries) { return PrintFavorites(MakeFavorites(entries, 0)); },
                              [](const fs::path& file) {
                                FavoriteList list;
                                const ListFileState state = LoadFavorites(list, file);
                                return std::make_pair(state, list.tree().Subtree(kTopLevel).size());
                              },
                              [](const fs::path& file, int entries, int depth) {
                                FavoriteList list = MakeFavorites(entries, depth);
                                return SaveFavorites(list, file);
                              },
                              [](int levels) {
                                return "<tree>" + Repeat("<folder name=\"g\">", levels - 1) + "<favorite/>" +
                                       Repeat("</folder>", levels - 1) + "</tree>";
                              },
                              "</favorite>"};

struct FileId {
  ino_t inode = 0;
  timespec modified{};
};
FileId IdOf(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return {info.st_ino, info.st_mtim};
}

class ListFileSafetyTest : public testing::ProgramFolderTest, public ::testing::WithParamInterface<ListKind> {
 protected:
  const ListKind& kind() const { return GetParam(); }
  fs::path file() const { return folder() / kind().fileName; }
  fs::path backup() const { return BackupPathOf(file()); }
  void RemoveListFiles() const {
    for (const auto& entry : fs::directory_iterator(folder()))
      if (entry.path().filename().string().starts_with(kind().fileName)) fs::remove(entry.path());
  }
  // The file a list of `entries` leaves is saved as.
  std::string Good(int entries) const { return kind().print(entries); }
};

TEST_P(ListFileSafetyTest, DamagedFilesAreReportedAndKeptAndNeverWrittenOver) {
  const std::string good = Good(3);
  const std::string_view leafEnd = kind().leafEndTag;
  std::string wrongEndTag = good;
  wrongEndTag.replace(wrongEndTag.find(leafEnd), leafEnd.size(), "</entry>");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut inside a tag", good.substr(0, good.find("<name>") + 3)},
      {"cut after the first entry", good.substr(0, good.find(leafEnd) + leafEnd.size())},
      {"cut before the last end tag", good.substr(0, good.rfind("</"))},
      {"one wrong end tag", wrongEndTag},
      {"one level deeper than a save writes", kind().nestedNodes(kind().deepestNode + 1)},
      {"nested beyond the XML limit", kind().nestedNodes(300)},
      {"nested 20,000 levels", kind().nestedNodes(20000)},
      // TinyXML ends a document type at its first ">", quoted or not: what an
      // XML reader would still take for the declaration, it parses.
      {"20,000 levels inside a quoted document type",
       "<!DOCTYPE x \"...>" + kind().nestedNodes(20000) + "...\" [ <!ELEMENT x ANY> ]>"},
      {"20,000 levels inside an internal subset",
       "<!DOCTYPE x [ <!ENTITY e \"v\">" + kind().nestedNodes(20000) + " ]>"},
      {"well-formed, another root", "<?xml version=\"1.0\"?><other><tree/></other>"},
      {"empty", ""},
  };
  const std::regex keptName(std::string(kind().fileName) + "\\.damaged-\\d{8}-\\d{6}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveListFiles();
    WriteBytes(file(), c.bytes);

    EXPECT_EQ(kind().load(file()), std::make_pair(ListFileState::kDamaged, std::size_t{0}));
    EXPECT_FALSE(kind().save(file(), 1, 0));
    EXPECT_EQ(FileBytes(file()), c.bytes);
    EXPECT_FALSE(fs::exists(backup()));

    const fs::path kept = KeepDamagedFile(file());
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(std::regex_match(kept.filename().string(), keptName)) << kept;
    EXPECT_EQ(FileBytes(kept), c.bytes);
    EXPECT_EQ(FileBytes(file()), c.bytes);

    // Once kept and set aside, the list starts afresh; the kept bytes stay.
    ASSERT_TRUE(SetDamagedFileAside(file(), kept));
    EXPECT_EQ(kind().load(file()).first, ListFileState::kAbsent);
    EXPECT_TRUE(kind().save(file(), 1, 0));
    EXPECT_EQ(FileBytes(kept), c.bytes);
  }
}

// However the file is cut short, the loader must not take what is left for the
// whole list.
TEST_P(ListFileSafetyTest, EveryCutOfAGoodFileIsDamaged) {
  const std::string good = Good(2);
  const std::size_t end = good.find_last_not_of('\n') + 1;
  for (std::size_t length = 0; length < end; ++length) {
    WriteBytes(file(), good.substr(0, length));
    ASSERT_EQ(kind().load(file()).first, ListFileState::kDamaged) << good.substr(0, length);
  }
  WriteBytes(file(), good.substr(0, end));
  EXPECT_EQ(kind().load(file()), std::make_pair(ListFileState::kRead, std::size_t{2}));
}

TEST_P(ListFileSafetyTest, EachSaveKeepsTheReplacedFileAsAHardLinkedBackup) {
  ASSERT_TRUE(kind().save(file(), 1, 0));
  EXPECT_FALSE(fs::exists(backup()));  // nothing to keep yet
  for (int entries = 2; entries <= 3; ++entries) {
    SCOPED_TRACE(entries);
    const ino_t previous = IdOf(file()).inode;
    ASSERT_TRUE(kind().save(file(), entries, 0));
    EXPECT_EQ(FileBytes(file()), Good(entries));
    EXPECT_EQ(FileBytes(backup()), Good(entries - 1));
    EXPECT_EQ(IdOf(backup()).inode, previous);  // the old file itself, not a copy
  }
}

TEST_P(ListFileSafetyTest, AnUnchangedListIsNotRewritten) {
  ASSERT_TRUE(kind().save(file(), 2, 0));
  const FileId before = IdOf(file());
  ASSERT_TRUE(kind().save(file(), 2, 0));
  const FileId after = IdOf(file());
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
  EXPECT_FALSE(fs::exists(backup()));
}

TEST_P(ListFileSafetyTest, TheBackupIsRestoredOverADamagedFileOnlyWhenReadable) {
  const ListTextCheck readable = [this](std::string_view text) {
    return kind().name == std::string_view("ChannelList") ? ChannelListTextReadable(text) : FavoritesTextReadable(text);
  };
  ASSERT_TRUE(kind().save(file(), 2, 0));
  ASSERT_TRUE(kind().save(file(), 3, 0));
  const std::string cut = Good(3).substr(0, 40);
  WriteBytes(file(), cut);
  ASSERT_TRUE(HasReadableBackup(file(), readable));
  ASSERT_TRUE(RestoreBackup(file(), readable));
  EXPECT_EQ(kind().load(file()), std::make_pair(ListFileState::kRead, std::size_t{2}));
  EXPECT_EQ(FileBytes(backup()), Good(2));

  WriteBytes(file(), cut);
  WriteBytes(backup(), cut);
  EXPECT_FALSE(HasReadableBackup(file(), readable));
  EXPECT_FALSE(RestoreBackup(file(), readable));
  EXPECT_EQ(FileBytes(file()), cut);
}

TEST_P(ListFileSafetyTest, TheDeepestTreeAFileHoldsLoadsAndSavesButADeeperOneIsNotWritten) {
  WriteBytes(file(), kind().nestedNodes(kind().deepestNode));
  EXPECT_EQ(kind().load(file()), std::make_pair(ListFileState::kRead, static_cast<std::size_t>(kind().deepestNode)));
  ASSERT_TRUE(kind().save(file(), 0, kind().deepestNode));
  EXPECT_EQ(kind().load(file()), std::make_pair(ListFileState::kRead, static_cast<std::size_t>(kind().deepestNode)));
  const std::string saved = FileBytes(file());
  for (int depth : {kind().deepestNode + 1, 20000}) {
    SCOPED_TRACE(depth);
    EXPECT_FALSE(kind().save(file(), 0, depth));
    EXPECT_EQ(FileBytes(file()), saved);
  }
}

INSTANTIATE_TEST_SUITE_P(ListFiles, ListFileSafetyTest, ::testing::Values(kChannelListFile, kFavoritesFile),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lanternix::model
