/*
 * Drives ImportOldChannelList through its outcomes: no old installation, declined, imported and
 * failed. A registry marker names a component file of the old program, the channel list is looked
 * for as config.xml in that file's folder, and an accepted import puts it over config.xml in the
 * program folder. Each test arranges marker and files, then compares the result, the recorded
 * message boxes and the own list left on disk.
 */
#include "app/old_list_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/old_installation.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "shell_test_support.h"

namespace lanternix::app {
namespace {

using platform::Hive;
using platform::Registry;
using testing::ReadFile;
using testing::WriteFile;

// These are UTF-8, while the requests carry code-page text; they match only after
// RecordedMessages::Texts() has converted it.
const char* const kQuestion = "本机已经装有旧版拓鲁羽帆宝阅读器，您想要使用原频道列表内容吗？";
const char* const kSucceeded = "已经成功导入，欢迎使用新版羽帆宝阅读器！";
const char* const kFailed = "对不起，导入失败。";

class OldListImportTest : public ::testing::Test {
 protected:
  // Registry::User() hands out one shared store, so a marker from an earlier test would otherwise
  // still be there.
  void SetUp() override { registry_.DeleteKey(Hive::ClassesRoot, "CLSID"); }

  // Sits beside the program folder, not in it: lanternix-program-Ab12Cd gets
  // lanternix-program-Ab12Cd-old. The destructor of program_ therefore does not reach it, and
  // TearDown has to remove it.
  std::filesystem::path OldFolder() const {
    return program_.path().parent_path() / (program_.path().filename().string() + "-old");
  }
  void TearDown() override { std::filesystem::remove_all(OldFolder()); }

  // Expects the path of a component file, not of its folder, and stores it in the key's default
  // value as code-page bytes.
  void MarkOldInstallation(const std::filesystem::path& component) {
    registry_.WriteString(Hive::ClassesRoot, kOldInstallationKey, "", platform::Utf8ToCodePage(component.string()));
  }
  std::filesystem::path OwnList() const { return program_.path() / "config.xml"; }

  Registry& registry_ = Registry::User();
  testing::ProgramFolder program_;
  testing::RecordedMessages messages_;
};

TEST_F(OldListImportTest, WithoutAnOldInstallationNothingIsAsked) {
  EXPECT_EQ(ImportOldChannelList(registry_, messages_), OldListImport::NoOldInstallation);
  EXPECT_TRUE(messages_.shown.empty());
  // Reading the marker leaves its key with an empty default value.
  EXPECT_EQ(registry_.ReadString(Hive::ClassesRoot, kOldInstallationKey, ""), "");

  MarkOldInstallation(OldFolder() / "ToluRss.dll");  // marked, but no channel list there
  EXPECT_EQ(ImportOldChannelList(registry_, messages_), OldListImport::NoOldInstallation);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(OldListImportTest, AnswersDecideWhetherTheOldListReplacesTheOwnOne) {
  struct Case {
    const char* name;
    MessageAnswer answer;
    bool ownListReadOnly;
    OldListImport result;
    std::vector<std::string> texts;
    const char* ownListAfter;
  };
  const Case cases[] = {
      {"declined", MessageAnswer::No, false, OldListImport::Declined, {kQuestion}, "<own/>"},
      {"accepted", MessageAnswer::Yes, false, OldListImport::Imported, {kQuestion, kSucceeded}, "<old/>"},
      {"accepted over a read-only list",
       MessageAnswer::Yes,
       true,
       OldListImport::Imported,
       {kQuestion, kSucceeded},
       "<old/>"},
  };
  // Each round rebuilds both lists and the marker, because an accepted import has replaced the own
  // list in the round before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(OldFolder() / "config.xml", "<old/>");
    MarkOldInstallation(OldFolder() / "ToluRss.dll");
    // Unlinking needs write permission on the folder, not on the file, so this works on a
    // read-only list as well and gives the next write a file with ordinary permissions.
    std::filesystem::remove(OwnList());
    WriteFile(OwnList(), "<own/>");
    if (c.ownListReadOnly) chmod(OwnList().c_str(), 0444);
    // The reset must come before the answer is set, as it also puts the answer back to its
    // default, Yes.
    messages_ = {};
    messages_.answer = c.answer;

    EXPECT_EQ(ImportOldChannelList(registry_, messages_), c.result);
    EXPECT_EQ(messages_.Texts(), c.texts);
    // Stops the test here if no box was shown, since the next lines index the first one.
    ASSERT_FALSE(messages_.shown.empty());
    EXPECT_EQ(testing::Utf8(messages_.shown[0].title), "提示");
    EXPECT_EQ(messages_.shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(messages_.shown[0].buttons, MessageButtons::YesNo);
    // Declining shows the question alone; the second box exists only when an import was tried.
    if (messages_.shown.size() > 1) {
      EXPECT_EQ(messages_.shown[1].icon, MessageIcon::None);
      EXPECT_EQ(messages_.shown[1].buttons, MessageButtons::Ok);
    }
    EXPECT_EQ(ReadFile(OwnList()), c.ownListAfter);
  }
}

TEST_F(OldListImportTest, AFailedCopyIsReportedAsFailure) {
  WriteFile(OldFolder() / "config.xml", "<old/>");
  MarkOldInstallation(OldFolder() / "ToluRss.dll");
  // The folder is not empty, so neither overwriting the path nor a plain remove of it can succeed.
  // The last check makes sure the failed import did not clear it away.
  std::filesystem::create_directories(OwnList() / "in-the-way");  // a folder where the list goes
  EXPECT_EQ(ImportOldChannelList(registry_, messages_), OldListImport::Failed);
  EXPECT_EQ(messages_.Texts(), (std::vector<std::string>{kQuestion, kFailed}));
  EXPECT_TRUE(std::filesystem::is_directory(OwnList() / "in-the-way"));
}

}  // namespace
}  // namespace lanternix::app
