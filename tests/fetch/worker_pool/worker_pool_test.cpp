// The worker pool with jobs that wait until the test lets them finish, so that
// which jobs run, in which order and how many at once can be seen exactly.
#include "fetch/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace lanternix::fetch {
namespace {

using namespace std::chrono_literals;

// What the jobs did, shared with them.
struct Board {
  std::mutex lock;
  std::condition_variable changed;
  std::set<int> running;
  std::set<int> released;
  std::vector<int> started;
  std::vector<int> finished;
  std::vector<int> discarded;
  std::size_t mostAtOnce = 0;
  int allDone = 0;

  template <typename Ready>
  bool WaitFor(Ready ready, std::chrono::milliseconds limit = 5s) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, limit, [&] { return ready(); });
  }
  void Release(int id) {
    std::lock_guard<std::mutex> hold(lock);
    released.insert(id);
    changed.notify_all();
  }
};

class GatedJob : public WorkerJob {
 public:
  GatedJob(std::shared_ptr<Board> board, int id) : board_(std::move(board)), id_(id) {}

  void Run() override {
    std::unique_lock<std::mutex> hold(board_->lock);
    board_->started.push_back(id_);
    board_->running.insert(id_);
    board_->mostAtOnce = std::max(board_->mostAtOnce, board_->running.size());
    board_->changed.notify_all();
    board_->changed.wait(hold, [&] { return board_->released.count(id_) > 0; });
    board_->running.erase(id_);
    board_->finished.push_back(id_);
    board_->changed.notify_all();
  }
  void Discard() override {
    std::lock_guard<std::mutex> hold(board_->lock);
    board_->discarded.push_back(id_);
  }

 private:
  std::shared_ptr<Board> board_;
  int id_;
};

struct CountingOwner : WorkerPoolOwner {
  std::shared_ptr<Board> board;
  void OnAllJobsDone() override {
    std::lock_guard<std::mutex> hold(board->lock);
    ++board->allDone;
    board->changed.notify_all();
  }
};

class WorkerPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_.board = board_;
    ASSERT_TRUE(pool_.Start(3, &owner_));
  }
  void TearDown() override {
    for (int id = 0; id < 100; ++id) board_->Release(id);
  }
  void AddJobs(int count) {
    for (int id = 0; id < count; ++id) ASSERT_TRUE(pool_.AddJob(std::make_unique<GatedJob>(board_, id)));
  }

  std::shared_ptr<Board> board_ = std::make_shared<Board>();
  CountingOwner owner_;
  WorkerPool pool_;
};

TEST_F(WorkerPoolTest, TenJobsRunThreeAtATimeInOrderWithOneAllDone) {
  EXPECT_TRUE(pool_.IsIdle());
  AddJobs(10);
  EXPECT_FALSE(pool_.IsIdle());
  for (int next = 0; next < 10; ++next) {
    std::set<int> expected;
    for (int id = next; id < std::min(next + 3, 10); ++id) expected.insert(id);
    ASSERT_TRUE(board_->WaitFor([&] { return board_->running == expected; }));
    EXPECT_FALSE(pool_.IsIdle());
    board_->Release(next);
  }
  ASSERT_TRUE(board_->WaitFor([&] { return board_->allDone > 0; }));
  EXPECT_TRUE(pool_.IsIdle());
  std::this_thread::sleep_for(50ms);
  std::lock_guard<std::mutex> hold(board_->lock);
  EXPECT_EQ(board_->allDone, 1);
  EXPECT_EQ(board_->mostAtOnce, 3u);
  EXPECT_EQ(board_->finished, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(WorkerPoolTest, DiscardWhileThreeRunAndFiveWait) {
  AddJobs(8);
  ASSERT_TRUE(board_->WaitFor([&] { return board_->running.size() == 3; }));
  pool_.DiscardQueued();
  {
    std::lock_guard<std::mutex> hold(board_->lock);
    EXPECT_EQ(board_->discarded, (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(board_->allDone, 0);
  }
  EXPECT_FALSE(pool_.IsIdle());
  for (int id = 0; id < 3; ++id) board_->Release(id);
  ASSERT_TRUE(board_->WaitFor([&] { return board_->allDone > 0; }));
  std::this_thread::sleep_for(50ms);
  std::lock_guard<std::mutex> hold(board_->lock);
  EXPECT_EQ(board_->allDone, 1);
  EXPECT_EQ(std::set<int>(board_->started.begin(), board_->started.end()), (std::set<int>{0, 1, 2}));
  EXPECT_EQ(board_->started.size(), 3u);
}

// Running jobs wait for their blocking calls to be served by the stopping
// thread's dispatch; the waiting ones never run.
TEST_F(WorkerPoolTest, StopWhileJobsWaitKeepsDispatchingUntilTheWorkersEnd) {
  AddJobs(8);
  ASSERT_TRUE(board_->WaitFor([&] { return board_->running.size() == 3; }));
  int dispatched = 0;
  pool_.StopAndWait([&] {
    board_->Release(dispatched++ % 3);
    return true;
  });
  EXPECT_FALSE(pool_.AddJob(std::make_unique<GatedJob>(board_, 50)));
  std::lock_guard<std::mutex> hold(board_->lock);
  EXPECT_GE(dispatched, 3);
  EXPECT_EQ(std::set<int>(board_->started.begin(), board_->started.end()), (std::set<int>{0, 1, 2}));
  EXPECT_EQ(board_->started.size(), 3u);
  EXPECT_EQ(board_->finished.size(), 3u);
  EXPECT_EQ(board_->discarded, (std::vector<int>{3, 4, 5, 6, 7, 50}));
}

// A job that leaves its last steps to its worker (WorkerPool::Defer), the
// way an update job leaves its save to finish while the next job starts.
struct Events {
  std::mutex lock;
  std::vector<std::string> order;
  std::vector<std::thread::id> threads;
  void Note(const std::string& what) {
    std::lock_guard<std::mutex> hold(lock);
    order.push_back(what);
    threads.push_back(std::this_thread::get_id());
  }
};

class DeferringJob : public WorkerJob {
 public:
  DeferringJob(std::shared_ptr<Events> events, std::string name, bool defers, bool runsDeferredFirst,
               std::shared_ptr<Board> gate = nullptr)
      : events_(std::move(events)),
        name_(std::move(name)),
        defers_(defers),
        runsDeferredFirst_(runsDeferredFirst),
        gate_(std::move(gate)) {}
  void Run() override {
    if (gate_) gate_->WaitFor([&] { return !gate_->released.empty(); });
    if (runsDeferredFirst_) WorkerPool::RunDeferred();
    events_->Note(name_);
    if (defers_) WorkerPool::Defer([events = events_, name = name_] { events->Note("rest of " + name); });
  }

 private:
  std::shared_ptr<Events> events_;
  std::string name_;
  bool defers_;
  bool runsDeferredFirst_;
  std::shared_ptr<Board> gate_;
};

// A pool of one worker, with the board its owner counts on and the events of
// its deferring jobs.
struct OneWorker {
  std::shared_ptr<Board> board = std::make_shared<Board>();
  std::shared_ptr<Events> events = std::make_shared<Events>();
  CountingOwner owner;
  WorkerPool pool;

  OneWorker() {
    owner.board = board;
    EXPECT_TRUE(pool.Start(1, &owner));
  }
  std::vector<std::string> Order() {
    std::lock_guard<std::mutex> hold(events->lock);
    return events->order;
  }
};

// One worker: a job queued behind runs before the rest of the one before it,
// unless it asks for that rest first; either way the rest runs on the same
// worker, and the burst ends only after it.
TEST(WorkerPoolDeferTest, ADeferredRestRunsOnItsWorkerBeforeTheBurstEnds) {
  const struct {
    const char* name;
    bool nextRunsDeferredFirst;
    std::vector<std::string> order;
  } cases[] = {
      {"next job first", false, {"a", "b", "rest of a"}},
      {"next job asks for the rest", true, {"a", "rest of a", "b"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    OneWorker one;
    ASSERT_TRUE(one.pool.AddJob(std::make_unique<DeferringJob>(one.events, "a", true, false, one.board)));
    ASSERT_TRUE(one.pool.AddJob(std::make_unique<DeferringJob>(one.events, "b", false, row.nextRunsDeferredFirst)));
    one.board->Release(0);
    ASSERT_TRUE(one.board->WaitFor([&] { return one.board->allDone > 0; }));
    EXPECT_TRUE(one.pool.IsIdle());
    EXPECT_EQ(one.Order(), row.order);
    std::lock_guard<std::mutex> hold(one.events->lock);
    const std::vector<std::thread::id>& threads = one.events->threads;
    EXPECT_EQ(std::set<std::thread::id>(threads.begin(), threads.end()).size(), 1u);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
  }
}

// A job that first runs the rests that are ready, then defers its own, which
// says it is ready or not.
class ReadyDeferringJob : public WorkerJob {
 public:
  ReadyDeferringJob(std::shared_ptr<Events> events, std::string name, bool restReady, std::shared_ptr<Board> gate,
                    std::size_t heldBytes = 0)
      : events_(std::move(events)),
        name_(std::move(name)),
        restReady_(restReady),
        gate_(std::move(gate)),
        heldBytes_(heldBytes) {}
  void Run() override {
    if (gate_) gate_->WaitFor([&] { return !gate_->released.empty(); });
    WorkerPool::RunReadyDeferred();
    events_->Note(name_);
    WorkerPool::Defer([events = events_, name = name_] { events->Note("rest of " + name); },
                      [ready = restReady_] { return ready; }, heldBytes_);
  }

 private:
  std::shared_ptr<Events> events_;
  std::string name_;
  bool restReady_;
  std::shared_ptr<Board> gate_;
  std::size_t heldBytes_;
};

// One worker keeps several rests: they run in the order they were deferred,
// those ready when a job asks, the oldest when one too many is kept or they
// hold too much, and the others when no job is left.
TEST(WorkerPoolDeferTest, RestsRunInTheirOrderWhenReadyOrWhenTooManyWait) {
  constexpr int kJobs = static_cast<int>(WorkerPool::kMaxDeferred) + 2;
  const auto name = [](int i) { return "j" + std::to_string(i); };
  const auto rest = [&](int i) { return "rest of " + name(i); };
  std::vector<std::string> noneReady, allReady, firstNotReady;
  for (int i = 0; i < kJobs - 1; ++i) noneReady.push_back(name(i));
  noneReady.push_back(rest(0));
  noneReady.push_back(name(kJobs - 1));
  for (int i = 1; i < kJobs; ++i) noneReady.push_back(rest(i));
  for (int i = 0; i < kJobs; ++i) {
    allReady.push_back(name(i));
    allReady.push_back(rest(i));
  }
  for (int i = 0; i < kJobs - 1; ++i) firstNotReady.push_back(name(i));
  firstNotReady.push_back(rest(0));
  for (int i = 1; i < kJobs - 1; ++i) firstNotReady.push_back(rest(i));
  firstNotReady.push_back(name(kJobs - 1));
  firstNotReady.push_back(rest(kJobs - 1));
  // Each rest holds a third of the bound and a byte: two are kept, a third
  // runs the oldest.
  constexpr std::size_t kThirdAndOne = WorkerPool::kMaxDeferredBytes / 3 + 1;
  std::vector<std::string> twoHeld = {name(0), name(1)};
  for (int i = 2; i < kJobs; ++i) {
    twoHeld.push_back(name(i));
    twoHeld.push_back(rest(i - 2));
  }
  twoHeld.push_back(rest(kJobs - 2));
  twoHeld.push_back(rest(kJobs - 1));
  const struct {
    const char* name;
    std::function<bool(int)> ready;
    std::vector<std::string> order;
    std::size_t heldBytes = 0;
  } cases[] = {
      {"none ready", [](int) { return false; }, noneReady},
      {"all ready", [](int) { return true; }, allReady},
      {"the first not ready", [](int i) { return i != 0; }, firstNotReady},
      {"none ready, each holding a third of the bound", [](int) { return false; }, twoHeld, kThirdAndOne},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    OneWorker one;
    for (int i = 0; i < kJobs; ++i)
      ASSERT_TRUE(one.pool.AddJob(std::make_unique<ReadyDeferringJob>(one.events, name(i), row.ready(i),
                                                                      i == 0 ? one.board : nullptr, row.heldBytes)));
    one.board->Release(0);
    ASSERT_TRUE(one.board->WaitFor([&] { return one.board->allDone > 0; }));
    EXPECT_EQ(one.Order(), row.order);
  }
}

// A rest still deferred when the pool stops runs before its worker ends; off
// the workers a rest runs at once.
TEST(WorkerPoolDeferTest, AStopRunsTheDeferredRestAndOffTheWorkersItRunsAtOnce) {
  OneWorker one;
  auto gate = std::make_shared<Board>();
  ASSERT_TRUE(one.pool.AddJob(std::make_unique<DeferringJob>(one.events, "a", true, false, gate)));
  ASSERT_TRUE(one.pool.AddJob(std::make_unique<GatedJob>(one.board, 1)));
  ASSERT_TRUE(one.pool.AddJob(std::make_unique<DeferringJob>(one.events, "never", true, false)));
  gate->Release(0);
  ASSERT_TRUE(one.board->WaitFor([&] { return one.board->running.count(1) > 0; }));
  one.pool.StopAndWait([&] {
    one.board->Release(1);
    return true;
  });
  EXPECT_EQ(one.Order(), (std::vector<std::string>{"a", "rest of a"}));
  WorkerPool::Defer([&] { one.events->Note("here"); });
  std::lock_guard<std::mutex> hold(one.events->lock);
  ASSERT_EQ(one.events->order.size(), 3u);
  EXPECT_EQ(one.events->threads.back(), std::this_thread::get_id());
}

TEST(WorkerPoolLateWorkerTest, WorkerBusyPastTheStopWaitReachesNeitherPoolNorOwner) {
  auto board = std::make_shared<Board>();
  CountingOwner owner;
  owner.board = board;
  bool cutOff = false;
  {
    WorkerPool pool;
    ASSERT_TRUE(pool.Start(3, &owner));
    ASSERT_TRUE(pool.AddJob(std::make_unique<GatedJob>(board, 0)));
    ASSERT_TRUE(board->WaitFor([&] { return board->running.size() == 1; }));
    const auto started = std::chrono::steady_clock::now();
    pool.StopAndWait([] { return true; }, [&] { cutOff = true; }, 100ms);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  }
  EXPECT_TRUE(cutOff);
  board->Release(0);
  ASSERT_TRUE(board->WaitFor([&] { return board->finished.size() == 1; }));
  std::this_thread::sleep_for(50ms);
  std::lock_guard<std::mutex> hold(board->lock);
  EXPECT_EQ(board->allDone, 0);
}

}  // namespace
}  // namespace lanternix::fetch
