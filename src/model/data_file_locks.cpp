#include "model/data_file_locks.h"

#include <functional>

namespace lanternix::model {

std::recursive_mutex& DataFileLocks::MutexOf(std::string_view name) {
  return stripes_[std::hash<std::string_view>{}(name) % kStripes];
}

DataFileLocks::Guard DataFileLocks::Lock(std::string_view name) { return Guard(MutexOf(name)); }

DataFileLocks::PairGuard DataFileLocks::LockPair(std::string_view a, std::string_view b) {
  std::recursive_mutex& first = MutexOf(a);
  std::recursive_mutex& second = MutexOf(b);
  if (&first == &second) return PairGuard{Guard(first), Guard()};
  std::lock(first, second);
  return PairGuard{Guard(first, std::adopt_lock), Guard(second, std::adopt_lock)};
}

}  // namespace lanternix::model
