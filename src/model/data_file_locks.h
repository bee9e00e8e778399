// The locks of the channel data files: no two writers, and no reader with a
// writer, meet on the same file, while saves of different channels run side by
// side. A fixed table of mutexes is indexed by a hash of the data-file name, so
// two names may share a mutex (they then only wait for each other), and a
// thread may take the lock of a file it already holds (the update of a channel
// holds its file's lock around the load, the merge and the save, which lock it
// again).
//
// One object is shared by every thread of the process (the application object
// owns it for the whole run); Lock may be called from any thread. Hold a lock
// only around the access of one file, never while waiting for the network or
// another channel: the only code that holds two is RenameDataFile, which takes
// them through LockPair in a fixed order.
//
// A save whose flush runs on in the background marks its file pending before
// it lets go of the lock (MarkSavePending), and the flush thread ends the mark
// once the file is in place or the save is dropped (EndPendingSave). Until
// then, Lock and LockPair of that file wait after taking the mutex: no one
// reads the old file or writes over the new one meanwhile, and the job that
// saved need not hold the lock through the flush.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace lanternix::model {

class DataFileLocks {
 public:
  using Guard = std::unique_lock<std::recursive_mutex>;

  DataFileLocks() = default;
  DataFileLocks(const DataFileLocks&) = delete;
  DataFileLocks& operator=(const DataFileLocks&) = delete;

  // The lock of the data file of that name (DataFileKey, not a path).
  Guard Lock(std::string_view name);

  // The locks of two files at once, free of deadlock against another LockPair.
  struct PairGuard {
    Guard first;
    Guard second;  // not owning when both names share a mutex
  };
  PairGuard LockPair(std::string_view a, std::string_view b);

  // Call with the file's lock held; every mark is ended once, on any thread.
  void MarkSavePending(std::string_view name);
  void EndPendingSave(std::string_view name);

 private:
  void AwaitNoPendingSave(std::string_view name);

  // Enough that two workers' files seldom share a mutex: a job holds its lock
  // through a load, a merge and a write, which another file's job should not
  // wait for.
  static constexpr std::size_t kStripes = 1024;
  std::recursive_mutex& MutexOf(std::string_view name);

  std::array<std::recursive_mutex, kStripes> stripes_;

  std::mutex pendingLock_;
  std::condition_variable pendingEnded_;
  std::map<std::string, int, std::less<>> pending_;  // names with saves in flight, and how many
};

}  // namespace lanternix::model
