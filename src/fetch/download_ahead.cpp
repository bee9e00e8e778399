#include "fetch/download_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

namespace lanternix::fetch {

// One address of a queued job and what became of its download.
struct AheadEntry {
  AheadEntry(std::string address, HttpFetcher fetcher) : address(std::move(address)), fetcher(std::move(fetcher)) {}

  enum class Stage { Queued, Fetching, Done, Gone };

  const std::string address;
  const HttpFetcher fetcher;
  Stage stage = Stage::Queued;
  bool fetchedAhead = false;     // started by a download thread, not by its job
  bool claimed = false;          // its job came for it, or gave it up
  bool dropped = false;          // its job gave it up
  FetchResult result;            // once Done, until taken
  std::condition_variable done;  // its job waits here for the download thread
};

// Shared with the download threads, so that one outliving Stop still finds it.
struct DownloadAheadState {
  DownloadAheadState(const std::atomic<std::int32_t>& stopFlag, int maxHeld) : stopFlag(stopFlag), maxHeld(maxHeld) {}

  const std::atomic<std::int32_t>& stopFlag;
  const int maxHeld;

  std::mutex lock;  // guards everything below and every entry's stage, flags and result
  // Each wait has its own condition, so that an event wakes only a thread it
  // concerns (one download thread per freed place, not all of them).
  std::condition_variable startable;  // download threads: CanStartLocked or stopping
  std::condition_variable slotFreed;  // jobs fetching their own: SlotFreeLocked
  std::condition_variable threadEnded;
  std::deque<std::shared_ptr<AheadEntry>> queued;  // not started, in queue order
  int connections = 0;                             // downloads at once; 0 before Start
  int running = 0;                                 // downloads in progress, here and on workers
  int unclaimed = 0;                               // started here for jobs that have not come for them yet
  int held = 0;                                    // finished here, waiting for their job
  bool stopping = false;
  int liveThreads = 0;

  bool SlotFreeLocked() const { return connections <= 0 || running < connections || stopping; }

  bool CanStartLocked() const {
    return !queued.empty() && running < connections && unclaimed < maxHeld && stopFlag.load() == 0;
  }

  void RemoveQueuedLocked(const std::shared_ptr<AheadEntry>& entry) {
    const auto found = std::find(queued.begin(), queued.end(), entry);
    if (found != queued.end()) queued.erase(found);
  }

  // The job has come for the entry, or dropped it: it no longer counts as
  // fetched or held for a job still to come. True when that frees a place, so
  // that a download thread may start one more.
  bool ClaimLocked(AheadEntry& entry) {
    if (entry.claimed) return false;
    entry.claimed = true;
    if (entry.stage == AheadEntry::Stage::Done) --held;
    if (!entry.fetchedAhead) return false;
    --unclaimed;
    return true;
  }

  // A connection was given back: one waiter of each kind may use it. Called
  // after the lock is released, so that the woken thread does not block on it.
  void ConnectionFreed() {
    startable.notify_one();
    slotFreed.notify_one();
  }

  // Call after the lock is released; the entry's job is told by its own condition.
  void FinishLocked(AheadEntry& entry, FetchResult result) {
    --running;
    // A download given up while it ran leaves nothing behind.
    if (entry.dropped) {
      entry.stage = AheadEntry::Stage::Gone;
      return;
    }
    entry.stage = AheadEntry::Stage::Done;
    entry.result = std::move(result);
    if (!entry.claimed) ++held;
  }
};

namespace {

// The entry's download; a fetch that throws (out of memory) fails like a
// network failure instead of taking its thread down.
FetchResult FetchEntry(const AheadEntry& entry) {
  try {
    return entry.fetcher.Fetch(entry.address);
  } catch (...) {
    FetchResult failed;
    failed.failure = FetchFailure::Other;
    failed.message = std::string(kCheckNetwork);
    failed.detail = "download failed";
    return failed;
  }
}

// A download thread: the earliest queued address whenever a connection is free
// and fewer than maxHeld downloads wait for their jobs.
void DownloadLoop(const std::shared_ptr<DownloadAheadState>& state) {
  std::unique_lock<std::mutex> hold(state->lock);
  for (;;) {
    state->startable.wait(hold, [&] { return state->stopping || state->CanStartLocked(); });
    if (state->stopping) break;
    std::shared_ptr<AheadEntry> entry = std::move(state->queued.front());
    state->queued.pop_front();
    entry->stage = AheadEntry::Stage::Fetching;
    entry->fetchedAhead = true;
    ++state->running;
    ++state->unclaimed;
    // One wake-up stands for one place; with more free, the next thread starts too.
    const bool another = state->CanStartLocked();
    hold.unlock();
    if (another) state->startable.notify_one();
    FetchResult result = FetchEntry(*entry);
    hold.lock();
    state->FinishLocked(*entry, std::move(result));
    hold.unlock();
    entry->done.notify_all();
    state->ConnectionFreed();
    entry.reset();
    hold.lock();
  }
  --state->liveThreads;
  state->threadEnded.notify_all();
}

}  // namespace

AheadDownload::AheadDownload(std::shared_ptr<DownloadAheadState> state, std::shared_ptr<AheadEntry> entry)
    : state_(std::move(state)), entry_(std::move(entry)) {}

AheadDownload::~AheadDownload() { Drop(); }

AheadDownload& AheadDownload::operator=(AheadDownload&& other) noexcept {
  if (this != &other) {
    Drop();
    state_ = std::move(other.state_);
    entry_ = std::move(other.entry_);
  }
  return *this;
}

FetchResult AheadDownload::Take() {
  const std::shared_ptr<DownloadAheadState> state = std::move(state_);
  const std::shared_ptr<AheadEntry> entry = std::move(entry_);
  if (!entry) return {};
  std::unique_lock<std::mutex> hold(state->lock);
  if (entry->stage == AheadEntry::Stage::Queued) {
    // Not started: this job fetches it, in a connection of the same budget.
    state->RemoveQueuedLocked(entry);
    entry->stage = AheadEntry::Stage::Fetching;
    state->ClaimLocked(*entry);
    state->slotFreed.wait(hold, [&] { return state->SlotFreeLocked(); });
    ++state->running;
    const bool another = state->SlotFreeLocked();
    hold.unlock();
    if (another) state->slotFreed.notify_one();
    FetchResult result = FetchEntry(*entry);
    hold.lock();
    --state->running;
    entry->stage = AheadEntry::Stage::Gone;
    hold.unlock();
    state->ConnectionFreed();
    return result;
  }
  const bool placeFreed = state->ClaimLocked(*entry);
  if (placeFreed) {
    hold.unlock();
    state->startable.notify_one();
    hold.lock();
  }
  entry->done.wait(hold, [&] { return entry->stage == AheadEntry::Stage::Done; });
  entry->stage = AheadEntry::Stage::Gone;
  return std::exchange(entry->result, {});
}

bool AheadDownload::IsDone() const {
  if (!entry_) return false;
  std::lock_guard<std::mutex> hold(state_->lock);
  return entry_->stage == AheadEntry::Stage::Done;
}

void AheadDownload::Drop() {
  const std::shared_ptr<DownloadAheadState> state = std::move(state_);
  const std::shared_ptr<AheadEntry> entry = std::move(entry_);
  if (!entry) return;
  bool placeFreed = false;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    if (entry->stage == AheadEntry::Stage::Queued) {
      state->RemoveQueuedLocked(entry);
      entry->stage = AheadEntry::Stage::Gone;
      return;
    }
    placeFreed = state->ClaimLocked(*entry);
    entry->dropped = true;
    // In progress, the download thread releases the body when its fetch ends.
    if (entry->stage == AheadEntry::Stage::Done) {
      entry->result = {};
      entry->stage = AheadEntry::Stage::Gone;
    }
  }
  if (placeFreed) state->startable.notify_one();
}

DownloadAhead::DownloadAhead(const std::atomic<std::int32_t>& stopFlag, int maxHeld)
    : state_(std::make_shared<DownloadAheadState>(stopFlag, std::max(maxHeld, 1))) {}

DownloadAhead::~DownloadAhead() { Stop(std::chrono::steady_clock::now() + std::chrono::seconds(5)); }

bool DownloadAhead::Start(int connections) {
  if (started_ || connections <= 0) return false;
  started_ = true;
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->connections = connections;
  }
  for (int i = 0; i < connections; ++i) {
    try {
      {
        std::lock_guard<std::mutex> hold(state_->lock);
        ++state_->liveThreads;
      }
      threads_.emplace_back([state = state_] { DownloadLoop(state); });
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> hold(state_->lock);
      --state_->liveThreads;
      return false;
    }
  }
  return true;
}

AheadDownload DownloadAhead::Add(const std::string& address, const HttpFetcher& fetcher) {
  auto entry = std::make_shared<AheadEntry>(address, fetcher);
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->queued.push_back(entry);
  }
  state_->startable.notify_one();
  return AheadDownload(state_, std::move(entry));
}

void DownloadAhead::Stop(std::chrono::steady_clock::time_point deadline) {
  if (stopped_) return;
  stopped_ = true;
  bool allEnded = false;
  {
    std::unique_lock<std::mutex> hold(state_->lock);
    state_->stopping = true;
    state_->startable.notify_all();
    state_->slotFreed.notify_all();
    allEnded = state_->threadEnded.wait_until(hold, deadline, [&] { return state_->liveThreads == 0; });
  }
  for (std::thread& thread : threads_) {
    if (allEnded) {
      thread.join();
    } else {
      thread.detach();
    }
  }
  threads_.clear();
}

DownloadAhead::Counts DownloadAhead::counts() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return {static_cast<int>(state_->queued.size()), state_->running, state_->held};
}

}  // namespace lanternix::fetch
