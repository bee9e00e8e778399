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
