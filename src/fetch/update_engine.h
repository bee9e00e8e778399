// Keeps every channel current: decides on each 15-minute tick which channels are
// due, updates all channels or a subtree on command, stops a run, and runs one
// ChannelUpdateJob per channel on its worker pool. Also marks whole channels
// read or unread.
//
// Lives on one thread (the main window's, or the command line's main thread):
// every member is called there. The channel list, the data-file lock, the stop
// flag and stop event belong to the caller and must outlive the engine; jobs
// work on copies of channel records and report through the sink (update_sink.h).
// Before destroying the sink's owner, call Shutdown with the owner's dispatch.
// The saves of a run flush their folder once, when the pool has run dry.
// Each queued job's feed is downloaded ahead of it (download_ahead.h), so the
// workers' parses, merges and saves overlap with the downloads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "fetch/download_ahead.h"
#include "fetch/http_fetcher.h"
#include "fetch/sink_gate.h"
#include "fetch/update_sink.h"
#include "fetch/worker_pool.h"
#include "model/channel_list.h"
#include "platform/sync.h"

namespace lanternix::fetch {

// What the engine shares with the rest of the program, by reference.
struct UpdateContext {
  model::ChannelList& channels;
  model::DataFileLocks& dataFileLock;
  std::atomic<std::int32_t>& stopFlag;
  platform::Event& stopEvent;
};

class UpdateEngine : private WorkerPoolOwner {
 public:
  static constexpr int kPoolThreads = 3;
  static constexpr int kTickMinutes = 15;

  UpdateEngine(UpdateContext context, UpdateSink& sink, FetchLimits limits = {});
  ~UpdateEngine() override;
  UpdateEngine(const UpdateEngine&) = delete;
  UpdateEngine& operator=(const UpdateEngine&) = delete;

  // Starts the worker pool and as many download threads; false when a thread
  // could not be started.
  bool Start(int threadCount = kPoolThreads);
  // Called before jobs are queued so that read marks of the shown channel are
  // on disk before a job reads its file.
  void SetSaveShownDocument(std::function<void()> save) { saveShownDocument_ = std::move(save); }

  // Timer 1: queues every channel whose interval (below 15 counting as 15), in
  // 15-minute units, divides the tick counter; then counts the tick.
  void OnScheduleTick();
  void UpdateAll();
  // Depth first from the node (kTopLevel or kNoNode: the whole tree).
  void UpdateSelected(model::NodeId node);
  // The channels in these slots (those an import added), in the background
  // like any run; slots that are gone are skipped.
  void UpdateChannels(const std::vector<int>& indices);
  void StopUpdating();
  // The end of a run: on the sink's OnAllDone, and when a command queued nothing.
  void EndRun();
  // Stops downloads and the pool (dispatching while it waits) and closes the
  // way to the sink; jobs still running afterwards report nothing.
  void Shutdown(const WorkerPool::Dispatch& dispatch);

  // Sets `read` of every item of every channel from the node down. The selected
  // node's own rows are marked by markShown (the item list holds that
  // document); other channels are loaded, marked, saved and recounted. A save
  // that fails sends "更新频道"%s"失败！" with the reason as status text and
  // leaves that channel's counts as they were.
  void MarkChannels(model::NodeId node, bool read, model::NodeId selected, const std::function<void()>& markShown);

  std::int32_t tickCounter() const { return tickCounter_; }
  bool updating() const { return updating_; }
  bool stopping() const { return stopping_; }
  // Command availability: update commands while idle, stop while running and
  // not yet stopping.
  bool CanUpdate() const { return !updating_; }
  bool CanStop() const { return updating_ && !stopping_; }
  bool IsIdle() const { return pool_.IsIdle(); }
  // The downloads queued, running and held for jobs not yet run.
  DownloadAhead::Counts downloadsAhead() const { return ahead_.counts(); }

 private:
  void OnAllJobsDone() override;
  void StartRun();
  void SaveShownDocument();
  bool QueueChannel(int index);
  // Queues every channel below node; true when at least one job was queued.
  bool QueueSubtree(model::NodeId node);

  UpdateContext context_;
  FetchLimits limits_;
  std::shared_ptr<SinkGate> gate_;
  UpdateSink& sink_;
  std::function<void()> saveShownDocument_;
  std::int32_t tickCounter_ = 1;
  bool updating_ = false;
  bool stopping_ = false;
  bool shutDown_ = false;
  DownloadAhead ahead_;
  // Last, so that it stops before what its jobs use.
  WorkerPool pool_;
};

// Stores the counts in the record of the node, when the node is still a
// channel of the list (a deleted channel's node is gone).
void RecountNode(model::ChannelList& channels, model::NodeId node, model::ItemCounts counts);

}  // namespace lanternix::fetch
