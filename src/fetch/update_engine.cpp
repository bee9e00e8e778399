#include "fetch/update_engine.h"

#include <algorithm>
#include <chrono>

#include "fetch/channel_update_job.h"
#include "model/data_file.h"
#include "platform/atomic_file.h"

namespace lanternix::fetch {

UpdateEngine::UpdateEngine(UpdateContext context, UpdateSink& sink, FetchLimits limits)
    : context_(context),
      limits_(std::move(limits)),
      gate_(std::make_shared<SinkGate>(sink)),
      sink_(sink),
      ahead_(context.stopFlag) {
  // The workers keep their connections: channels on one host share them.
  limits_.reuseConnections = true;
}

UpdateEngine::~UpdateEngine() { Shutdown({}); }

// As many download connections as workers: servers see no more at once than
// when each worker fetched its own feed.
bool UpdateEngine::Start(int threadCount) { return pool_.Start(threadCount, this) && ahead_.Start(threadCount); }

void UpdateEngine::SaveShownDocument() {
  if (saveShownDocument_) saveShownDocument_();
}

bool UpdateEngine::QueueChannel(int index) {
  if (index < 0 || index >= context_.channels.RecordCount()) return false;
  const model::ChannelInfo& record = context_.channels.Record(index);
  HttpFetcher fetcher(context_.stopFlag, context_.stopEvent, limits_);
  // Queued before the job, so that no worker takes the job before its download exists.
  AheadDownload download = record.Deleted ? AheadDownload() : ahead_.Add(record.link, fetcher);
  return pool_.AddJob(std::make_unique<ChannelUpdateJob>(record, std::move(fetcher), context_.dataFileLock, gate_,
                                                         std::move(download)));
}

void UpdateEngine::OnScheduleTick() {
  SaveShownDocument();
  context_.stopFlag.store(0);
  bool added = false;
  for (int index = 0; index < context_.channels.RecordCount(); ++index) {
    const model::ChannelInfo& record = context_.channels.Record(index);
    if (record.Deleted) continue;
    const std::int32_t units = std::max(record.TTU, kTickMinutes) / kTickMinutes;
    if (tickCounter_ % units == 0) added = QueueChannel(index) || added;
  }
  if (added) StartRun();
  ++tickCounter_;
}

void UpdateEngine::UpdateAll() { UpdateSelected(model::kTopLevel); }

void UpdateEngine::UpdateSelected(model::NodeId node) {
  SaveShownDocument();
  StartRun();
  // Only a run that queued nothing ends here: a queued job may already have
  // finished, and its all-done report, not this check, ends the run then.
  if (!QueueSubtree(context_.channels.Contains(node) ? node : model::kTopLevel)) EndRun();
}

void UpdateEngine::UpdateChannels(const std::vector<int>& indices) {
  SaveShownDocument();
  bool added = false;
  for (const int index : indices) {
    if (index >= 0 && index < context_.channels.RecordCount() && !context_.channels.Record(index).Deleted)
      added = QueueChannel(index) || added;
  }
  if (added && !updating_) StartRun();
}

bool UpdateEngine::QueueSubtree(model::NodeId node) {
  const model::ChannelList& channels = context_.channels;
  if (node != model::kTopLevel && !channels.IsGroup(node)) return QueueChannel(channels.Payload(node));
  bool queued = false;
  for (const model::NodeId child : channels.Children(node)) queued = QueueSubtree(child) || queued;
  return queued;
}

void UpdateEngine::StartRun() {
  updating_ = true;
  stopping_ = false;
  context_.stopFlag.store(0);
  sink_.OnRunStateChanged(true);
}

void UpdateEngine::EndRun() {
  const bool wasUpdating = updating_;
  updating_ = false;
  stopping_ = false;
  context_.stopFlag.store(0);
  context_.stopEvent.Reset();
  if (wasUpdating) sink_.OnRunStateChanged(false);
}

void UpdateEngine::StopUpdating() {
  stopping_ = true;
  context_.stopFlag.store(1);
  context_.stopEvent.Set();
  pool_.DiscardQueued();
  // Discarding the whole queue before any worker took a job leaves a burst
  // without an all-done notification; end the run here instead of waiting.
  if (pool_.IsIdle()) EndRun();
}

void UpdateEngine::Shutdown(const WorkerPool::Dispatch& dispatch) {
  if (shutDown_) return;
  shutDown_ = true;
  const auto deadline = std::chrono::steady_clock::now() + WorkerPool::kStopWait;
  context_.stopFlag.store(1);
  context_.stopEvent.Set();
  pool_.StopAndWait(dispatch, [gate = gate_] { gate->Close(); });
  // The stop flag started no download since; those in progress have ended or end soon.
  ahead_.Stop(deadline);
  platform::FlushDeferredFolders();
}

void UpdateEngine::OnAllJobsDone() {
  // The jobs' saves left their folder's flush to the end of the batch.
  platform::FlushDeferredFolders();
  gate_->Call([](UpdateSink& sink) { sink.OnAllDone(); });
}

void UpdateEngine::MarkChannels(model::NodeId node, bool read, model::NodeId selected,
                                const std::function<void()>& markShown) {
  model::ChannelList& channels = context_.channels;
  const model::NodeId from = channels.Contains(node) ? node : model::kTopLevel;
  for (const int index : channels.ChannelsInSubtree(from)) {
    const model::ChannelInfo record = channels.Record(index);
    if (record.item == selected && channels.Contains(selected)) {
      if (markShown) markShown();
      continue;
    }
    // The load, the marks and the save of this file, with no job's save between.
    const model::DataFileLocks::Guard hold =
        context_.dataFileLock.Lock(model::DataFilePath(record.link).filename().string());
    model::RssDoc doc;
    if (!doc.LoadDocument(record.link, record.MaxNewsNum, context_.dataFileLock).empty()) continue;
    for (model::RssItem& item : doc.items) item.read = read ? 1 : 0;
    const std::string saved = doc.SaveDocument(context_.dataFileLock);
    if (!saved.empty()) {
      sink_.OnStatusText(UpdateFailedText(record.name, saved));
      continue;
    }
    model::KeepSavedItems(doc);  // count what the save kept
    RecountNode(channels, record.item, doc.Counts());
  }
}

void RecountNode(model::ChannelList& channels, model::NodeId node, model::ItemCounts counts) {
  if (!channels.Contains(node) || channels.IsGroup(node)) return;
  const int index = channels.Payload(node);
  if (index < 0 || index >= channels.RecordCount()) return;
  channels.SetCounts(index, counts.total, counts.unread);
}

}  // namespace lanternix::fetch
