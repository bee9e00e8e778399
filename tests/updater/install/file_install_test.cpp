// Installing files with their option bits: real files, the real registry
// store, desktop entries in the test's Desktop folder, a real component server
// and programs started without a shell.
#include "updater/lib/install/file_install.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "install_test_support.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "updater/lib/install/desktop_entries.h"
#include "updater/lib/install/register_server.h"
#include "updater/lib/install/restart_entries.h"

namespace yfb {
namespace {

using lanternix::platform::Hive;
using lanternix::platform::Registry;
using testing::ReadFile;
using testing::RecordingProgress;
using testing::TempFolder;
using testing::WriteFile;

// The startup tests read this key in both hives, so it has to be the one SetStartupEntry writes
// to.
constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// A program that writes its arguments into "<its folder>/ran.txt".
const char* const kRecordingProgram = "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/ran.txt\"\n";

// The download area, the application folder and the log each have their own temporary folder. The
// environment points at members of this fixture, so tests read progress and restartNeeded directly
// after an install.
class FileInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The component server logs to the path in this variable, so it must be set before a module is
    // called. The 1 overwrites the value left by the previous test, whose folder is gone.
    setenv("YFB_TEST_REGISTER_LOG", registerLog.c_str(), 1);
    environment.progress = &progress;
    environment.restartNeeded = &restartNeeded;
    package.name = "rss";
    package.type = "cab";
  }
  // Puts a file into the download area and lists it in the package.
  FileJob& Add(const std::string& name, const std::string& contents, std::uint32_t option,
               const std::string& description = "") {
    // The listed folder ends in "\\bin" as in a manifest, while Installed looks in "bin" below the
    // same folder, so a file is found only if the installer converted the backslash.
    WriteFile(area.path() / name, contents);
    package.files.push_back({name, app.path().string() + "\\bin", description, "", option});
    // The reference points into the vector and is valid only until the next Add, so param has to
    // be set on it before another file is added.
    return package.files.back();
  }
  std::filesystem::path Installed(const std::string& name) const { return app.path() / "bin" / name; }

  TempFolder area;
  TempFolder app;
  TempFolder logs;
  // Built from logs, so it must stay declared after it; members are initialised in declaration
  // order.
  std::filesystem::path registerLog = logs.path() / "register.log";
  RecordingProgress progress;
  std::atomic<bool> restartNeeded{false};
  InstallEnvironment environment;
  PackageJob package;
};

TEST_F(FileInstallTest, InstallsIntoBackslashFolderAndReportsTwoStepsPerFile) {
  Add("a.txt", "A", 0);
  Add("b.txt", "B", 0);
  ASSERT_TRUE(InstallFiles(area.path(), package, environment));
  EXPECT_EQ(ReadFile(Installed("a.txt")), "A");
  EXPECT_EQ(ReadFile(Installed("b.txt")), "B");
  // The file is moved out of the download area, not copied.
  EXPECT_FALSE(std::filesystem::exists(area.path() / "a.txt"));
  // Two steps per file give a total of 4. The 203 calls carry the steps finished before each file,
  // 0 and then 2, and 903 carries 4.
  const std::vector<testing::ProgressCall> expected = {
      {"rss.cab", 4, 0, 103}, {"rss.cab", 4, 0, 203}, {"rss.cab", 4, 2, 203}, {"rss.cab", 4, 4, 903}};
  EXPECT_EQ(progress.calls(), expected);
  EXPECT_FALSE(restartNeeded);
}

TEST_F(FileInstallTest, KeepExistingLeavesTheOldFileAndIsNeverRegistered) {
  WriteFile(Installed("server.so"), "old");
  // Both bits are set to show which one wins: the kept file is the old one, so registering it on
  // behalf of the new one would be wrong.
  Add("server.so", "new", kKeepExisting | kRegisterServer, "server");
  ASSERT_TRUE(InstallFiles(area.path(), package, environment));
  EXPECT_EQ(ReadFile(Installed("server.so")), "old");
  // The unused new copy is still cleared from the download area.
  EXPECT_FALSE(std::filesystem::exists(area.path() / "server.so"));
  EXPECT_TRUE(progress.registered().empty());
  EXPECT_EQ(progress.codes(), (std::vector<std::uint32_t>{103, 203, 903}));
}

TEST_F(FileInstallTest, RegisterServerCallsTheEntryAndTellsTheClient) {
  // The bytes of a real shared object are installed, so registration loads the installed copy and
  // calls its entry.
  Add("server.so", ReadFile(YFB_TEST_SERVER_MODULE), kRegisterServer, "组件服务");
  ASSERT_TRUE(InstallFiles(area.path(), package, environment));
  EXPECT_EQ(ReadFile(registerLog), "register\n");
  EXPECT_EQ(progress.registered(), std::vector<std::string>{"组件服务"});
  // The extra 204 belongs to the registration and comes after the file's 203; a file without
  // kRegisterServer has none.
  EXPECT_EQ(progress.codes(), (std::vector<std::uint32_t>{103, 203, 204, 903}));
  EXPECT_TRUE(CallRegistrationEntry(Installed("server.so"), false));
  // The log is appended to, so both lines show that the true call came from the install and the
  // false call from the line above.
  EXPECT_EQ(ReadFile(registerLog), "register\nunregister\n");
}

TEST_F(FileInstallTest, ShortcutAndStartupEntriesAreDesktopFiles) {
  // One file carries all three bits, and its description becomes the name of the shortcut and of
  // both startup entries.
  Add("reader.bin", "program", kDesktopShortcut | kRunAtLogonUser | kRunAtLogonAllUsers, "蓝灯阅读器");
  ASSERT_TRUE(InstallFiles(area.path(), package, environment));
  const std::string exec = "Exec=\"" + Installed("reader.bin").string() + "\"\n";
  const auto shortcut = lanternix::platform::DesktopFolder() / "蓝灯阅读器.desktop";
  EXPECT_NE(ReadFile(shortcut).find(exec), std::string::npos);
  EXPECT_NE(ReadFile(shortcut).find("Name=蓝灯阅读器\n"), std::string::npos);
  // The user bit writes to CurrentUser and the all-users bit to LocalMachine; each hive gets a
  // registry value and a desktop entry file.
  for (Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
    EXPECT_EQ(Registry::User().ReadString(hive, kRunKey, "蓝灯阅读器"), Installed("reader.bin").string());
    EXPECT_NE(ReadFile(StartupEntryPath(hive, "蓝灯阅读器")).find(exec), std::string::npos);
  }
  // What the uninstall does with them.
  EXPECT_TRUE(RemoveDesktopShortcut("蓝灯阅读器"));
  EXPECT_TRUE(SetStartupEntry(Hive::CurrentUser, Installed("reader.bin"), "蓝灯阅读器", false));
  EXPECT_FALSE(std::filesystem::exists(shortcut));
  EXPECT_FALSE(std::filesystem::exists(StartupEntryPath(Hive::CurrentUser, "蓝灯阅读器")));
  EXPECT_FALSE(Registry::User().ReadString(Hive::CurrentUser, kRunKey, "蓝灯阅读器"));
}

TEST_F(FileInstallTest, EntryNamesThatWouldLeaveTheirFolderAreRefused) {
  for (const char* name : {"../escape", "a/b", ".."}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(CreateDesktopShortcut(name, "/bin/true", "/"));
    EXPECT_FALSE(SetStartupEntry(Hive::CurrentUser, "/bin/true", name, true));
  }
  // "../escape" joined to the Desktop folder would end up here, one level above it.
  EXPECT_FALSE(std::filesystem::exists(lanternix::platform::DesktopFolder().parent_path() / "escape.desktop"));
}

TEST_F(FileInstallTest, RunAfterInstallStartsTheProgramWithParamOrDescription) {
  struct Case {
    bool fromParam;
    const char* expected;
  } cases[] = {{true, "--param value"}, {false, "the description"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    package.files.clear();
    // Without this the wait below could succeed at once on the output of the previous case.
    std::filesystem::remove(Installed("ran.txt"));
    // The .bat ending satisfies the installer's rule for programs, while the "#!/bin/sh" line is
    // what makes the script run here.
    FileJob& file = Add("setup.bat", kRecordingProgram, kRunAfterInstall, "the description");
    file.param = "--param value";
    environment.argumentsFromParam = c.fromParam;
    ASSERT_TRUE(InstallFiles(area.path(), package, environment));
    // The install can return before the program has written its output, so the test polls for the
    // file.
    ASSERT_TRUE(testing::WaitForFile(Installed("ran.txt")));
    EXPECT_EQ(ReadFile(Installed("ran.txt")), std::string(c.expected) + "\n");
  }
}

TEST_F(FileInstallTest, FailuresStopThePackage) {
  struct Case {
    const char* what;
    std::string name;
    std::uint32_t option;
    std::uint32_t cancelAt;
    // 0xFFFFFFFF refuses the code at any step. With 203 and 2, the first file's 203 at step 0
    // passes and the second file's is refused, so a.txt is installed.
    std::uint32_t cancelAtCurrent;
    bool firstInstalled;
  } cases[] = {
      {"program without .exe or .bat", "setup.sh", kRunAfterInstall, 0, 0xFFFFFFFF, true},
      {"file name with a folder", "../evil.txt", 0, 0, 0xFFFFFFFF, true},
      {"file missing from the download area", "absent.txt", 0, 0, 0xFFFFFFFF, true},
      {"cancel at 103", "b.txt", 0, 103, 0xFFFFFFFF, false},
      {"cancel at 203 of the second file", "b.txt", 0, 203, 2, true},
      {"cancel at 204", "server.so", kRegisterServer, 204, 0xFFFFFFFF, true},
      {"cancel at 903", "b.txt", 0, 903, 0xFFFFFFFF, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    package.files.clear();
    // Starting without the folder makes the check on a.txt speak for this case only.
    std::filesystem::remove_all(app.path() / "bin");
    Add("a.txt", "A", 0);
    // Add would create the file, so the absent one is listed directly. The "../evil.txt" case is
    // added under a plain name and renamed afterwards, which keeps the test itself from writing
    // outside the area.
    if (c.name != "absent.txt") {
      Add(c.name == "../evil.txt" ? "evil.txt" : c.name, "#!/bin/sh\n", c.option);
      package.files.back().name = c.name;
    } else {
      package.files.push_back({c.name, app.path().string() + "/bin", "", "", 0});
    }
    RecordingProgress answering;
    answering.cancelAt = c.cancelAt;
    answering.cancelAtCurrent = c.cancelAtCurrent;
    environment.progress = &answering;
    EXPECT_FALSE(InstallFiles(area.path(), package, environment));
    EXPECT_EQ(std::filesystem::exists(Installed("a.txt")), c.firstInstalled);
    EXPECT_FALSE(std::filesystem::exists(app.path() / "evil.txt"));
    // The refusal at 203 comes before the file is put in place. At 903 the second file is already
    // installed, so its absence is checked only here.
    if (c.cancelAt == 203) {
      EXPECT_FALSE(std::filesystem::exists(Installed(c.name)));
    }
  }
}

TEST_F(FileInstallTest, FileInUseIsDeferredWithItsRegistrationAndProgram) {
  // The deferred registration is stored as a command line for this program, so the path must be
  // known before the install.
  SetRunnerProgramPath("/opt/yfb/yfbupdate-runner");
  WriteFile(Installed("server.so"), "old");
  WriteFile(Installed("tool.exe"), "old");
  // Both old files must be written before the first refusal: without root, it makes the whole bin
  // folder read-only.
  testing::RefusedFile refusedServer(Installed("server.so"));
  testing::RefusedFile refusedTool(Installed("tool.exe"));
  Add("server.so", "new", kRegisterServer, "server");
  FileJob& tool = Add("tool.exe", kRecordingProgram, kRunAfterInstall, "desc");
  tool.param = "-x";
  environment.argumentsFromParam = true;

  // A file in use is not a failure. The install returns true and signals the postponed work
  // through restartNeeded.
  ASSERT_TRUE(InstallFiles(area.path(), package, environment));
  EXPECT_TRUE(restartNeeded);
  EXPECT_EQ(ReadFile(Installed("server.so")), "old");
  EXPECT_FALSE(std::filesystem::exists(registerLog));
  const std::string command = "/opt/yfb/yfbupdate-runner --register " + Installed("server.so").string();
  const std::string section = std::string(kRunOnceExKey) + "\\" + kRegisterSection;
  // The value's name is the prefix plus the full command, and its data is the command alone.
  EXPECT_EQ(Registry::User().ReadString(Hive::LocalMachine, section, "YFBRestartRun:" + command), command);
  const std::string program = Installed("tool.exe").string();
  // The program goes under a different key from the registration. Its arguments come from param,
  // so "-x" is stored and not "desc".
  EXPECT_EQ(Registry::User().ReadString(Hive::LocalMachine, kRunOnceKey, "run" + program), program + " -x");
  EXPECT_FALSE(std::filesystem::exists(Installed("ran.txt")));
  EXPECT_EQ(ReadOwnPendingRenames().size(), 2u);

  // The folder is made writable before the restart work is cancelled. The registry store and the
  // runner path outlive this test, so both are put back for the tests that follow.
  refusedServer.Release();
  refusedTool.Release();
  CancelRestartWork();
  Registry::User().DeleteValue(Hive::LocalMachine, kRunOnceKey, "run" + program);
  SetRunnerProgramPath({});
}

}  // namespace
}  // namespace yfb
