#include "platform/atomic_file.h"
#include "test_folder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace lanternix::platform
