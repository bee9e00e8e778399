#include "platform/protect.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "platform/paths.h"

namespace lanternix::platform {
namespace fs = std::filesystem;
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Zeroes the key when the scope ends, so it does not linger in freed memory.
struct KeyGuard {
  Key key{};
  ~KeyGuard() { sodium_memzero(key.data(), key.size()); }
};

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Creates the key file with a fresh random key. The key is written to a
// private temporary file and linked into place, which fails when the file
// already exists: two processes starting at once end up with the same key.
void CreateKeyFile(const fs::path& keyFile) {
  std::error_code ignored;
  const fs::path folder = keyFile.parent_path().empty() ? fs::path(".") : keyFile.parent_path();
  if (!fs::exists(folder, ignored)) {
    fs::create_directories(folder, ignored);
    fs::permissions(folder, fs::perms::owner_all, ignored);
  }
  std::string temp = (folder / ".protect.key.XXXXXX").string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return;
  KeyGuard fresh;
  randombytes_buf(fresh.key.data(), fresh.key.size());
  const bool written = WriteAll(fd, fresh.key.data(), fresh.key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (written) ::link(temp.c_str(), keyFile.c_str());
  ::unlink(temp.c_str());
}

// Reads the key. Only a plain file of ours of the right size is used; one that
// others may read is closed to them first.
bool ReadKey(const fs::path& keyFile, Key& key) {
  const int fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            info.st_size == static_cast<off_t>(key.size());
  if (ok && (info.st_mode & 077) != 0) ok = ::fchmod(fd, 0600) == 0;
  if (ok) ok = ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ::close(fd);
  return ok;
}

}  // namespace

DataProtector::DataProtector(fs::path keyFile) : keyFile_(std::move(keyFile)) {}

DataProtector& DataProtector::User() {
  static DataProtector protector(ToluConfigFolder() / "protect.key");
  return protector;
}

std::vector<std::uint8_t> DataProtector::Protect(std::string_view plain) const {
  if (!SodiumReady()) return {};
  KeyGuard guard;
  if (!ReadKey(keyFile_, guard.key)) {
    CreateKeyFile(keyFile_);
    if (!ReadKey(keyFile_, guard.key)) return {};
  }
  std::vector<std::uint8_t> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), sealed.data(),
                        guard.key.data());
  return sealed;
}

std::optional<std::string> DataProtector::Unprotect(const std::vector<std::uint8_t>& sealed) const {
  constexpr std::size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  if (!SodiumReady() || sealed.size() < kOverhead) return std::nullopt;
  KeyGuard guard;
  if (!ReadKey(keyFile_, guard.key)) return std::nullopt;
  std::string plain(sealed.size() - kOverhead, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 sealed.data() + crypto_secretbox_NONCEBYTES,
                                 sealed.size() - crypto_secretbox_NONCEBYTES, sealed.data(), guard.key.data()) != 0)
    return std::nullopt;
  return plain;
}

}  // namespace lanternix::platform
