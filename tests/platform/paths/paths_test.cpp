/*
 * Checks how the program finds its own folder and the user's folders from the environment, an
 * install marker and the user-dirs.dirs file. The fixture saves the variables, gives each test a
 * scratch root under HOME and restores everything afterwards. Tests then point variables or the
 * program directory into that root and compare the resulting paths. The environment and the
 * overrides are shared by the whole process, so the tests cannot run side by side in one process.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace lanternix::platform {
namespace {

namespace fs = std::filesystem;

// Each test may change the environment; the fixture puts it back afterwards.
class PathsTest : public ::testing::Test {
 protected:
  // A variable that a test sets or unsets has to be listed here, or its change outlives the test.
  static constexpr const char* kVariables[] = {
      "HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_DESKTOP_DIR", "XDG_DATA_HOME"};
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      // An empty optional records that the variable was unset, which TearDown restores with
      // unsetenv; storing "" would turn unset into set but empty.
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    // Named after the running test, so tests do not see each other's files. value() throws when
    // HOME is unset, which fails the test before any folder is made.
    root_ = fs::path(saved_["HOME"].value()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(root_);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    OverrideProgramDirectoryForTesting("");
    fs::remove_all(root_);
  }

  std::map<std::string, std::optional<std::string>> saved_;
  fs::path root_;
};

TEST_F(PathsTest, ProgramDirectoryIsTheFolderOfTheRunningProgram) {
  const std::string folder = ProgramDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // Compares the folders themselves and not their spelling, so the trailing slash checked above
  // does not matter.
  EXPECT_TRUE(fs::equivalent(folder, fs::read_symlink("/proc/self/exe").parent_path()));

  // The override is given without a trailing slash and comes back with one. An empty override
  // brings the real folder back.
  OverrideProgramDirectoryForTesting(root_.string());
  EXPECT_EQ(ProgramDirectory(), root_.string() + "/");
  OverrideProgramDirectoryForTesting("");
  EXPECT_EQ(ProgramDirectory(), folder);
}

// The install step's marker decides, not whether the program folder can be
// written (as root every folder can).
TEST_F(PathsTest, OnlyAnInstalledCopyKeepsItsDataInTheUsersDataFolder) {
  const fs::path prefix = root_ / "usr";
  fs::create_directories(prefix / "bin");
  setenv("XDG_DATA_HOME", (root_ / "share").c_str(), 1);
  OverrideProgramDirectoryForTesting((prefix / "bin").string());

  EXPECT_FALSE(IsInstalledCopy());
  // With no marker, data and libraries are both looked for beside the program.
  EXPECT_EQ(ReaderDataFolder(), (prefix / "bin").string() + "/");
  EXPECT_EQ(ProgramLibraryDirectory(), (prefix / "bin").string() + "/");

  fs::create_directories(prefix / "share/lanternix");
  // The marker lies at ../share/lanternix/installed as seen from the bin folder. Its presence
  // moves data to the user's data folder and libraries to lib/lanternix under the same prefix.
  std::ofstream(prefix / "share/lanternix/installed").put('\n');
  // The marker is laid down before the program starts: a new start finds it.
  OverrideProgramDirectoryForTesting((prefix / "bin").string());
  EXPECT_TRUE(IsInstalledCopy());
  EXPECT_EQ(ReaderDataFolder(), (root_ / "share/Tolu/Lanternix").string() + "/");
  // The test has not made this folder itself, so ReaderDataFolder has to create it.
  EXPECT_TRUE(fs::is_directory(root_ / "share/Tolu/Lanternix"));
  EXPECT_EQ(ProgramLibraryDirectory(), (prefix / "lib/lanternix").string() + "/");
}

TEST_F(PathsTest, UserFoldersFollowTheEnvironmentAndFallBackUnderHome) {
  setenv("HOME", root_.c_str(), 1);
  for (const char* name : {"TMPDIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DESKTOP_DIR", "XDG_DATA_HOME"})
    unsetenv(name);
  setenv("XDG_CACHE_HOME", "relative/cache", 1);  // relative values are ignored
  EXPECT_EQ(TempFolder(), fs::path("/tmp"));
  EXPECT_EQ(ConfigFolder(), root_ / ".config");
  EXPECT_EQ(CacheFolder(), root_ / ".cache");
  EXPECT_EQ(DataHomeFolder(), root_ / ".local/share");
  EXPECT_EQ(DesktopFolder(), root_ / "Desktop");
  EXPECT_EQ(AutostartFolder(), root_ / ".config/autostart");
  EXPECT_EQ(ToluConfigFolder(), root_ / ".config/Tolu");
  EXPECT_EQ(ToluCacheFolder(), root_ / ".cache/Tolu");

  setenv("TMPDIR", "/var/tmp", 1);
  setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
  setenv("XDG_DESKTOP_DIR", "/elsewhere/桌面", 1);
  EXPECT_EQ(TempFolder(), fs::path("/var/tmp"));
  EXPECT_EQ(ToluConfigFolder(), fs::path("/elsewhere/config/Tolu"));
  EXPECT_EQ(DesktopFolder(), fs::path("/elsewhere/桌面"));
}

TEST_F(PathsTest, DesktopFolderIsReadFromUserDirs) {
  struct Case {
    const char* line;
    fs::path expected;
  };
  // $HOME is expanded, and "$HOME/" must give the home folder without a trailing slash. A relative
  // value and a commented-out line count as no entry, so both fall back to Desktop under home.
  const Case cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/桌面\"", root_ / "桌面"},
      {"XDG_DESKTOP_DIR=\"/srv/desk\"", "/srv/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME/\"", root_},
      {"XDG_DESKTOP_DIR=\"relative\"", root_ / "Desktop"},
      {"# XDG_DESKTOP_DIR=\"/commented\"", root_ / "Desktop"},
  };
  setenv("HOME", root_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  // The variable takes precedence over the file, so it must be unset for the file to be read.
  unsetenv("XDG_DESKTOP_DIR");
  fs::create_directories(root_ / "config");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Opening the stream truncates the file, so each case sees only its own line, and the
    // temporary closes it before DesktopFolder reads. The music entry in front checks that other
    // keys are skipped.
    std::ofstream(root_ / "config/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Music\"\n" << c.line << "\n";
    EXPECT_EQ(DesktopFolder(), c.expected);
  }
}

TEST_F(PathsTest, RuntimeFolderFallbackIsPrivateAndNeverAnotherOnesFolder) {
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", root_.c_str(), 1);
  setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
  const fs::path runtime = RuntimeFolder();
  EXPECT_EQ(runtime.parent_path(), root_);
  struct stat info {};
  // lstat does not follow links, so a link to a suitable folder would fail the S_ISDIR check.
  ASSERT_EQ(lstat(runtime.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A link planted under the expected name is not followed.
  fs::remove(runtime);
  fs::create_directories(root_ / "planted");
  // The link leads to a real folder, so a check that followed links would accept it. RuntimeFolder
  // must turn to the cache folder instead.
  fs::create_directory_symlink(root_ / "planted", runtime);
  const fs::path fallback = RuntimeFolder();
  EXPECT_NE(fallback, runtime);
  EXPECT_EQ(fallback.parent_path(), root_ / "cache");
  ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PathsTest, OverrideForTestingPutsEveryUserFolderUnderTheRoot) {
  OverrideUserFoldersForTesting(root_);
  for (const fs::path& folder : {ConfigFolder(), CacheFolder(), RuntimeFolder(), DesktopFolder(), AutostartFolder(),
                                 DataHomeFolder(), ToluConfigFolder()}) {
    SCOPED_TRACE(folder.string());
    // A backward search from position 0 can match only at the start, so this is a prefix test. The
    // added slash keeps a sibling whose name merely begins like the root from passing.
    EXPECT_EQ(folder.string().rfind(root_.string() + "/", 0), 0u);
  }
  EXPECT_TRUE(fs::is_directory(RuntimeFolder()));
}

}  // namespace
}  // namespace lanternix::platform
