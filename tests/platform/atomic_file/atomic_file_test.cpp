#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "test_folder.h"

namespace lanternix::platform {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::FolderTest {
 protected:
  // Only the named file may be left: no temporary file after success or failure.
  std::size_t EntriesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }
};

TEST_F(AtomicFileTest, CreatesAndReplacesAFileAndReadsItBack) {
  const fs::path file = folder_ / "config.xml";
  ASSERT_TRUE(ReplaceFileContents(file, "first"));
  std::string text(1 << 20, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(ReplaceFileContents(file, text));
  std::string read;
  ASSERT_TRUE(ReadWholeFile(file, read));
  EXPECT_EQ(read, text);
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(AtomicFileTest, AReadOnlyOldFileIsReplacedAndBecomesWritable) {
  const fs::path file = folder_ / "favorite.xml";
  ASSERT_TRUE(ReplaceFileContents(file, "old"));
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  ASSERT_TRUE(ReplaceFileContents(file, "new"));
  std::string read;
  ASSERT_TRUE(ReadWholeFile(file, read));
  EXPECT_EQ(read, "new");
  const fs::perms mode = fs::status(file).permissions();
  EXPECT_NE(mode & fs::perms::owner_write, fs::perms::none);
  EXPECT_NE(mode & fs::perms::group_read, fs::perms::none) << "other mode bits are kept";
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  const fs::path file = folder_ / "menu.xml";
  ASSERT_TRUE(ReplaceFileContents(file, "the old contents"));
  // A file-size limit makes the write fail the way a full disk does.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool replaced = ReplaceFileContents(file, std::string(100000, 'x'), &error);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);

  EXPECT_FALSE(replaced);
  EXPECT_FALSE(error.empty());
  std::string read;
  ASSERT_TRUE(ReadWholeFile(file, read));
  EXPECT_EQ(read, "the old contents");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(AtomicFileTest, ImpossibleTargetsFailWithAReason) {
  struct Case {
    const char* name;
    fs::path file;
  };
  fs::create_directories(folder_ / "Data");
  const Case cases[] = {
      {"missing folder", folder_ / "missing" / "x.dat"},
      {"target is a folder", folder_ / "Data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(ReplaceFileContents(c.file, "x", &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(fs::is_directory(folder_ / "Data"));
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(AtomicFileTest, ReadingAMissingFileOrAFolderFails) {
  std::string read = "unchanged";
  EXPECT_FALSE(ReadWholeFile(folder_ / "nothing", read));
  EXPECT_FALSE(ReadWholeFile(folder_, read));
  EXPECT_EQ(read, "unchanged");
  ASSERT_TRUE(ReplaceFileContents(folder_ / "empty", ""));
  EXPECT_TRUE(ReadWholeFile(folder_ / "empty", read));
  EXPECT_EQ(read, "");
}

// The temporary name does not grow with the target's: a name of the longest
// length a folder allows is still replaced.
TEST_F(AtomicFileTest, ATargetWithTheLongestNameIsReplaced) {
  const fs::path file = folder_ / std::string(255, 'k');
  ASSERT_TRUE(ReplaceFileContents(file, "first"));
  ASSERT_TRUE(ReplaceFileContents(file, "second"));
  std::string read;
  ASSERT_TRUE(ReadWholeFile(file, read));
  EXPECT_EQ(read, "second");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

// Flushed: the file and its folder. Deferred: the file, and the folder once for
// the whole batch. Unflushed: nothing.
TEST_F(AtomicFileTest, DurabilityDecidesWhichFlushesAreMade) {
  FlushDeferredFolders();
  const struct {
    Durability durability;
    std::uint64_t flushesForTwoSaves;
    std::uint64_t flushesAtTheEndOfTheBatch;
  } cases[] = {{Durability::Flushed, 4, 0}, {Durability::FolderFlushDeferred, 2, 1}, {Durability::Unflushed, 0, 0}};
  for (const auto& row : cases) {
    SCOPED_TRACE(static_cast<int>(row.durability));
    const std::uint64_t before = FlushCount();
    ASSERT_TRUE(ReplaceFileContents(folder_ / "a", "a", nullptr, row.durability));
    ASSERT_TRUE(ReplaceFileContents(folder_ / "b", "b", nullptr, row.durability));
    EXPECT_EQ(FlushCount() - before, row.flushesForTwoSaves);
    FlushDeferredFolders();
    EXPECT_EQ(FlushCount() - before, row.flushesForTwoSaves + row.flushesAtTheEndOfTheBatch);
  }
}

// The background replacement: the old file is what readers see until the
// flush thread has put the new one in place, its callback runs before the
// future is ready, and the folder is left to the end of the batch.
TEST_F(AtomicFileTest, ABackgroundReplacementIsFlushedThenPutInPlaceThenTold) {
  const fs::path file = folder_ / "kept.dat";
  ASSERT_TRUE(ReplaceFileContents(file, "old"));
  FlushDeferredFolders();
  const std::uint64_t flushesBefore = FlushCount();
  std::promise<bool> placed;
  std::promise<std::string> seenWhenTold;
  ASSERT_TRUE(ReplaceFileContentsInBackground(file, std::string(200000, 'n'), [&](bool ok) {
    std::string read;
    seenWhenTold.set_value(ok && ReadWholeFile(file, read) ? read.substr(0, 3) : "failed");
    placed.set_value(ok);
  }));
  EXPECT_TRUE(placed.get_future().get());
  EXPECT_EQ(seenWhenTold.get_future().get(), "nnn") << "in place before the callback";
  std::string read;
  ASSERT_TRUE(ReadWholeFile(file, read));
  EXPECT_EQ(read, std::string(200000, 'n'));
  EXPECT_EQ(EntriesInFolder(), 1u);
  EXPECT_EQ(FlushCount() - flushesBefore, 1u);
  FlushDeferredFolders();
  EXPECT_EQ(FlushCount() - flushesBefore, 2u) << "the folder is left to the end of the batch";
}

TEST_F(AtomicFileTest, ABackgroundReplacementOfAnImpossibleTargetFailsAtOnce) {
  fs::create_directories(folder_ / "Data");
  bool told = false;
  for (const fs::path& target : {folder_ / "Data", folder_ / "missing" / "x.dat"}) {
    SCOPED_TRACE(target.string());
    std::string error;
    EXPECT_FALSE(ReplaceFileContentsInBackground(
        target, "x", [&](bool) { told = true; }, &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(told);
  EXPECT_EQ(EntriesInFolder(), 1u);
}

// Only our own temporary names, old enough that no save can still be writing
// them, are removed; a link is never followed nor removed.
TEST_F(AtomicFileTest, StaleTemporaryFilesOfOursAreRemovedAndNothingElse) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const struct {
    const char* name;
    bool stale;
    bool removed;
  } cases[] = {
      {".lanternix-tmp-a1B2c3", true, true},
      {".lanternix-tmp-d4E5f6", false, false},  // a save may be writing it now
      {".config.xml.Xy12Zw", true, true},       // the names of earlier versions
      {".favorite.xml.Q1w2E3", true, true},
      {".news%D0%C2feed.R4t5Y6", true, true},
      {"newsfeed", true, false},
      {"config.xml", true, false},
      {".bashrc", true, false},
      {".lanternix-tmp-toolong7", true, false},
      {".notes.txt.Ab12Cd", true, false},
  };
  for (const auto& row : cases) {
    ASSERT_TRUE(ReplaceFileContents(folder_ / row.name, "x", nullptr, Durability::Unflushed));
    if (row.stale) fs::last_write_time(folder_ / row.name, old);
  }
  fs::create_symlink(folder_ / "config.xml", folder_ / ".lanternix-tmp-L1nk00");
  EXPECT_EQ(RemoveStaleTemporaryFiles(folder_), 4);
  for (const auto& row : cases) EXPECT_EQ(fs::exists(folder_ / row.name), !row.removed) << row.name;
  EXPECT_TRUE(fs::is_symlink(folder_ / ".lanternix-tmp-L1nk00"));
}

}  // namespace
}  // namespace lanternix::platform
