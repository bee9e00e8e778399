// yfbupdate-runner carrying out what the library deferred, as a real process
// against the same registry store.
#include <gtest/gtest.h>

#include <cstdlib>

#include "install_test_support.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "updater/lib/install/register_server.h"
#include "updater/lib/install/replace_file.h"
#include "updater/lib/install/restart_entries.h"
#include "updater/lib/install/run_program.h"

namespace yfb {
namespace {

using lanternix::platform::Hive;
using lanternix::platform::Registry;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

const std::string kRunner = LANTERNIX_BIN_DIR "/yfbupdate-runner";

// Runs the built runner against work deferred in the same registry store. area holds the new files
// and app the installed ones.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before anything is deferred, so the restart work refers to the runner built with these
    // tests.
    SetRunnerProgramPath(kRunner);
    // The runner inherits the environment, so the test module loaded there writes its log into
    // this test's folder.
    setenv("YFB_TEST_REGISTER_LOG", (app.path() / "register.log").c_str(), 1);
    WritePendingRenames({});
    WriteOwnPendingRenames({});
  }
  void TearDown() override { SetRunnerProgramPath({}); }
  // Waits for the runner and gives its exit code, so its work on files and registry can be checked
  // straight afterwards.
  int RunRunner() { return SpawnProgram({kRunner}, true); }
  std::filesystem::path AutostartEntry() const { return lanternix::platform::AutostartFolder() / kRunnerDesktopFile; }

  TempFolder area;
  TempFolder app;
};

TEST_F(RunnerTest, CarriesOutRenamesRegistrationsAndProgramsThenClearsThem) {
  const auto destination = app.path() / "reader.bin";
  const auto gone = app.path() / "obsolete.bin";
  WriteFile(destination, "old");
  WriteFile(gone, "obsolete");
  WriteFile(area.path() / "reader.bin", "new");
  {
    // The refusals must last through both ReplaceAFile calls, or the work would be done at once,
    // and must end with this block, or the runner would be refused as well.
    testing::RefusedFile refused(destination);
    testing::RefusedFile refusedGone(gone);
    const auto source = area.path() / "reader.bin";
    ASSERT_EQ(ReplaceAFile(source, &destination, true), kReplaceDeferred);
    ASSERT_EQ(ReplaceAFile(gone, nullptr, false), kReplaceDeferred);
  }
  std::filesystem::copy_file(YFB_TEST_SERVER_MODULE, app.path() / "server.so");
  ASSERT_TRUE(RegisterServer(app.path() / "server.so", true, true));
  // The script writes its arguments to ran.txt beside itself, so the result does not depend on the
  // folder the runner starts it in.
  WriteFile(app.path() / "setup.exe", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/ran.txt\"\n");
  std::filesystem::permissions(app.path() / "setup.exe", std::filesystem::perms::owner_all);
  ASSERT_TRUE(RunProgram((app.path() / "setup.exe").string(), "after restart", true));
  ASSERT_TRUE(std::filesystem::exists(AutostartEntry()));

  EXPECT_EQ(RunRunner(), 0);
  EXPECT_EQ(ReadFile(destination), "new");
  EXPECT_FALSE(std::filesystem::exists(area.path() / "reader.bin"));
  EXPECT_FALSE(std::filesystem::exists(gone));
  // Exactly one line: registering at the call and again in the runner would leave two.
  EXPECT_EQ(ReadFile(app.path() / "register.log"), "register\n");
  // The program is a process of its own and may still be writing when the runner has exited, hence
  // the wait.
  ASSERT_TRUE(testing::WaitForFile(app.path() / "ran.txt"));
  EXPECT_EQ(ReadFile(app.path() / "ran.txt"), "after restart\n");

  EXPECT_TRUE(ReadPendingRenames().empty());
  EXPECT_TRUE(ReadOwnPendingRenames().empty());
  auto& registry = Registry::User();
  EXPECT_FALSE(registry.KeyExists(Hive::LocalMachine, std::string(kRunOnceExKey) + "\\" + kRegisterSection));
  EXPECT_FALSE(registry.ReadString(Hive::LocalMachine, kRunOnceKey, "run" + (app.path() / "setup.exe").string()));
  // With no work left, the runner also removes its autostart entry, so it is not started at the
  // next log-in.
  EXPECT_FALSE(std::filesystem::exists(AutostartEntry()));
}

TEST_F(RunnerTest, RenameStillRefusedStaysForTheNextLogIn) {
  const auto destination = app.path() / "busy.bin";
  WriteFile(destination, "old");
  WriteFile(area.path() / "busy.bin", "new");
  // Stays in force through the first run, unlike the block in the test above.
  testing::RefusedFile refused(destination);
  const auto source = area.path() / "busy.bin";
  ASSERT_EQ(ReplaceAFile(source, &destination, true), kReplaceDeferred);

  // Exit code 1 reports unfinished work. The rename stays in both lists and the autostart entry is
  // kept, which together allow another attempt.
  EXPECT_EQ(RunRunner(), 1);
  EXPECT_EQ(ReadPendingRenames().size(), 1u);
  EXPECT_EQ(ReadOwnPendingRenames().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(AutostartEntry()));

  refused.Release();
  // The same recorded entry now succeeds without a new ReplaceAFile call.
  EXPECT_EQ(RunRunner(), 0);
  EXPECT_EQ(ReadFile(destination), "new");
  EXPECT_TRUE(ReadPendingRenames().empty());
}

}  // namespace
}  // namespace yfb
