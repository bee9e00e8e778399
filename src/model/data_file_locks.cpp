/*
 * Picks a mutex by the hash of a name and, once it is held, waits until no background save of that
 * name is pending.
 */
#include "model/data_file_locks.h"

#include <functional>

namespace lanternix::model {

std::recursive_mutex& DataFileLocks::MutexOf(std::string_view name) {
  return stripes_[std::hash<std::string_view>{}(name) % kStripes];
}

DataFileLocks::Guard DataFileLocks::Lock(std::string_view name) {
  Guard hold(MutexOf(name));
  // The wait comes after the mutex: marks are made with it held, so no other thread can add one
  // behind the wait.
  AwaitNoPendingSave(name);
  return hold;
}

DataFileLocks::PairGuard DataFileLocks::LockPair(std::string_view a, std::string_view b) {
  std::recursive_mutex& first = MutexOf(a);
  std::recursive_mutex& second = MutexOf(b);
  PairGuard pair;
  if (&first == &second) {
    pair.first = Guard(first);
  } else {
    // std::lock takes both without deadlock whatever the order of the names; the guards then adopt
    // them.
    std::lock(first, second);
    pair = PairGuard{Guard(first, std::adopt_lock), Guard(second, std::adopt_lock)};
  }
  AwaitNoPendingSave(a);
  AwaitNoPendingSave(b);
  return pair;
}

void DataFileLocks::MarkSavePending(std::string_view name) {
  std::lock_guard<std::mutex> hold(pendingLock_);
  const auto found = pending_.find(name);
  if (found == pending_.end()) {
    pending_.emplace(std::string(name), 1);
  } else {
    ++found->second;
  }
}

void DataFileLocks::EndPendingSave(std::string_view name) {
  {
    std::lock_guard<std::mutex> hold(pendingLock_);
    const auto found = pending_.find(name);
    if (found == pending_.end()) return;
    // Two saves in flight count 2, so the first to finish leaves the name in the map and waiters
    // keep waiting.
    if (--found->second == 0) pending_.erase(found);
  }
  pendingEnded_.notify_all();
}

// The flush thread that ends a mark takes no file lock, so waiting here with
// the file's mutex held cannot stop it.
void DataFileLocks::AwaitNoPendingSave(std::string_view name) {
  std::unique_lock<std::mutex> hold(pendingLock_);
  pendingEnded_.wait(hold, [&] { return pending_.find(name) == pending_.end(); });
}

}  // namespace lanternix::model
