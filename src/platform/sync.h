// Events and semaphores with time-outs, and a wait for any of several of them.
//
// Event: manual reset (stays set until Reset) or auto reset (one waiter takes
// it). Semaphore: a count between 0 and a maximum. WaitForAny returns the index
// of the first object that was signalled (taking it, for auto-reset events and
// semaphores) or kWaitTimeout. All members are thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>

namespace lanternix::platform {

// The platform's critical section is a plain mutex.
using CriticalSection = std::mutex;

constexpr int kWaitTimeout = -1;
constexpr std::chrono::milliseconds kInfinite{-1};

class Waitable {
 public:
  virtual ~Waitable() = default;
  // Takes the signal when available (must be called with the shared lock held).
  virtual bool TryTake() = 0;
};

class Event : public Waitable {
 public:
  Event(bool manualReset, bool initiallySet);
  void Set();
  void Reset();
  bool IsSet() const;
  // True when signalled within the time-out (kInfinite waits forever).
  bool Wait(std::chrono::milliseconds timeout = kInfinite);
  bool TryTake() override;

 private:
  const bool manualReset_;
  bool set_;
};

class Semaphore : public Waitable {
 public:
  Semaphore(int initialCount, int maximumCount);
  // False (and no change) when the count would pass the maximum.
  bool Release(int count = 1);
  bool Wait(std::chrono::milliseconds timeout = kInfinite);
  int count() const;
  bool TryTake() override;

 private:
  int count_;
  const int maximum_;
};

int WaitForAny(std::initializer_list<Waitable*> objects, std::chrono::milliseconds timeout = kInfinite);

}  // namespace lanternix::platform
