/*
 * Two threads enter the gate's callback and are held there by a flag, so that a Close from a third
 * thread can be caught returning too early. Once the flag is set both calls finish, Close returns,
 * and a callback passed in afterwards is not run.
 */
#include "fetch/sink_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "engine_test_support.h"

namespace lanternix::fetch {
namespace {

// Calls of several workers are inside the sink at once; Close waits for them
// and cuts off every later call.
TEST(SinkGateTest, WorkersReportAtOnceAndCloseWaitsForCallsInProgress) {
  testing::RecordingSink sink;
  SinkGate gate(sink);
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  std::atomic<bool> release{false};
  const auto report = [&] {
    gate.Call([&](UpdateSink& target) {
      mostInside = std::max(mostInside.load(), ++inside);
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      target.OnJobEnded(1);
      --inside;
    });
  };
  std::thread first(report), second(report);
  while (mostInside < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  std::atomic<bool> closed{false};
  std::thread closer([&] {
    gate.Close();
    closed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(closed) << "Close returned while calls were in progress";
  // Must come before the joins: both callbacks loop until they see it, so joining first would hang
  // the test.
  release = true;
  first.join();
  second.join();
  closer.join();
  EXPECT_TRUE(closed);
  EXPECT_EQ(sink.Count("end"), 2);

  bool called = false;
  gate.Call([&](UpdateSink&) { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace lanternix::fetch
