// The newspaper pages' folder: under the session's runtime folder when there
// is one, else in the temporary folder, and never a folder another user made,
// a link or a folder others can reach.
#include "platform/page_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lanternix::platform {
namespace {

namespace fs = std::filesystem;

class PageFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    root_ = fs::path(std::getenv("HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    fs::create_directories(root_ / "tmp");
    setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
    fs::remove_all(root_);
  }
  fs::path Fixed() const { return root_ / "tmp" / ("lanternix-" + std::to_string(getuid())); }

  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
  fs::path root_;
};

TEST_F(PageFolderTest, TheRuntimeFolderIsUsedWhenTheSessionHasOne) {
  fs::create_directories(root_ / "run");
  ::chmod((root_ / "run").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
  EXPECT_EQ(FindPrivatePageFolder(), (root_ / "run" / "lanternix").string());
  EXPECT_TRUE(IsPrivateFolder(FindPrivatePageFolder()));
}

TEST_F(PageFolderTest, WithoutOneTheTemporaryFolderHoldsAPrivateFolderOfTheUser) {
  EXPECT_EQ(FindPrivatePageFolder(), Fixed().string());
  struct stat info {};
  ASSERT_EQ(::lstat(Fixed().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, getuid());
}

// Whatever stands at the fixed name that is not our private folder is left
// alone, and a fresh folder of our own is used instead.
TEST_F(PageFolderTest, AFixedNameThatFailsTheCheckGivesAFreshFolder) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  ::chmod(elsewhere.c_str(), 0700);
  const struct {
    const char* name;
    std::function<void()> prepare;
  } cases[] = {
      {"open to others",
       [&] {
         fs::create_directories(Fixed());
         ::chmod(Fixed().c_str(), 0777);
       }},
      {"a link to a private folder", [&] { fs::create_directory_symlink(elsewhere, Fixed()); }},
      {"a file", [&] { std::ofstream(Fixed()) << "x"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "tmp");
    fs::create_directories(root_ / "tmp");
    c.prepare();
    const std::string folder = FindPrivatePageFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder, Fixed().string());
    EXPECT_EQ(fs::path(folder).parent_path(), root_ / "tmp");
    EXPECT_TRUE(IsPrivateFolder(folder));
    EXPECT_TRUE(fs::exists(fs::symlink_status(Fixed())));  // left as it was
  }
}

TEST_F(PageFolderTest, AnImpossibleTemporaryFolderIsAnError) {
  setenv("TMPDIR", (root_ / "missing" / "deeper").c_str(), 1);
  std::string error;
  EXPECT_EQ(FindPrivatePageFolder(&error), "");
  EXPECT_NE(error.find("missing"), std::string::npos);
}

}  // namespace
}  // namespace lanternix::platform
