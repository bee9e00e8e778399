// A fixed set of background threads that run jobs first come first served and
// tell their owner once when the last job of a burst has finished.
//
// The pool owns a job from AddJob until it has been run or discarded, and
// destroys it right after. The owner's OnAllJobsDone runs on the worker that
// finished the burst, with no pool lock held; the GUI turns it into a blocking
// call on its own thread. Start, StopAndWait and the destructor belong to the
// thread that owns the pool; AddJob, IsIdle and DiscardQueued may be called from
// any thread.
//
// Stopping: StopAndWait ends the workers from a thread of its own while the
// caller keeps dispatching its events (jobs wait for the caller in blocking
// calls), for at most 5,000 ms. A worker still busy after that is left to end
// on its own: it keeps the pool's shared state alive, and it reaches neither the
// owner nor anything the caller cut off in afterWorkersStopped.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace lanternix::fetch {

class WorkerJob {
 public:
  virtual ~WorkerJob() = default;
  // Carries out the job on a worker thread; the pool destroys it afterwards.
  virtual void Run() = 0;
  // Called instead of Run for a job that will never run; destroyed afterwards.
  virtual void Discard() {}
};

// The queue, the busy flags and the signals the workers share (worker_pool.cpp).
struct WorkerPoolState;

class WorkerPoolOwner {
 public:
  virtual ~WorkerPoolOwner() = default;
  // The queue is empty and no worker is busy (one call per burst).
  virtual void OnAllJobsDone() = 0;
};

class WorkerPool {
 public:
  // Called while StopAndWait waits: handles the caller's pending events and
  // returns false when the program is quitting (StopAndWait then returns at once).
  using Dispatch = std::function<bool()>;

  static constexpr std::chrono::milliseconds kStopWait{5000};

  WorkerPool();
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts threadCount workers; the owner (may be null) must stay valid until
  // StopAndWait has returned. False when a thread could not be started (those
  // already running are stopped) or the pool was started before.
  bool Start(int threadCount, WorkerPoolOwner* owner);
  // Queues the job; false when the pool is not running (the job is discarded)
  // or the job count could not be raised (the job stays queued).
  bool AddJob(std::unique_ptr<WorkerJob> job);
  // True when no job is queued or running.
  bool IsIdle() const;
  // Discards every queued job; running jobs go on.
  void DiscardQueued();

  // For a job's Run on a worker: keeps `rest`, the job's last steps, to be run
  // by the same worker later, so that what they wait for (a flush) overlaps
  // with the next jobs. A worker keeps up to kMaxDeferred rests, holding up to
  // kMaxDeferredBytes in all (`heldBytes`: what a rest keeps in memory), and
  // runs them in the order they were deferred: the oldest while the kept ones
  // pass either bound, those whose `ready` says they would not wait when a job
  // calls RunReadyDeferred, all of them when a job calls RunDeferred, and at
  // the latest before the worker waits for another job or ends; until then
  // their jobs count as running. A rest must hold no lock that another job may
  // wait for. Off the workers, rest runs at once.
  static constexpr std::size_t kMaxDeferred = 8;
  static constexpr std::size_t kMaxDeferredBytes = 8 * 1024 * 1024;
  static void Defer(std::function<void()> rest, std::function<bool()> ready = {}, std::size_t heldBytes = 0);
  // Runs every rest this worker deferred.
  static void RunDeferred();
  // Runs the deferred rests, oldest first, as long as they are ready.
  static void RunReadyDeferred();
  // Ends the workers and discards the queued jobs, waiting at most kStopWait
  // for running jobs while calling dispatch (when given) every few ms.
  // afterWorkersStopped runs on the stopping thread once the workers have ended
  // or the time is up, before StopAndWait returns.
  void StopAndWait(const Dispatch& dispatch = {}, std::function<void()> afterWorkersStopped = {},
                   std::chrono::milliseconds stopWait = kStopWait);

 private:
  std::shared_ptr<WorkerPoolState> state_;
  std::vector<std::thread> threads_;
  bool started_ = false;
};

}  // namespace lanternix::fetch
