/*
 * Checks that DataProtector seals text so that only the holder of the same key file can open it
 * again. A failed Protect shows as an empty vector and a failed Unprotect as nullopt, so the tests
 * compare results and expect no exceptions. Each test seals something before it inspects, removes
 * or loosens the key file, since a key must exist by the time Protect has returned a value. The
 * tests then vary one thing at a time: the sealed bytes, the key file's contents, its permissions
 * or the number of processes creating it.
 */
#include "platform/protect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.h"
#include "test_folder.h"

namespace lanternix::platform {
namespace {

namespace fs = std::filesystem;

class ProtectTest : public testing::FolderTest {
 protected:
};

// An empty needle is found at the start of any non-empty haystack, so callers have to leave empty
// text out.
bool Contains(const std::vector<std::uint8_t>& haystack, const std::string& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The mask drops the file type bits: a regular file's 0100600 compares as 0600.
unsigned Mode(const fs::path& file) {
  struct stat info {};
  stat(file.c_str(), &info);
  return info.st_mode & 0777;
}

TEST_F(ProtectTest, ProtectedTextRoundTripsAndIsNeverReadable) {
  const DataProtector protector(folder_ / "keys" / "protect.key");
  const std::string cases[] = {"", "secret-password", "\xC3\xDC\xC2\xEB 密码", std::string(10000, 'p')};
  for (const std::string& plain : cases) {
    SCOPED_TRACE(plain.substr(0, 20));
    const auto sealed = protector.Protect(plain);
    ASSERT_FALSE(sealed.empty());
    if (!plain.empty()) {
      EXPECT_FALSE(Contains(sealed, plain));
    }
    EXPECT_NE(sealed, protector.Protect(plain)) << "every seal has a fresh nonce";
    EXPECT_EQ(protector.Unprotect(sealed), plain);
  }
  EXPECT_EQ(Mode(folder_ / "keys" / "protect.key"), 0600u);
  EXPECT_EQ(fs::file_size(folder_ / "keys" / "protect.key"), 32u);
}

TEST_F(ProtectTest, AnotherKeysOrADamagedValueIsNotDecryptable) {
  const DataProtector mine(folder_ / "mine.key");
  const DataProtector theirs(folder_ / "theirs.key");
  const auto sealed = mine.Protect("password");
  ASSERT_FALSE(sealed.empty());
  // Sealing once gives this protector a key of its own. Without it, the foreign-key case could
  // fail merely for want of a key file.
  ASSERT_FALSE(theirs.Protect("x").empty());

  auto flipped = sealed;
  flipped.back() ^= 1;
  auto nonceChanged = sealed;
  nonceChanged.front() ^= 1;
  const std::vector<std::uint8_t> tooShort(sealed.begin(), sealed.begin() + 20);
  struct Case {
    const char* name;
    const DataProtector& protector;
    std::vector<std::uint8_t> value;
  };
  const Case cases[] = {
      {"another user's key", theirs, sealed},
      {"changed box", mine, flipped},
      {"changed nonce", mine, nonceChanged},
      {"too short", mine, tooShort},
      {"empty", mine, {}},
      {"plain bytes", mine, std::vector<std::uint8_t>(60, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.protector.Unprotect(c.value), std::nullopt);
  }
  EXPECT_EQ(mine.Unprotect(sealed), "password");
}

TEST_F(ProtectTest, AMissingOrDamagedKeyFileDecryptsNothing) {
  const fs::path keyFile = folder_ / "protect.key";
  const DataProtector protector(keyFile);
  const auto sealed = protector.Protect("password");
  ASSERT_FALSE(sealed.empty());

  // The protector that sealed the value is still alive here, so nullopt shows that it does not go
  // on using a key remembered from before.
  fs::remove(keyFile);
  EXPECT_EQ(protector.Unprotect(sealed), std::nullopt);
  EXPECT_FALSE(fs::exists(keyFile)) << "unprotecting never makes a key";

  // Five bytes stand where a key takes 32. The temporary stream closes at the end of the
  // statement, so they are in the file before Unprotect looks.
  std::ofstream(keyFile) << "short";
  EXPECT_EQ(protector.Unprotect(sealed), std::nullopt);
  EXPECT_TRUE(protector.Protect("x").empty()) << "a damaged key is not overwritten";
}

TEST_F(ProtectTest, AKeyFileOpenToOthersIsClosedToThem) {
  const fs::path keyFile = folder_ / "protect.key";
  const DataProtector protector(keyFile);
  const auto sealed = protector.Protect("password");
  // This makes the mode 0604. Opening the value must still work and must also bring the mode back
  // to 0600.
  fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_EQ(protector.Unprotect(sealed), "password");
  EXPECT_EQ(Mode(keyFile), 0600u);
}

TEST_F(ProtectTest, ProcessesCreatingTheKeyAtOnceShareOneKey) {
  const fs::path keyFile = folder_ / "protect.key";
  constexpr int kProcesses = 4;
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const auto sealed = DataProtector(keyFile).Protect("same secret");
      const std::uint32_t size = static_cast<std::uint32_t>(sealed.size());
      // Small writes to a pipe are atomic, so the children's records never mix.
      std::vector<std::uint8_t> record(sizeof size);
      std::copy_n(reinterpret_cast<const std::uint8_t*>(&size), sizeof size, record.begin());
      record.insert(record.end(), sealed.begin(), sealed.end());
      // _exit skips the test framework's and the fixture's clean-up, which belongs to the parent
      // alone.
      _exit(write(results[1], record.data(), record.size()) == static_cast<ssize_t>(record.size()) ? 0 : 1);
    }
    children.push_back(child);
  }
  // The parent's own write end has to go, or the read loop below would wait forever instead of
  // meeting the end of the pipe.
  close(results[1]);
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const DataProtector protector(keyFile);
  int decrypted = 0;
  std::uint32_t size = 0;
  while (read(results[0], &size, sizeof size) == sizeof size) {
    std::vector<std::uint8_t> sealed(size);
    ASSERT_EQ(read(results[0], sealed.data(), size), static_cast<ssize_t>(size));
    // A child that sealed with a key that lost the race gives nullopt here, and the count stays
    // below four.
    if (protector.Unprotect(sealed) == std::string("same secret")) ++decrypted;
  }
  close(results[0]);
  EXPECT_EQ(decrypted, kProcesses);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
      << "no temporary key file is left";
}

TEST_F(ProtectTest, TheUserProtectorKeepsItsKeyInTheToluConfigFolder) {
  const auto sealed = DataProtector::User().Protect("p");
  ASSERT_FALSE(sealed.empty());
  EXPECT_EQ(Mode(ToluConfigFolder() / "protect.key"), 0600u);
  EXPECT_EQ(DataProtector(ToluConfigFolder() / "protect.key").Unprotect(sealed), "p");
}

}  // namespace
}  // namespace lanternix::platform
