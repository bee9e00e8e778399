/*
 * Checks how settings travel between an AppSettings struct and the registry store that the fixture
 * opens in the test's own folder. The round trips start from Changed() and end in ExpectSame, so a
 * field that is not saved or not loaded is noticed. Other tests put values straight into the store
 * and look at what LoadSettings makes of them. The password is checked both through the settings
 * and in the raw bytes of the store's files.
 */
#include "app/app_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "platform/protect.h"
#include "platform/registry.h"
#include "test_folder.h"

namespace lanternix::app {
namespace {

namespace fs = std::filesystem;
using platform::Hive;
using platform::Registry;
using platform::ValueType;

// The values stored as numbers, 18 of them. With the server, port and user strings and the
// password they make the 22 that a save writes.
constexpr const char* kNumberNames[] = {"TTU",           "MaxSave",    "NewsTime",   "ShowNews",  "ListColumn",
                                        "ListAsc",       "UpdateAll",  "UnReadBold", "ReadType",  "LeaveRead",
                                        "bReadTimer",    "nReadTimer", "bShowMemo",  "nShowMemo", "CssStyle",
                                        "NewViewAtBack", "ProxyType",  "ScrollRead"};

class AppSettingsTest : public lanternix::testing::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    // The store lives in the folder that the base class sets up, so the order here is fixed, and
    // TearDown runs it backwards: the store closes before the base class cleans up.
    registry_ = std::make_unique<Registry>(folder_ / "registry.sqlite");
  }
  void TearDown() override {
    registry_.reset();
    FolderTest::TearDown();
  }

  // Every field away from its default.
  static AppSettings Changed() {
    AppSettings s;
    s.TTU = 15;
    s.MaxSave = 50;
    s.NewsTime = 9;
    s.ShowNews = 0;
    s.ListColumn = 3;
    s.ListAsc = 1;
    s.UpdateAll = 0;
    s.UnReadBold = 1;
    s.ReadType = 1;
    s.LeaveRead = 1;
    s.bReadTimer = 0;
    s.nReadTimer = 7;
    s.bShowMemo = 0;
    s.nShowMemo = 20;
    s.CssStyle = 9;
    s.NewViewAtBack = 0;
    s.ProxyType = 2;
    s.ScrollRead = 1;
    s.ProxySvr = "proxy.example";
    s.ProxyPort = "8080";
    s.ProxyUsr = "\xD3\xC3\xBB\xA7";  // 用户
    s.ProxyPwd = "hunter2-secret";
    return s;
  }

  // The store's bytes on disk, log included.
  std::string StoredBytes() const {
    std::string all;
    // SQLite in write-ahead mode keeps fresh writes in the -wal file, so a search of the main file
    // alone could miss them.
    for (const char* suffix : {"", "-wal"}) {
      std::string part;
      platform::ReadWholeFile(folder_ / (std::string("registry.sqlite") + suffix), part);
      all += part;
    }
    return all;
  }

  std::unique_ptr<Registry> registry_;
};

// One check per field, so that a failure names the field. A new setting needs a line here and in
// Changed(), or the round trips pass without it.
void ExpectSame(const AppSettings& a, const AppSettings& b) {
  EXPECT_EQ(a.TTU, b.TTU);
  EXPECT_EQ(a.MaxSave, b.MaxSave);
  EXPECT_EQ(a.NewsTime, b.NewsTime);
  EXPECT_EQ(a.ShowNews, b.ShowNews);
  EXPECT_EQ(a.ListColumn, b.ListColumn);
  EXPECT_EQ(a.ListAsc, b.ListAsc);
  EXPECT_EQ(a.UpdateAll, b.UpdateAll);
  EXPECT_EQ(a.UnReadBold, b.UnReadBold);
  EXPECT_EQ(a.ReadType, b.ReadType);
  EXPECT_EQ(a.LeaveRead, b.LeaveRead);
  EXPECT_EQ(a.bReadTimer, b.bReadTimer);
  EXPECT_EQ(a.nReadTimer, b.nReadTimer);
  EXPECT_EQ(a.bShowMemo, b.bShowMemo);
  EXPECT_EQ(a.nShowMemo, b.nShowMemo);
  EXPECT_EQ(a.CssStyle, b.CssStyle);
  EXPECT_EQ(a.NewViewAtBack, b.NewViewAtBack);
  EXPECT_EQ(a.ProxyType, b.ProxyType);
  EXPECT_EQ(a.ScrollRead, b.ScrollRead);
  EXPECT_EQ(a.ProxySvr, b.ProxySvr);
  EXPECT_EQ(a.ProxyPort, b.ProxyPort);
  EXPECT_EQ(a.ProxyUsr, b.ProxyUsr);
  EXPECT_EQ(a.ProxyPwd, b.ProxyPwd);
}

TEST_F(AppSettingsTest, TheFirstLoadGivesEveryDefaultAndCreatesTheSection) {
  // Starts from changed values, so a field that the load leaves alone is noticed.
  AppSettings loaded = Changed();
  LoadSettings(loaded, *registry_);
  AppSettings expected;
  // With nothing stored the load sets column 2 and order 0 by itself; ResetSettings, by contrast,
  // keeps whatever these two hold.
  expected.ListColumn = 2;
  expected.ListAsc = 0;
  ExpectSame(loaded, expected);
  EXPECT_TRUE(registry_->KeyExists(Hive::CurrentUser, "Software\\Tolu\\Lanternix\\Config"));
  EXPECT_TRUE(registry_->ValueNames(Hive::CurrentUser, kConfigSection).empty()) << "loading writes no value";
}

TEST_F(AppSettingsTest, ASaveWritesAllTwentyTwoValuesWithTheirTypes) {
  const AppSettings saved = Changed();
  SaveSettings(saved, *registry_);
  EXPECT_EQ(registry_->ValueNames(Hive::CurrentUser, kConfigSection).size(), 22u);
  for (const char* name : kNumberNames) {
    SCOPED_TRACE(name);
    const auto value = registry_->ReadValue(Hive::CurrentUser, kConfigSection, name);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, ValueType::Number);
  }
  EXPECT_EQ(registry_->ReadNumber(Hive::CurrentUser, kConfigSection, "nShowMemo"), 20);
  EXPECT_EQ(registry_->ReadString(Hive::CurrentUser, kConfigSection, "ProxySvr"), "proxy.example");
  EXPECT_EQ(registry_->ReadString(Hive::CurrentUser, kConfigSection, "ProxyPort"), "8080");
  EXPECT_EQ(registry_->ReadString(Hive::CurrentUser, kConfigSection, "ProxyUsr"), saved.ProxyUsr);
  // The password is the one text setting stored as binary, because it is protected before it is
  // written.
  const auto password = registry_->ReadBinary(Hive::CurrentUser, kConfigSection, "ProxyPwd");
  ASSERT_TRUE(password);
  EXPECT_EQ(StoredBytes().find(saved.ProxyPwd), std::string::npos) << "the password is never readable";

  AppSettings loaded;
  LoadSettings(loaded, *registry_);
  ExpectSame(loaded, saved);
}

TEST_F(AppSettingsTest, ResetKeepsTheSortColumnAndOrderAndLoadRestoresThem) {
  AppSettings settings = Changed();
  SaveSettings(settings, *registry_);
  ResetSettings(settings);
  AppSettings expected;
  expected.ListColumn = 3;
  expected.ListAsc = 1;
  ExpectSame(settings, expected);

  // The reset touched only the struct: the store still holds the saved values, and loading brings
  // them all back.
  LoadSettings(settings, *registry_);
  ExpectSame(settings, Changed());
}

TEST_F(AppSettingsTest, APlainTextPasswordIsUsedAndStoredProtectedAtTheNextSave) {
  // Text where a save writes binary: the load accepts both forms, and the save below replaces the
  // text with protected bytes under the same name.
  registry_->WriteString(Hive::CurrentUser, kConfigSection, "ProxyPwd", "old-plain-pass");
  AppSettings settings;
  LoadSettings(settings, *registry_);
  EXPECT_EQ(settings.ProxyPwd, "old-plain-pass");

  SaveSettings(settings, *registry_);
  const auto stored = registry_->ReadBinary(Hive::CurrentUser, kConfigSection, "ProxyPwd");
  ASSERT_TRUE(stored);
  EXPECT_EQ(platform::DataProtector::User().Unprotect(*stored), "old-plain-pass");
  AppSettings again;
  LoadSettings(again, *registry_);
  EXPECT_EQ(again.ProxyPwd, "old-plain-pass");

  // The plain text of the earlier run is gone from the files, not just unlinked.
  registry_.reset();
  EXPECT_EQ(StoredBytes().find("old-plain-pass"), std::string::npos);
}

TEST_F(AppSettingsTest, UnreadableValuesGiveTheirDefaults) {
  // Another user's protected password, and values of the wrong type.
  const platform::DataProtector other(folder_ / "other.key");
  // Protected with another key, so the user's own protector cannot open it and the password comes
  // out empty.
  registry_->WriteBinary(Hive::CurrentUser, kConfigSection, "ProxyPwd", other.Protect("theirs"));
  // A string is not converted to a number: TTU becomes its default of 60, neither 30 nor the 15
  // from Changed().
  registry_->WriteString(Hive::CurrentUser, kConfigSection, "TTU", "30");
  registry_->WriteBinary(Hive::CurrentUser, kConfigSection, "ProxySvr", {1, 2, 3});
  registry_->WriteNumber(Hive::CurrentUser, kConfigSection, "MaxSave", 100000);  // used as it is
  AppSettings settings = Changed();
  LoadSettings(settings, *registry_);
  EXPECT_EQ(settings.ProxyPwd, "");
  EXPECT_EQ(settings.TTU, 60);
  EXPECT_EQ(settings.ProxySvr, "");
  EXPECT_EQ(settings.MaxSave, 100000);
}

}  // namespace
}  // namespace lanternix::app
