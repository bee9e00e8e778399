// The lock of a data folder across processes: an exclusive flock on a lock
// file in the folder, beside config.xml, so that the window and the command
// line's update never merge into the same data files at once. The kernel drops
// the lock when its holder ends in any way (a crash included), so a stale lock
// file never blocks anyone. Two locks of one folder exclude each other within
// one process as well: each holds its own open file.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace lanternix::platform {

inline constexpr const char* kFolderLockName = ".lanternix.lock";

class FolderLock {
 public:
  enum class Result { Held, Busy, Failed };

  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of the folder. wait: how long to wait while another holds
  // it (nullopt: until it is free; zero: not at all). Busy: still held by
  // another when the wait ended; Failed: the lock file cannot be opened.
  Result Acquire(const std::filesystem::path& folder,
                 std::optional<std::chrono::milliseconds> wait = std::chrono::milliseconds(0));
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace lanternix::platform
