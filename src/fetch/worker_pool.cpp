#include "fetch/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/sync.h"

namespace lanternix::fetch {
// Everything the workers reach; shared with them so that a worker outliving
// the stop still finds it.
struct WorkerPoolState {
  platform::Semaphore jobCount{0, 0x7FFFFFFF};
  platform::Event stop{true, false};

  std::mutex lock;  // guards queue, busy and liveWorkers
  std::deque<std::unique_ptr<WorkerJob>> queue;
  std::vector<std::int32_t> busy;
  int liveWorkers = 0;
  std::condition_variable workerEnded;

  // Held while the owner is called, so that the stop can cut the owner off.
  std::mutex ownerLock;
  WorkerPoolOwner* owner = nullptr;

  bool BurstOverLocked() const {
    return queue.empty() && std::none_of(busy.begin(), busy.end(), [](std::int32_t b) { return b; });
  }

  void NotifyOwner() {
    std::lock_guard<std::mutex> hold(ownerLock);
    if (owner) owner->OnAllJobsDone();
  }

  std::deque<std::unique_ptr<WorkerJob>> TakeQueue() {
    std::lock_guard<std::mutex> hold(lock);
    return std::exchange(queue, {});
  }
};

namespace {

constexpr std::chrono::milliseconds kDispatchInterval{20};

void DiscardAll(std::deque<std::unique_ptr<WorkerJob>> jobs) {
  for (auto& job : jobs) {
    job->Discard();
    job.reset();
  }
}

void RunJob(std::unique_ptr<WorkerJob> job) {
  try {
    job->Run();
  } catch (...) {
    // A failing job must not take its worker down; it reports through its own sink.
  }
}

// A job's rest, whether it would run now without waiting, and what it keeps in memory.
struct DeferredRest {
  std::function<void()> rest;
  std::function<bool()> ready;
  std::size_t heldBytes = 0;
};

// A worker's deferred rests, oldest first, with the bytes they hold.
struct DeferredRests {
  std::deque<DeferredRest> rests;
  std::size_t heldBytes = 0;

  bool empty() const { return rests.empty(); }
};

// The deferred rests of the last jobs of the worker on this thread, oldest
// first (none off the workers).
thread_local DeferredRests* t_deferred = nullptr;

void RunOldestRest() {
  const std::function<void()> rest = std::move(t_deferred->rests.front().rest);
  t_deferred->heldBytes -= t_deferred->rests.front().heldBytes;
  t_deferred->rests.pop_front();
  try {
    rest();
  } catch (...) {
    // As for a job: the worker goes on.
  }
}

void RunDeferredHere() {
  while (t_deferred && !t_deferred->empty()) RunOldestRest();
}

void RunReadyDeferredHere() {
  while (t_deferred && !t_deferred->empty() && (!t_deferred->rests.front().ready || t_deferred->rests.front().ready()))
    RunOldestRest();
}

// The worker's job is done: it is no longer busy, and the owner hears when
// that ended the burst.
void EndTurn(WorkerPoolState& state, std::size_t index) {
  bool burstOver = false;
  {
    std::lock_guard<std::mutex> hold(state.lock);
    state.busy[index] = 0;
    burstOver = state.BurstOverLocked();
  }
  if (burstOver) state.NotifyOwner();
}

void WorkerLoop(const std::shared_ptr<WorkerPoolState>& state, std::size_t index) {
  DeferredRests deferred;
  t_deferred = &deferred;
  for (;;) {
    int signalled = platform::kWaitTimeout;
    // With jobs' rests deferred, a job ready at once runs before them (their
    // waits overlap with it); otherwise they run now, and the worker stays
    // busy until they have.
    if (!deferred.empty())
      signalled = platform::WaitForAny({&state->stop, &state->jobCount}, std::chrono::milliseconds(0));
    if (!deferred.empty() && signalled != 1) {
      RunDeferredHere();
      EndTurn(*state, index);
    }
    if (signalled == platform::kWaitTimeout) signalled = platform::WaitForAny({&state->stop, &state->jobCount});
    // A stop signalled while this worker was being woken for a job wins too.
    if (signalled == 0 || state->stop.IsSet()) break;
    std::unique_ptr<WorkerJob> job;
    {
      std::lock_guard<std::mutex> hold(state->lock);
      if (state->queue.empty()) continue;
      job = std::move(state->queue.front());
      state->queue.pop_front();
      state->busy[index] = 1;
    }
    RunJob(std::move(job));
    if (deferred.empty()) EndTurn(*state, index);
  }
  RunDeferredHere();
  t_deferred = nullptr;
  std::lock_guard<std::mutex> hold(state->lock);
  --state->liveWorkers;
  state->workerEnded.notify_all();
}

// The stop itself: ends the workers, waits for them up to the limit, discards
// what is still queued and cuts the owner off. True when every worker ended.
bool StopWorkers(WorkerPoolState& state, std::chrono::milliseconds stopWait) {
  state.stop.Set();
  bool allEnded = false;
  {
    std::unique_lock<std::mutex> hold(state.lock);
    allEnded = state.workerEnded.wait_for(hold, stopWait, [&] { return state.liveWorkers == 0; });
  }
  DiscardAll(state.TakeQueue());
  std::lock_guard<std::mutex> hold(state.ownerLock);
  state.owner = nullptr;
  return allEnded;
}

}  // namespace

WorkerPool::WorkerPool() : state_(std::make_shared<WorkerPoolState>()) {}

WorkerPool::~WorkerPool() { StopAndWait(); }

bool WorkerPool::Start(int threadCount, WorkerPoolOwner* owner) {
  if (started_ || threadCount <= 0) return false;
  started_ = true;
  state_->owner = owner;
  state_->busy.assign(static_cast<std::size_t>(threadCount), 0);
  for (int i = 0; i < threadCount; ++i) {
    try {
      {
        std::lock_guard<std::mutex> hold(state_->lock);
        ++state_->liveWorkers;
      }
      threads_.emplace_back([state = state_, i] { WorkerLoop(state, static_cast<std::size_t>(i)); });
    } catch (const std::system_error&) {
      {
        std::lock_guard<std::mutex> hold(state_->lock);
        --state_->liveWorkers;
      }
      StopAndWait();
      return false;
    }
  }
  return true;
}

bool WorkerPool::AddJob(std::unique_ptr<WorkerJob> job) {
  if (!job) return false;
  if (!started_ || state_->stop.IsSet()) {
    job->Discard();
    return false;
  }
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->queue.push_back(std::move(job));
  }
  return state_->jobCount.Release();
}

bool WorkerPool::IsIdle() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->BurstOverLocked();
}

void WorkerPool::DiscardQueued() { DiscardAll(state_->TakeQueue()); }

void WorkerPool::Defer(std::function<void()> rest, std::function<bool()> ready, std::size_t heldBytes) {
  if (!t_deferred) {
    rest();
    return;
  }
  t_deferred->rests.push_back({std::move(rest), std::move(ready), heldBytes});
  t_deferred->heldBytes += heldBytes;
  // Bytes are held only by kept rests, so either bound leaves one to run.
  while (t_deferred->rests.size() > kMaxDeferred || t_deferred->heldBytes > kMaxDeferredBytes) RunOldestRest();
}

void WorkerPool::RunDeferred() { RunDeferredHere(); }

void WorkerPool::RunReadyDeferred() { RunReadyDeferredHere(); }

void WorkerPool::StopAndWait(const Dispatch& dispatch, std::function<void()> afterWorkersStopped,
                             std::chrono::milliseconds stopWait) {
  if (!started_ || threads_.empty()) {
    if (afterWorkersStopped) afterWorkersStopped();
    return;
  }
  // Signalled here, before any dispatching, so that no worker freed by a
  // dispatched call takes another job.
  state_->stop.Set();
  auto stopped = std::make_shared<platform::Event>(true, false);
  std::thread stopper([state = state_, threads = std::move(threads_), stopped, after = std::move(afterWorkersStopped),
                       stopWait]() mutable {
    const bool allEnded = StopWorkers(*state, stopWait);
    for (auto& thread : threads) {
      if (allEnded) {
        thread.join();
      } else {
        thread.detach();
      }
    }
    if (after) after();
    stopped->Set();
  });
  threads_.clear();
  for (;;) {
    if (dispatch && !dispatch()) {
      stopper.detach();
      return;
    }
    if (stopped->Wait(dispatch ? kDispatchInterval : platform::kInfinite)) break;
  }
  stopper.join();
}

}  // namespace lanternix::fetch
