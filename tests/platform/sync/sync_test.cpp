/*
 * Checks the waiting rules of Event, Semaphore and WaitForAny with real threads and short sleeps.
 * Helper threads count their successful waits in an atomic, and the tests poll that counter with a
 * bound, so a lost wake-up fails a test instead of hanging it. Waits with a timeout of 0ms serve
 * as probes, and a successful one takes the signal of an auto-reset event or one unit of a
 * semaphore.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace lanternix::platform {
namespace {

using namespace std::chrono_literals;

// Waits (a bounded time) until the counter reaches the value.
bool Reaches(const std::atomic<int>& counter, int value) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (counter.load() < value) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The threads hold a pointer to this object and a reference to the event, so the event must be
// declared first and outlive it. The destructor joins them, and the five-second wait bounds that
// join when a test stops early.
struct Waiters {
  explicit Waiters(Event& event, int count) {
    for (int i = 0; i < count; ++i)
      threads.emplace_back([&event, this] {
        if (event.Wait(5s)) ++woken;
      });
  }
  ~Waiters() {
    for (auto& thread : threads) thread.join();
  }
  std::atomic<int> woken{0};
  std::vector<std::thread> threads;
};

TEST(SyncTest, AnAutoResetEventWakesOneWaiterPerSet) {
  Event event(false, false);
  Waiters waiters(event, 3);
  std::this_thread::sleep_for(20ms);
  event.Set();
  ASSERT_TRUE(Reaches(waiters.woken, 1));
  // Leaves time for a wrong second wake-up to show.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(waiters.woken.load(), 1);
  EXPECT_FALSE(event.IsSet()) << "the waiter took the signal";
  event.Set();
  ASSERT_TRUE(Reaches(waiters.woken, 2));
  event.Set();
  ASSERT_TRUE(Reaches(waiters.woken, 3));
}

TEST(SyncTest, AManualResetEventWakesEveryWaiterAndStaysSet) {
  Event event(true, false);
  {
    Waiters waiters(event, 3);
    std::this_thread::sleep_for(20ms);
    event.Set();
    ASSERT_TRUE(Reaches(waiters.woken, 3));
  }
  EXPECT_TRUE(event.IsSet());
  EXPECT_TRUE(event.Wait(0ms));
  event.Reset();
  EXPECT_FALSE(event.Wait(0ms));
}

TEST(SyncTest, WaitsEndAfterTheirTimeout) {
  struct Case {
    const char* name;
    std::chrono::milliseconds timeout;
  };
  const Case cases[] = {{"zero", 0ms}, {"short", 40ms}, {"negative other than infinite", -5ms}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Event event(false, false);
    Semaphore semaphore(0, 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(c.timeout));
    EXPECT_FALSE(semaphore.Wait(c.timeout));
    EXPECT_EQ(WaitForAny({&event, &semaphore}, c.timeout), kWaitTimeout);
    // Three waits run one after the other, so 40ms must add up to at least 120ms. A negative
    // timeout counts as zero.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3 * std::max(c.timeout, 0ms));
  }
  Event initiallySet(false, true);
  EXPECT_TRUE(initiallySet.Wait(0ms));
  EXPECT_FALSE(initiallySet.Wait(0ms));
}

TEST(SyncTest, ASemaphoreCountsBetweenZeroAndItsMaximum) {
  Semaphore semaphore(1, 2);
  EXPECT_TRUE(semaphore.Release());
  EXPECT_EQ(semaphore.count(), 2);
  EXPECT_FALSE(semaphore.Release()) << "would pass the maximum";
  EXPECT_FALSE(semaphore.Release(0));
  EXPECT_EQ(semaphore.count(), 2);
  EXPECT_TRUE(semaphore.Wait(0ms));
  EXPECT_TRUE(semaphore.Wait(0ms));
  EXPECT_FALSE(semaphore.Wait(0ms));
  EXPECT_TRUE(semaphore.Release(2));
  EXPECT_FALSE(semaphore.Release(1));
  EXPECT_EQ(semaphore.count(), 2);
  // A starting count above the maximum is cut down to it: 5 becomes 3.
  EXPECT_EQ(Semaphore(5, 3).count(), 3);

  std::atomic<int> taken{0};
  std::thread waiter([&] {
    if (semaphore.Wait(0ms) && semaphore.Wait(0ms) && semaphore.Wait()) ++taken;
  });
  // The thread must first take the two units that are left. At the maximum of 2, this Release
  // would be refused and the last, unlimited wait would never end.
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(semaphore.Release());
  waiter.join();
  EXPECT_EQ(taken.load(), 1);
  EXPECT_EQ(semaphore.count(), 0);
}

TEST(SyncTest, WaitForAnyGivesTheIndexOfTheSignalledObjectAndTakesIt) {
  Event manual(true, false);
  Event automatic(false, false);
  Semaphore semaphore(0, 5);

  semaphore.Release(2);
  EXPECT_EQ(WaitForAny({&manual, &automatic, &semaphore}, 0ms), 2);
  EXPECT_EQ(semaphore.count(), 1);

  automatic.Set();
  // The semaphore still has one unit, so two objects are signalled and the lower index is
  // returned.
  EXPECT_EQ(WaitForAny({&manual, &automatic, &semaphore}, 0ms), 1) << "the first signalled one wins";
  EXPECT_FALSE(automatic.IsSet());

  manual.Set();
  EXPECT_EQ(WaitForAny({&manual, &automatic}, 0ms), 0);
  EXPECT_TRUE(manual.IsSet());
  EXPECT_EQ(WaitForAny({}, 10ms), kWaitTimeout);

  Event later(false, false);
  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    later.Set();
  });
  Event never(false, false);
  EXPECT_EQ(WaitForAny({&never, &later}), 1);
  setter.join();
}

}  // namespace
}  // namespace lanternix::platform
