/*
 * Exercises exclusive locking of a folder, between objects of one process and between a parent and
 * its forked child. Each test reads the state from the result of Acquire: Held, Busy when the lock
 * is taken, or Failed when the folder is missing. In between, the lock changes hands through
 * Release, through a move or through the death of its holder.
 */
#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "test_folder.h"

namespace lanternix::platform {
namespace {

using Result = FolderLock::Result;
using std::chrono::milliseconds;

class FolderLockTest : public testing::FolderTest {};

TEST_F(FolderLockTest, OneHolderAtATimeAndAReleasedLockCanBeTaken) {
  FolderLock first, second;
  ASSERT_EQ(first.Acquire(folder_), Result::Held);
  EXPECT_TRUE(first.held());
  EXPECT_TRUE(std::filesystem::exists(folder_ / kFolderLockName));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(second.Acquire(folder_, milliseconds(150)), Result::Busy);
  // Busy may come only after the full 150 ms, so giving up at the first try fails here.
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(150));
  EXPECT_FALSE(second.held());

  // A waiter without a time limit gets the lock once the holder lets go.
  std::thread releaser([&] {
    std::this_thread::sleep_for(milliseconds(100));
    first.Release();
  });
  EXPECT_EQ(second.Acquire(folder_, std::nullopt), Result::Held);
  releaser.join();
  EXPECT_FALSE(first.held());
  FolderLock moved = std::move(second);
  EXPECT_TRUE(moved.held());
  // A move that dropped the lock would let this attempt succeed.
  EXPECT_EQ(first.Acquire(folder_), Result::Busy);
}

TEST_F(FolderLockTest, AnotherProcessIsExcludedAndItsDeathFreesTheLock) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    FolderLock lock;
    const char taken = lock.Acquire(folder_) == Result::Held ? 'y' : 'n';
    (void)!write(ready[1], &taken, 1);
    pause();  // killed while holding it, as a crash would end it
    _exit(0);
  }
  char taken = 0;
  // Blocks until the child has reported, so the attempt below cannot run before the child holds
  // the lock.
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  ASSERT_EQ(taken, 'y');
  FolderLock lock;
  EXPECT_EQ(lock.Acquire(folder_), Result::Busy);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(lock.Acquire(folder_, milliseconds(1000)), Result::Held);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(FolderLockTest, AFolderThatCannotHoldTheLockFileFails) {
  FolderLock lock;
  EXPECT_EQ(lock.Acquire(folder_ / "missing"), Result::Failed);
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace lanternix::platform
