/*
 * Holds a folder's lock as an exclusive flock on a file inside it: Acquire keeps the descriptor in
 * fd_ only once the lock is taken, and Release closes it.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace lanternix::platform {
namespace {

// A held lock is polled at this pace during a timed wait.
constexpr std::chrono::milliseconds kPollInterval{20};

using Result = FolderLock::Result;

Result TakeWithin(int fd, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Result::Held;
    if (errno != EWOULDBLOCK && errno != EINTR) return Result::Failed;
    // Tested after the try, so a zero wait still tries once; 50 ms gives tries at about 0, 20, 40
    // and 60 ms.
    if (std::chrono::steady_clock::now() >= deadline) return Result::Busy;
    std::this_thread::sleep_for(kPollInterval);
  }
}

Result TakeWhenFree(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX) == 0) return Result::Held;
    if (errno != EINTR) return Result::Failed;
  }
}

}  // namespace

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FolderLock::Result FolderLock::Acquire(const std::filesystem::path& folder,
                                       std::optional<std::chrono::milliseconds> wait) {
  // A lock still held here would conflict with the new descriptor's flock, and without a wait
  // limit that would block forever.
  Release();
  const std::filesystem::path file = folder / kFolderLockName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Result::Failed;
  const Result result = wait ? TakeWithin(fd, *wait) : TakeWhenFree(fd);
  if (result != Result::Held) {
    ::close(fd);
    return result;
  }
  fd_ = fd;
  return result;
}

void FolderLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor of the open file drops the flock
  // Keeps a second Release from closing a descriptor number since reused elsewhere.
  fd_ = -1;
}

}  // namespace lanternix::platform
