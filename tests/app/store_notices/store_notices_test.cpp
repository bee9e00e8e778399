/*
 * Opens registry stores in different states of health and checks what TellStoreTroubles reports
 * about each. A store is opened and written to first, and then asked twice, so the test covers
 * both the wording of the notice and that it is not repeated.
 */
#include "app/store_notices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shell_test_support.h"
#include "test_folder.h"

namespace lanternix::app::testing {
namespace {

namespace fs = std::filesystem;
using platform::Registry;

class StoreNoticesTest : public lanternix::testing::FolderTest {};

// A store that was damaged, or cannot be used at all, is told once in a "提示"
// box; a sound store tells nothing.
TEST_F(StoreNoticesTest, TroubleWithTheStoreIsToldOnceInANoticeBox) {
  WriteFile(folder_ / "damaged" / "registry.sqlite", "this is not a database file at all\n");
  WriteFile(folder_ / "unusable", "a file where the store's folder should be");
  // Creates the folder but no registry.sqlite, so a store that is only just being created has to
  // count as sound.
  WriteFile(folder_ / "sound" / "keep", "");
  const struct {
    const char* name;
    fs::path store;
    const char* told;  // nullptr: nothing is told
  } cases[] = {
      {"damaged", folder_ / "damaged" / "registry.sqlite", "已损坏"},
      {"unusable", folder_ / "unusable" / "registry.sqlite", "无法写入"},
      {"sound", folder_ / "sound" / "registry.sqlite", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Registry store(c.store);
    // Uses the store once before asking, so trouble that only a write brings out can be noticed
    // too.
    store.WriteNumber(platform::Hive::CurrentUser, "Software\\Tolu\\Lanternix\\Config", "TTU", 30);
    RecordedMessages messages;
    TellStoreTroubles(store, messages);
    // The second call must add nothing, which the size of 1 below confirms.
    TellStoreTroubles(store, messages);
    if (!c.told) {
      EXPECT_TRUE(messages.shown.empty());
      continue;
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(Utf8(messages.shown[0].title), "提示");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
    EXPECT_NE(messages.Texts()[0].find(c.told), std::string::npos) << messages.Texts()[0];
  }
}

}  // namespace
}  // namespace lanternix::app::testing
