// A store held by another process: calls wait no longer than the wait limit,
// and writes that could not be made are kept and made later. A store that can
// only be read is read, and says so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <sqlite3.h>

#include "platform/registry.h"

namespace lanternix::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr Hive kUser = Hive::CurrentUser;
constexpr const char* kKey = "Software\\Tolu\\Lanternix\\Config";

fs::path StoreFile(const char* name) {
  const fs::path folder = fs::path(std::getenv("HOME")) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder / "registry.sqlite";
}

// Another writer holding the store's write lock, as a second process would.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& file) {
    sqlite3_open(file.c_str(), &db_);
    ok_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~HeldLock() { Release(); }
  bool ok() const { return ok_; }
  void Release() {
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
  bool ok_ = false;
};

std::chrono::milliseconds Elapsed(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
}

TEST(RegistryWaitTest, AWriteWaitsAtMostTheLimitAndIsKeptUntilItCanBeMade) {
  const fs::path file = StoreFile("held-store");
  {
    Registry registry(file);
    ASSERT_TRUE(registry.WriteNumber(kUser, kKey, "TTU", 60));
    HeldLock other(file);
    ASSERT_TRUE(other.ok());

    // A shut-down's worth of settings with the default limit: one second in all.
    const auto start = Clock::now();
    EXPECT_FALSE(registry.WriteNumber(kUser, kKey, "TTU", 30));
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(registry.WriteNumber(kUser, kKey, "MaxSave", 30 + i));
    EXPECT_LT(Elapsed(start), std::chrono::milliseconds(1500));
    EXPECT_GE(Elapsed(start), std::chrono::milliseconds(900)) << "it did wait for the lock";
    registry.SetWaitLimit(std::chrono::milliseconds(100));
    EXPECT_FALSE(registry.DeleteValue(kUser, kKey, "NewsTime"));
    EXPECT_EQ(registry.PendingWrites(), 3u);
    // The program goes on seeing what it wrote.
    EXPECT_EQ(registry.ReadNumber(kUser, kKey, "TTU"), 30);
    EXPECT_EQ(registry.ReadNumber(kUser, kKey, "MaxSave"), 49);

    other.Release();
    EXPECT_TRUE(registry.FlushPending());
    EXPECT_TRUE(registry.WriteNumber(kUser, kKey, "ShowNews", 0));
    EXPECT_EQ(registry.PendingWrites(), 0u);
    EXPECT_FALSE(registry.TakeNotice()) << "a busy store is not trouble to report";
  }
  Registry reopened(file);
  EXPECT_EQ(reopened.ReadNumber(kUser, kKey, "TTU"), 30);
  EXPECT_EQ(reopened.ReadNumber(kUser, kKey, "MaxSave"), 49);
  EXPECT_EQ(reopened.ReadNumber(kUser, kKey, "ShowNews"), 0);
}

TEST(RegistryWaitTest, KeptWritesAreMadeWhenTheStoreCloses) {
  const fs::path file = StoreFile("closing-store");
  {
    Registry registry(file);
    registry.SetWaitLimit(std::chrono::milliseconds(100));
    HeldLock other(file);
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(registry.WriteString(kUser, kKey, "ProxySvr", "proxy.local"));
    other.Release();
  }
  EXPECT_EQ(Registry(file).ReadString(kUser, kKey, "ProxySvr"), "proxy.local");
}

// Run as another user when the test runs as root (root may write any file).
int InReadOnlyStore(const fs::path& file, const std::function<int()>& check) {
  if (::geteuid() != 0) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    const int result = check();
    fs::permissions(file.parent_path(), fs::perms::owner_all);
    return result;
  }
  const pid_t child = fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(100);
    _exit(check());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST(RegistryWaitTest, AReadOnlyStoreIsReadAndSaysItCannotBeWritten) {
  // A folder every user may enter, holding a store only its owner may write.
  char folderName[] = "/tmp/lanternix-ro-XXXXXX";
  ASSERT_NE(::mkdtemp(folderName), nullptr);
  ::chmod(folderName, 0755);
  const fs::path file = fs::path(folderName) / "registry.sqlite";
  {
    Registry registry(file);
    ASSERT_TRUE(registry.WriteString(kUser, kKey, "ProxySvr", "proxy.local"));
  }
  ::chmod(file.c_str(), 0644);
  const int result = InReadOnlyStore(file, [&] {
    Registry registry(file);
    if (registry.ReadString(kUser, kKey, "ProxySvr") != "proxy.local") return 1;
    if (registry.WriteNumber(kUser, kKey, "TTU", 30)) return 2;
    const auto notice = registry.TakeNotice();
    if (!notice || notice->trouble != StoreTrouble::ReadOnly) return 3;
    if (registry.TakeNotice()) return 4;
    return 0;
  });
  fs::remove_all(folderName);
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace lanternix::platform
