// The single-instance rule: one running reader per user.
//
// The first instance holds an exclusive lock on RuntimeFolder()/Tolu/
// ToluLanternix.lock (a 0700 folder owned by the user) for its whole run and
// listens on the socket ToluLanternix.socket beside it. The lock goes with the
// process, so a crashed instance never blocks the next start, and its stale
// socket file is removed by the next first instance before it listens.
// Owned by the application object; GUI thread only.
#pragma once

#include <filesystem>

namespace lanternix::app {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  static std::filesystem::path Folder();
  static std::filesystem::path SocketFile();

  // True: this is the first instance. False: another instance holds the lock,
  // or the lock cannot be made (treated as a second instance).
  bool Acquire();
  // The first instance's listening socket (non-blocking, close-on-exec), owned
  // by the caller; -1 when it cannot be made (the instance runs on without
  // hand-over).
  int Listen();
  // Removes the socket file and gives up the lock.
  void Release();

 private:
  int lockFd_ = -1;
  bool listening_ = false;
};

}  // namespace lanternix::app
