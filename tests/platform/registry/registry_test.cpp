/*
 * Exercises Registry as a store of typed values under backslash-separated keys, kept in one
 * database file and split into hives. Tests on a store of their own build a Registry on a path
 * inside folder_, write through it and read back, sometimes through a second Registry on the same
 * file to show that the values came from disk. Reads report a missing value or a wrong type as an
 * empty optional, while writes and deletes report success as a bool. The later tests damage or
 * block the file and check that the store goes on working and leaves a notice that can be taken
 * once.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.h"
#include "test_folder.h"

namespace lanternix::platform {
namespace {

namespace fs = std::filesystem;

constexpr Hive kUser = Hive::CurrentUser;

class RegistryTest : public testing::FolderTest {
 protected:
  fs::path file() const { return folder_ / "registry.sqlite"; }
};

// Number, Text and Bytes each set the type together with the one field that belongs to it; the
// remaining fields keep their defaults.
RegistryValue Number(std::int32_t n) {
  RegistryValue value;
  value.type = ValueType::Number;
  value.number = n;
  return value;
}
RegistryValue Text(std::string text) {
  RegistryValue value;
  value.type = ValueType::String;
  value.text = std::move(text);
  return value;
}
RegistryValue Bytes(std::vector<std::uint8_t> bytes) {
  RegistryValue value;
  value.type = ValueType::Binary;
  value.bytes = std::move(bytes);
  return value;
}

TEST_F(RegistryTest, EveryTypeRoundTripsAndSurvivesReopening) {
  struct Case {
    const char* name;
    RegistryValue value;
  };
  // Border values of each type. The CodePage text is not valid UTF-8 and carries a quote and an
  // SQL statement, so it comes back whole only if it is stored as data. The zeros in the last case
  // must not end the value early.
  const Case cases[] = {
      {"Zero", Number(0)},           {"Negative", Number(-1)},
      {"Smallest", Number(INT_MIN)}, {"Largest", Number(INT_MAX)},
      {"Empty", Text("")},           {"CodePage", Text("\xCD\xD8\xC2\xB3 http://x/?a=1'; DROP TABLE keys;--")},
      {"NoBytes", Bytes({})},        {"WithZeros", Bytes({0, 1, 0, 255, 0})},
  };
  const char* key = "Software\\Tolu\\Lanternix\\Config";
  {
    // The inner scope closes this registry before the next one opens, so the reads below are
    // answered from the file and not from anything the writer still held.
    Registry registry(file());
    for (const Case& c : cases) ASSERT_TRUE(registry.WriteValue(kUser, key, c.name, c.value)) << c.name;
  }
  Registry registry(file());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = registry.ReadValue(kUser, key, c.name);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type, c.value.type);
    switch (c.value.type) {
      case ValueType::Number:
        EXPECT_EQ(registry.ReadNumber(kUser, key, c.name), c.value.number);
        // A read of the wrong type finds nothing rather than converting, so callers can tell a
        // number from its text.
        EXPECT_FALSE(registry.ReadString(kUser, key, c.name)) << "a typed read of another type";
        break;
      case ValueType::String:
        EXPECT_EQ(registry.ReadString(kUser, key, c.name), c.value.text);
        EXPECT_FALSE(registry.ReadBinary(kUser, key, c.name));
        break;
      case ValueType::Binary:
        EXPECT_EQ(registry.ReadBinary(kUser, key, c.name), c.value.bytes);
        EXPECT_FALSE(registry.ReadNumber(kUser, key, c.name));
        break;
    }
  }
  // Writing again replaces value and type.
  ASSERT_TRUE(registry.WriteString(kUser, key, "Zero", "now text"));
  EXPECT_EQ(registry.ReadString(kUser, key, "Zero"), "now text");
  EXPECT_FALSE(registry.ReadNumber(kUser, key, "Zero"));
  EXPECT_TRUE(registry.KeyExists(kUser, "Software\\Tolu")) << "writes create the parents";
}

TEST_F(RegistryTest, NamesCompareCaseInsensitivelyAndKeepTheirFirstSpelling) {
  Registry registry(file());
  ASSERT_TRUE(registry.WriteNumber(kUser, "Software\\Tolu\\Lanternix\\Config", "ProxyType", 2));
  EXPECT_EQ(registry.ReadNumber(kUser, "SOFTWARE\\tolu\\LANTERNIX\\config", "proxytype"), 2);
  EXPECT_EQ(registry.ReadNumber(kUser, "\\Software\\\\Tolu\\Lanternix\\Config\\", "PROXYTYPE"), 2)
      << "outer and doubled backslashes are ignored";
  // A third spelling of key and value overwrites the number 2 with 1. The lists below still hold
  // one entry each, in the spelling of the first write.
  ASSERT_TRUE(registry.WriteNumber(kUser, "software\\TOLU\\lanternix\\CONFIG", "PROXYTYPE", 1));
  EXPECT_EQ(registry.ValueNames(kUser, "Software\\Tolu\\Lanternix\\Config"), std::vector<std::string>{"ProxyType"});
  EXPECT_EQ(registry.SubKeys(kUser, "software\\tolu"), std::vector<std::string>{"Lanternix"});
  EXPECT_EQ(registry.ReadNumber(kUser, "Software\\Tolu\\Lanternix\\Config", "ProxyType"), 1);

  // The second byte of a code-page character is not a letter: 0x81 0x41 and
  // 0x81 0x61 are two different characters and two different keys.
  ASSERT_TRUE(registry.WriteNumber(kUser, "Software\\\x81\x41", "v", 1));
  // If 0x61 were folded to 0x41, this write would land on the first key and the first read below
  // would give 2 instead of 1.
  ASSERT_TRUE(registry.WriteNumber(kUser, "Software\\\x81\x61", "v", 2));
  EXPECT_EQ(registry.ReadNumber(kUser, "Software\\\x81\x41", "v"), 1);
  EXPECT_EQ(registry.ReadNumber(kUser, "Software\\\x81\x61", "v"), 2);
}

TEST_F(RegistryTest, HivesAreSeparate) {
  Registry registry(file());
  ASSERT_TRUE(registry.WriteString(Hive::ClassesRoot, "rssfeed", "URL Protocol", ""));
  EXPECT_TRUE(registry.KeyExists(Hive::ClassesRoot, "RSSFEED"));
  EXPECT_FALSE(registry.KeyExists(kUser, "rssfeed"));
  EXPECT_FALSE(registry.KeyExists(Hive::LocalMachine, "rssfeed"));
  EXPECT_FALSE(registry.ReadString(kUser, "rssfeed", "URL Protocol"));
}

TEST_F(RegistryTest, DeletingAKeyRemovesItsWholeSubtreeAndNothingElse) {
  Registry registry(file());
  const char* root = "Software\\Tolu\\Lanternix";
  ASSERT_TRUE(registry.WriteNumber(kUser, "Software\\Tolu\\Lanternix\\Config", "TTU", 60));
  // Creates Frame and Deep on the way to Deeper. SubKeys lists direct children, so only Frame
  // shows up beside Config below.
  ASSERT_TRUE(registry.WriteNumber(kUser, "Software\\Tolu\\Lanternix\\Frame\\Deep\\Deeper", "x", 1));
  ASSERT_TRUE(registry.WriteNumber(kUser, "Software\\Tolu\\Lanternix", "NewDayRSS", 1));
  // This name and Lanternix2 begin with the deleted key's name without lying under it. A delete
  // matching by bare prefix, without the separating backslash, would take them too.
  ASSERT_TRUE(registry.WriteNumber(kUser, "Software\\Tolu\\LanternixOld", "kept", 1));
  ASSERT_TRUE(registry.WriteNumber(kUser, "Software\\Tolu\\Lanternix2\\Sub", "kept", 1));
  ASSERT_TRUE(registry.WriteNumber(Hive::LocalMachine, root, "kept", 1));
  EXPECT_EQ(registry.SubKeys(kUser, root), (std::vector<std::string>{"Config", "Frame"}));

  ASSERT_TRUE(registry.DeleteKey(kUser, "SOFTWARE\\TOLU\\LANTERNIX"));
  for (const char* gone : {"Software\\Tolu\\Lanternix", "Software\\Tolu\\Lanternix\\Config",
                           "Software\\Tolu\\Lanternix\\Frame\\Deep\\Deeper"}) {
    SCOPED_TRACE(gone);
    EXPECT_FALSE(registry.KeyExists(kUser, gone));
  }
  EXPECT_FALSE(registry.ReadNumber(kUser, "Software\\Tolu\\Lanternix\\Config", "TTU"));
  EXPECT_EQ(registry.ReadNumber(kUser, "Software\\Tolu\\LanternixOld", "kept"), 1);
  EXPECT_EQ(registry.ReadNumber(kUser, "Software\\Tolu\\Lanternix2\\Sub", "kept"), 1);
  EXPECT_EQ(registry.ReadNumber(Hive::LocalMachine, root, "kept"), 1);
  // Lanternix2 was written after LanternixOld yet comes first, so the list follows the names and
  // not the order of creation.
  EXPECT_EQ(registry.SubKeys(kUser, "Software\\Tolu"), (std::vector<std::string>{"Lanternix2", "LanternixOld"}));

  // A recreated key starts empty.
  ASSERT_TRUE(registry.CreateKey(kUser, "Software\\Tolu\\Lanternix\\Config"));
  EXPECT_TRUE(registry.ValueNames(kUser, "Software\\Tolu\\Lanternix\\Config").empty());

  EXPECT_FALSE(registry.DeleteKey(kUser, "Software\\Missing"));
  EXPECT_FALSE(registry.DeleteKey(kUser, "")) << "a hive cannot be deleted";
  EXPECT_TRUE(registry.KeyExists(kUser, "Software\\Tolu\\LanternixOld"));
}

TEST_F(RegistryTest, DeletingAValueAndReadingMissingThings) {
  Registry registry(file());
  const char* key = "Software\\Tolu\\Lanternix";
  ASSERT_TRUE(registry.WriteString(kUser, key, "WebSite", "http://127.0.0.1/"));
  ASSERT_TRUE(registry.WriteString(kUser, key, "Identity", "x"));
  EXPECT_TRUE(registry.DeleteValue(kUser, key, "WEBSITE"));
  EXPECT_FALSE(registry.DeleteValue(kUser, key, "WebSite")) << "already gone";
  EXPECT_FALSE(registry.DeleteValue(kUser, "Software\\Nothing", "x"));
  EXPECT_EQ(registry.ValueNames(kUser, key), std::vector<std::string>{"Identity"});

  // Neither level of the path exists. The check that follows makes sure the lookup did not create
  // the parent either.
  EXPECT_FALSE(registry.ReadValue(kUser, "Software\\Nothing\\Here", "x"));
  EXPECT_FALSE(registry.KeyExists(kUser, "Software\\Nothing")) << "a read creates nothing";
  EXPECT_TRUE(registry.SubKeys(kUser, "Software\\Nothing").empty());
}

TEST_F(RegistryTest, ADamagedDatabaseIsMovedAsideAndAFreshOneStarted) {
  struct Case {
    const char* name;
    std::string contents;
  };
  // A real database whose page contents were overwritten gives "malformed".
  std::string damagedPages;
  {
    // 200 values of 500 characters make about 100,000 bytes, enough to fill the file well past the
    // part that is kept below. The scope closes the store before its bytes are copied.
    Registry registry(file());
    for (int i = 0; i < 200; ++i)
      registry.WriteString(kUser, "Software\\Big", "v" + std::to_string(i), std::string(500, 'x'));
  }
  {
    std::ifstream in(file(), std::ios::binary);
    damagedPages.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(damagedPages.size(), 8192u);
  // The first 4096 bytes, with SQLite's file header, stay as they are, so the file still looks
  // like a database until its contents are read. The rest becomes a pattern: offset 4096 gives 0,
  // offset 4097 gives 31.
  for (std::size_t i = 4096; i < damagedPages.size(); ++i) damagedPages[i] = static_cast<char>(i * 31);
  const Case cases[] = {
      {"not a database", "this is not a database file at all, just some text\n"},
      {"malformed pages", damagedPages},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, so the files counted below were set aside in this round.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::ofstream(file(), std::ios::binary) << c.contents;

    Registry registry(file());
    EXPECT_FALSE(registry.ReadNumber(kUser, "Software\\Big", "v1"));
    ASSERT_TRUE(registry.WriteNumber(kUser, "Software\\Tolu", "x", 7));
    EXPECT_EQ(registry.ReadNumber(kUser, "Software\\Tolu", "x"), 7);
    // Searching backwards from position 0 can match only at the start of a name, so this counts
    // names with that prefix whatever follows it.
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(folder_))
      if (entry.path().filename().string().rfind("registry.sqlite.damaged-", 0) == 0) ++aside;
    EXPECT_GE(aside, 1);
    // The user hears of it once, with the name of the kept file.
    const auto notice = registry.TakeNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->trouble, StoreTrouble::Damaged);
    EXPECT_TRUE(fs::exists(notice->keptAs));
    EXPECT_NE(StoreNoticeText(*notice).find(notice->keptAs.string()), std::string::npos);
    EXPECT_FALSE(registry.TakeNotice());
  }
}

// Nothing can be stored there: writes are kept in memory (and seen by reads),
// and the user hears of it once.
TEST_F(RegistryTest, AnUnusableLocationKeepsWritesInMemoryAndSaysSo) {
  // A regular file in the place of a folder blocks the store even for root, whom permission bits
  // would not stop.
  std::ofstream(folder_ / "plain-file") << "x";
  Registry registry(folder_ / "plain-file" / "registry.sqlite");
  EXPECT_FALSE(registry.WriteNumber(kUser, "Software", "x", 1));
  EXPECT_EQ(registry.ReadNumber(kUser, "Software", "x"), 1);
  EXPECT_EQ(registry.PendingWrites(), 1u);
  // Key queries do not see writes kept in memory: the value reads back as 1 above, yet its key
  // does not exist and the hive lists no children.
  EXPECT_FALSE(registry.KeyExists(kUser, "Software"));
  EXPECT_TRUE(registry.SubKeys(kUser, "").empty());
  const auto notice = registry.TakeNotice();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->trouble, StoreTrouble::Unwritable);
  EXPECT_FALSE(registry.TakeNotice());
}

TEST_F(RegistryTest, TheUserStoreLivesInTheConfigFolder) {
  Registry& registry = Registry::User();
  EXPECT_EQ(registry.databaseFile(), ConfigFolder() / "Tolu" / "registry.sqlite");
  ASSERT_TRUE(registry.WriteNumber(kUser, "Software\\Tolu\\Lanternix\\Config", "TTU", 30));
  EXPECT_TRUE(fs::exists(registry.databaseFile()));
  // Callers share one object, so pending writes and notices are shared as well.
  EXPECT_EQ(&registry, &Registry::User());
}

}  // namespace
}  // namespace lanternix::platform
