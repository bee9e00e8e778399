// The file mover and the restart work it records in the real registry store.
#include "updater/lib/install/replace_file.h"

#include <gtest/gtest.h>

#include "install_test_support.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "updater/lib/install/restart_entries.h"

namespace yfb {
namespace {

using lanternix::platform::Hive;
using lanternix::platform::Registry;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Gives each test a source and a destination in separate folders and a clean slate of restart
// work.
class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both rename lists live in the registry store, outside the temporary folder, so entries left
    // by an earlier test would break the checks for empty or exact lists.
    WritePendingRenames({});
    WriteOwnPendingRenames({});
    // Removed beforehand, so finding the entry later proves that the deferred replacement created
    // it.
    std::filesystem::remove(lanternix::platform::AutostartFolder() / kRunnerDesktopFile);
    std::filesystem::create_directories(source.parent_path());
    // The destination's folder has to exist, because a missing one makes the move fail instead of
    // creating it.
    std::filesystem::create_directories(destination.parent_path());
  }
  TempFolder folder;
  std::filesystem::path source = folder.path() / "area" / "new.bin";
  std::filesystem::path destination = folder.path() / "app" / "old.bin";
};

TEST_F(ReplaceFileTest, MovesReplacesKeepsAndDeletes) {
  // withDestination false passes a null destination, which asks for the source to be deleted. When
  // replace is false and the destination exists, the call still reports done and removes the
  // source, so the source is gone after each successful case.
  struct Case {
    const char* what;
    bool sourceExists, destinationExists, withDestination, replace;
    int result;
    bool sourceAfter;
    const char* destinationAfter;  // null: absent
  } cases[] = {
      {"move to a new place", true, false, true, true, kReplaceDone, false, "new"},
      {"replace an existing file", true, true, true, true, kReplaceDone, false, "new"},
      {"keep the existing file, drop the source", true, true, true, false, kReplaceDone, false, "old"},
      {"no replace, nothing there yet", true, false, true, false, kReplaceDone, false, "new"},
      {"missing source leaves the destination", false, true, true, true, kReplaceFailed, false, "old"},
      {"delete a file", true, false, false, false, kReplaceDone, false, nullptr},
      {"delete a missing file", false, false, false, false, kReplaceFailed, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(source);
    std::filesystem::remove(destination);
    if (c.sourceExists) WriteFile(source, "new");
    if (c.destinationExists) WriteFile(destination, "old");
    EXPECT_EQ(ReplaceAFile(source, c.withDestination ? &destination : nullptr, c.replace), c.result);
    EXPECT_EQ(std::filesystem::exists(source), c.sourceAfter);
    if (c.destinationAfter) {
      EXPECT_EQ(ReadFile(destination), c.destinationAfter);
    } else {
      EXPECT_FALSE(std::filesystem::exists(destination));
    }
  }
  // Covers the failing cases too: a missing source is an error to report, not work to retry at
  // restart.
  EXPECT_TRUE(ReadPendingRenames().empty());
}

TEST_F(ReplaceFileTest, MissingDestinationFolderFailsWithoutDeferring) {
  WriteFile(source, "new");
  const auto nowhere = folder.path() / "absent" / "x.bin";
  // A missing folder is a plain failure, unlike a refused replacement: the source stays where it
  // was and nothing is recorded for the restart.
  EXPECT_EQ(ReplaceAFile(source, &nowhere, true), kReplaceFailed);
  EXPECT_EQ(ReadFile(source), "new");
  EXPECT_TRUE(ReadPendingRenames().empty());
}

TEST_F(ReplaceFileTest, RefusedReplacementIsDeferredAndRecorded) {
  WriteFile(source, "new");
  WriteFile(destination, "old");
  testing::RefusedFile refused(destination);
  // If the file could be replaced after all, the call would finish at once and nothing below would
  // be tested.
  ASSERT_TRUE(refused.active());
  // Another program's pending rename stays untouched by ours.
  WritePendingRenames({{"/other/a", "!/other/b"}});

  EXPECT_EQ(ReplaceAFile(source, &destination, true), kReplaceDeferred);
  EXPECT_EQ(ReadFile(destination), "old");
  EXPECT_EQ(ReadFile(source), "new");
  // A pending rename is a pair of source and target. The leading "!" marks a target that may be
  // replaced, and an empty target, as in the deletion below, means delete the source.
  const PendingRename ours{source.string(), "!" + destination.string()};
  // Our entry is appended to the shared list after the other program's. The second list holds only
  // our own entries, which makes it possible to take them out again without touching foreign ones.
  EXPECT_EQ(ReadPendingRenames(), (std::vector<PendingRename>{{"/other/a", "!/other/b"}, ours}));
  EXPECT_EQ(ReadOwnPendingRenames(), std::vector<PendingRename>{ours});
  EXPECT_TRUE(std::filesystem::exists(lanternix::platform::AutostartFolder() / kRunnerDesktopFile));

  // Deleting the refused file is deferred in the same way, and its entry goes to the end of the
  // list, keeping the order of the calls.
  EXPECT_EQ(ReplaceAFile(destination, nullptr, false), kReplaceDeferred);
  EXPECT_EQ(ReadPendingRenames().back(), (PendingRename{destination.string(), ""}));

  // Takes out both of our entries and empties our own list, while the foreign rename remains.
  ASSERT_TRUE(RemoveOwnPendingRenames());
  EXPECT_EQ(ReadPendingRenames(), (std::vector<PendingRename>{{"/other/a", "!/other/b"}}));
  EXPECT_TRUE(ReadOwnPendingRenames().empty());
}

TEST(RestartWork, CancelRemovesOnlyTheLibrarysSections) {
  auto& registry = Registry::User();
  // A neighbour under the same RunOnceEx key, so a cancel that deleted the whole key would be
  // caught.
  const std::string other = std::string(kRunOnceExKey) + "\\OtherProgram";
  ASSERT_TRUE(registry.WriteString(Hive::LocalMachine, other, "step", "other.exe"));
  ASSERT_TRUE(registry.WriteString(Hive::LocalMachine, std::string(kRunOnceExKey) + "\\" + kBatchSection, "x", "y"));
  ASSERT_TRUE(AddRestartCommand(kRegisterSection, "register one"));
  ASSERT_TRUE(AddRestartCommand(kProgramSection, "run one"));
  ASSERT_TRUE(AddRunOnceProgram("/opt/setup.exe", "/opt/setup.exe -q"));
  // The value's name is "YFBRestartRun:" followed by the command. Reading it back first proves
  // that the section existed, so its absence after the cancel means something.
  EXPECT_EQ(registry.ReadString(Hive::LocalMachine, std::string(kRunOnceExKey) + "\\" + kRegisterSection,
                                "YFBRestartRun:register one"),
            "register one");

  EXPECT_TRUE(CancelRestartWork());
  for (const char* section : {kBatchSection, kRegisterSection, kProgramSection}) {
    SCOPED_TRACE(section);
    EXPECT_FALSE(registry.KeyExists(Hive::LocalMachine, std::string(kRunOnceExKey) + "\\" + section));
  }
  EXPECT_EQ(registry.ReadString(Hive::LocalMachine, other, "step"), "other.exe");
  // Programs recorded under RunOnce are not the cancel's business.
  EXPECT_EQ(registry.ReadString(Hive::LocalMachine, kRunOnceKey, "run/opt/setup.exe"), "/opt/setup.exe -q");
  // Deleted by hand because the cancel leaves it and the registry store outlives this test.
  registry.DeleteValue(Hive::LocalMachine, kRunOnceKey, "run/opt/setup.exe");
}

TEST(RestartWork, RunnerEntryStartsTheRunner) {
  const auto entry = lanternix::platform::AutostartFolder() / kRunnerDesktopFile;
  std::filesystem::remove(entry);
  // The space in the path is the point: the Exec line must put the program in double quotes, or it
  // would be split into two words.
  SetRunnerProgramPath("/opt/my app/yfbupdate-runner");
  ASSERT_TRUE(EnsureRunnerAutostart());
  EXPECT_NE(ReadFile(entry).find("\nExec=\"/opt/my app/yfbupdate-runner\"\n"), std::string::npos);
  // The path is set through a free function and would otherwise stay in force for later tests in
  // this process.
  SetRunnerProgramPath({});
  std::filesystem::remove(entry);
}

}  // namespace
}  // namespace yfb
