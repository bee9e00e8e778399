/*
 * Exercises InstanceLock against the real file system and real Unix sockets. A lock is taken with
 * Acquire, Listen then opens the socket, and Release lets the next holder in and removes the
 * socket file. The tests use the one folder and socket path that Folder() and SocketFile() return,
 * so whatever a test leaves there can reach the next one.
 */
#include "app/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "app/handover_protocol.h"

namespace lanternix::app {
namespace {

// A socket file whose listener is gone, as a crashed instance leaves it.
void LeaveStaleSocket(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, file.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing a bound Unix socket does not unlink its name, so the file stays while nothing accepts
  // connections on it.
  close(fd);
  ASSERT_TRUE(std::filesystem::exists(file));
}

TEST(InstanceLock, OnlyOneHolderUntilItIsReleased) {
  InstanceLock first;
  ASSERT_TRUE(first.Acquire());
  InstanceLock second;
  // Both objects live in one process, so the lock must shut out a second holder there too; classic
  // fcntl record locks would not.
  EXPECT_FALSE(second.Acquire());
  first.Release();
  EXPECT_TRUE(second.Acquire());
}

TEST(InstanceLock, StaleSocketOfACrashedInstanceDoesNotBlockTheNextStart) {
  LeaveStaleSocket(InstanceLock::SocketFile());
  InstanceLock lock;
  ASSERT_TRUE(lock.Acquire());
  const int listening = lock.Listen();
  ASSERT_GE(listening, 0);
  HandOverConnection connection;
  EXPECT_TRUE(connection.Connect(InstanceLock::SocketFile()));
  close(listening);
  // The descriptor is already closed, yet its file still exists; the check below pins its removal
  // on Release.
  lock.Release();
  EXPECT_FALSE(std::filesystem::exists(InstanceLock::SocketFile()));
}

TEST(InstanceLock, FolderAndSocketAreClosedToOtherUsers) {
  std::filesystem::create_directories(InstanceLock::Folder());
  // Loosens the folder beforehand, so the 0700 expected below proves that an existing folder is
  // tightened too, not just a new one created with the right mode.
  chmod(InstanceLock::Folder().c_str(), 0755);
  InstanceLock lock;
  ASSERT_TRUE(lock.Acquire());
  const int listening = lock.Listen();
  ASSERT_GE(listening, 0);
  struct stat folder {
  }, socketFile{};
  ASSERT_EQ(stat(InstanceLock::Folder().c_str(), &folder), 0);
  ASSERT_EQ(stat(InstanceLock::SocketFile().c_str(), &socketFile), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  // Only the group and other bits count here: 0600 and 0700 both pass, 0755 gives 0055 and fails.
  EXPECT_EQ(socketFile.st_mode & 0077, 0u);
  close(listening);
}

TEST(InstanceLock, ASymlinkInPlaceOfTheFolderIsNotFollowed) {
  const std::filesystem::path elsewhere = InstanceLock::Folder().parent_path() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  // The real folder has to go first, since a symlink cannot be created over an existing name.
  std::filesystem::remove_all(InstanceLock::Folder());
  std::filesystem::create_directory_symlink(elsewhere, InstanceLock::Folder());
  InstanceLock lock;
  EXPECT_FALSE(lock.Acquire());
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  // Removes the link itself and not its target, so a later Acquire does not meet the link again.
  std::filesystem::remove(InstanceLock::Folder());
}

}  // namespace
}  // namespace lanternix::app
