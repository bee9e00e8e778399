/*
 * Prepares the folders, bytes and cabinets the install tests work on, and records what the
 * installer reports. Seeded bytes become files, gcab packs the files into a cabinet, and
 * MarkAsContinued can patch a copy of its bytes in memory. RefusedFile blocks the replacement of a
 * file until it is released or destroyed. RecordingProgress logs under a mutex, since download
 * threads may report together. HOME must be set and gcab must be in /usr/bin.
 */
#include "install_test_support.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "updater/lib/install/run_program.h"
#include "whole_files.h"

namespace yfb::testing {

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running in parallel, and the counter separates folders
  // within one.
  path_ = fs::path(getenv("HOME")) / ("t" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code error;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, error);
}

void WriteFile(const fs::path& file, const std::string& contents) { lanternix::testing::WriteBytes(file, contents); }

std::string ReadFile(const fs::path& file) { return lanternix::testing::FileBytes(file); }

std::string PatternBytes(std::size_t size, unsigned seed) {
  // The C++ standard fixes this generator's output, so tests can produce the expected bytes again
  // from size and seed.
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

std::string MakeCabinet(const fs::path& cabinet, const std::vector<fs::path>& files) {
  // With -n gcab stores bare file names without their folders.
  std::vector<std::string> argv = {"/usr/bin/gcab", "-c", "-n", cabinet.string()};
  for (const auto& file : files) argv.push_back(file.string());
  EXPECT_EQ(SpawnProgram(argv, true), 0) << "gcab failed";
  return ReadFile(cabinet);
}

namespace {

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}
void Write32(std::string& bytes, std::size_t at, std::uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

}  // namespace

// The two strings take 9 + 7 = 16 bytes, so all offsets behind the header grow by 16. With one
// folder entry, for example, the file list moves from 44 to 60.
std::string MarkAsContinued(const std::string& cabinet) {
  // Header: cbCabinet at 8, coffFiles at 16, cFolders at 26, flags at 30; the
  // folder entries (8 bytes, coffCabStart first) follow the 36-byte header.
  const std::string names = std::string("next.cab") + '\0' + "disk 2" + '\0';
  std::string patched = cabinet;
  // Each of these three bits adds fields between header and folder entries, which would break the
  // fixed position 36.
  EXPECT_EQ(patched[30] & 0x07, 0) << "expected a plain cabinet";
  patched[30] = static_cast<char>(patched[30] | 0x02);
  const auto grow = static_cast<std::uint32_t>(names.size());
  Write32(patched, 8, Read32(patched, 8) + grow);
  Write32(patched, 16, Read32(patched, 16) + grow);
  const std::uint16_t folders = static_cast<unsigned char>(patched[26]) | static_cast<unsigned char>(patched[27]) << 8;
  for (std::uint16_t i = 0; i < folders; ++i) {
    const std::size_t at = 36 + 8 * i;
    Write32(patched, at, Read32(patched, at) + grow);
  }
  // The insertion comes last because the loop above uses the positions before the shift.
  patched.insert(36, names);
  return patched;
}

RefusedFile::RefusedFile(const fs::path& file) : file_(file) {
  // Root ignores folder permissions, so it needs the immutable flag. For other users a read-only
  // folder is enough, though it blocks the neighbouring files too.
  if (geteuid() == 0) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      immutable_ = active_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
  } else {
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    active_ = true;
  }
  if (!active_) ADD_FAILURE() << "cannot make " << file << " refuse replacement";
}

RefusedFile::~RefusedFile() { Release(); }

void RefusedFile::Release() {
  // Makes a second call harmless, since the destructor also releases.
  if (!active_) return;
  active_ = false;
  if (immutable_) {
    const int fd = ::open(file_.c_str(), O_RDONLY);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) ::close(fd);
  } else {
    fs::permissions(file_.parent_path(), fs::perms::owner_all);
  }
}

bool WaitForFile(const fs::path& file) {
  for (int i = 0; i < 500; ++i) {
    // A shell creates its output file before writing to it, so an empty file does not count yet.
    // The limit is 500 * 10 ms, about five seconds.
    if (fs::exists(file) && fs::file_size(file) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool RecordingProgress::OnProgress(const std::string& label, std::uint32_t total, std::uint32_t current,
                                   std::uint32_t code) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back({label, total, current, code});
  }
  // The call is logged before it is answered, so a refused one still appears in calls().
  return !(code == cancelAt && (cancelAtCurrent == 0xFFFFFFFF || current == cancelAtCurrent));
}

bool RecordingProgress::OnRegistered(const std::string& description) {
  std::lock_guard lock(mutex_);
  registered_.push_back(description);
  return true;
}

std::vector<ProgressCall> RecordingProgress::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::uint32_t> RecordingProgress::codes() const {
  std::vector<std::uint32_t> codes;
  // calls() takes the lock and returns a copy, so this method must not lock as well.
  for (const auto& call : calls()) codes.push_back(call.code);
  return codes;
}

std::vector<std::string> RecordingProgress::registered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

}  // namespace yfb::testing
