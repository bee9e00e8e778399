#include "platform/sync.h"

#include <algorithm>
#include <optional>

namespace lanternix::platform {
namespace {

// One lock and one condition for every event and semaphore: WaitForAny can then
// wait on objects of any kind at once, and every change wakes every waiter, who
// checks again for what it waits for. Never destroyed, so objects in static
// storage may still be used while the process ends.
std::mutex& SharedLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::condition_variable& SharedCondition() {
  static auto* condition = new std::condition_variable;
  return *condition;
}

using Clock = std::chrono::steady_clock;

// The moment a wait gives up; none for kInfinite, now for other negative values.
std::optional<Clock::time_point> DeadlineFor(std::chrono::milliseconds timeout) {
  if (timeout == kInfinite) return std::nullopt;
  return Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
}

// Waits with the shared lock held until take() succeeds or the deadline passes.
template <typename Take>
bool WaitUntilTaken(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout, Take take) {
  const auto deadline = DeadlineFor(timeout);
  while (!take()) {
    if (!deadline) {
      SharedCondition().wait(lock);
    } else if (SharedCondition().wait_until(lock, *deadline) == std::cv_status::timeout) {
      return take();
    }
  }
  return true;
}

}  // namespace

Event::Event(bool manualReset, bool initiallySet) : manualReset_(manualReset), set_(initiallySet) {}

void Event::Set() {
  {
    std::lock_guard<std::mutex> guard(SharedLock());
    set_ = true;
  }
  SharedCondition().notify_all();
}

void Event::Reset() {
  std::lock_guard<std::mutex> guard(SharedLock());
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> guard(SharedLock());
  return set_;
}

bool Event::TryTake() {
  if (!set_) return false;
  if (!manualReset_) set_ = false;
  return true;
}

bool Event::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(SharedLock());
  return WaitUntilTaken(lock, timeout, [this] { return TryTake(); });
}

Semaphore::Semaphore(int initialCount, int maximumCount)
    : count_(std::clamp(initialCount, 0, std::max(maximumCount, 0))), maximum_(std::max(maximumCount, 0)) {}

bool Semaphore::Release(int count) {
  {
    std::lock_guard<std::mutex> guard(SharedLock());
    if (count <= 0 || count > maximum_ - count_) return false;
    count_ += count;
  }
  SharedCondition().notify_all();
  return true;
}

bool Semaphore::TryTake() {
  if (count_ <= 0) return false;
  --count_;
  return true;
}

bool Semaphore::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(SharedLock());
  return WaitUntilTaken(lock, timeout, [this] { return TryTake(); });
}

int Semaphore::count() const {
  std::lock_guard<std::mutex> guard(SharedLock());
  return count_;
}

int WaitForAny(std::initializer_list<Waitable*> objects, std::chrono::milliseconds timeout) {
  if (objects.size() == 0) return kWaitTimeout;
  std::unique_lock<std::mutex> lock(SharedLock());
  int taken = kWaitTimeout;
  const auto takeFirst = [&] {
    int index = 0;
    for (Waitable* object : objects) {
      if (object && object->TryTake()) {
        taken = index;
        return true;
      }
      ++index;
    }
    return false;
  };
  return WaitUntilTaken(lock, timeout, takeFirst) ? taken : kWaitTimeout;
}

}  // namespace lanternix::platform
