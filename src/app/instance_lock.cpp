/*
 * Decides which process is the first instance by an exclusive flock on a file in a private
 * per-user folder, and gives the winner a listening socket beside it. Acquire must succeed before
 * Listen, which replaces any old socket file. The kernel drops the lock when its holder ends, even
 * in a crash, so a leftover lock file blocks nobody.
 */
#include "app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/paths.h"

namespace lanternix::app {

namespace {

// The folder must be a real folder of ours that nobody else can enter.
bool MakePrivateFolder(const std::filesystem::path& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // An existing entry is accepted only after this check. lstat does not follow a symbolic link, so
  // a link in the folder's place fails the directory test.
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
  return (info.st_mode & 0077) == 0 || chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

InstanceLock::~InstanceLock() { Release(); }

std::filesystem::path InstanceLock::Folder() { return platform::RuntimeFolder() / "Tolu"; }

std::filesystem::path InstanceLock::SocketFile() { return Folder() / "ToluLanternix.socket"; }

bool InstanceLock::Acquire() {
  if (lockFd_ >= 0) return true;
  std::error_code ignored;
  std::filesystem::create_directories(platform::RuntimeFolder(), ignored);
  if (!MakePrivateFolder(Folder())) return false;
  const std::filesystem::path lockFile = Folder() / "ToluLanternix.lock";
  // A flock belongs to the open file, not the process: a started program that inherited the
  // descriptor would keep the lock alive, which O_CLOEXEC prevents.
  const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  int locked;
  do {
    // Does not wait: a lock held elsewhere gives false at once, as do folder and open failures.
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    close(fd);
    return false;
  }
  lockFd_ = fd;
  return true;
}

int InstanceLock::Listen() {
  if (lockFd_ < 0) return -1;
  const std::string path = SocketFile().string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Holding the lock, any socket file left here belongs to an instance that ended.
  unlink(path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0600) != 0 ||
      listen(fd, 8) != 0) {
    close(fd);
    unlink(path.c_str());
    return -1;
  }
  listening_ = true;
  // The caller owns the descriptor and closes it; Release only removes the socket file.
  return fd;
}

void InstanceLock::Release() {
  if (listening_) {
    // The socket file goes while the lock is still held. In the other order, a new instance could
    // bind its own socket in between and lose it here.
    unlink(SocketFile().c_str());
    listening_ = false;
  }
  if (lockFd_ >= 0) {
    close(lockFd_);
    lockFd_ = -1;
  }
}

}  // namespace lanternix::app
