#include "fetch/channel_update_job.h"

#include <utility>
#include <vector>

#include "fetch/feed_parser.h"
#include "model/deleted_links.h"
#include "model/rss_doc.h"
#include "model/update_time.h"

namespace lanternix::fetch {
namespace {

// 更新频道" ... "失败！ and 请查看网络连接稍后再试。
constexpr std::string_view kUpdatingChannel = "\xB8\xFC\xD0\xC2\xC6\xB5\xB5\xC0\x22";
constexpr std::string_view kFailed = "\x22\xCA\xA7\xB0\xDC\xA3\xA1";
constexpr std::string_view kCheckNetwork =
    "\xC7\xEB\xB2\xE9\xBF\xB4\xCD\xF8\xC2\xE7\xC1\xAC\xBD\xD3\xC9\xD4\xBA\xF3\xD4\xD9\xCA\xD4\xA1\xA3";

}  // namespace

std::string UpdateFailedText(const std::string& name, const std::string& reason) {
  std::string text(kUpdatingChannel);
  text.append(name).append(kFailed).append(reason);
  return text;
}

std::string DownloadFailedText(const std::string& name) {
  return UpdateFailedText(name, std::string(kCheckNetwork));
}

ChannelUpdateJob::ChannelUpdateJob(model::ChannelInfo channel, HttpFetcher fetcher,
                                   std::mutex& dataFileLock, std::shared_ptr<SinkGate> sink)
    : channel_(std::move(channel)),
      fetcher_(std::move(fetcher)),
      dataFileLock_(dataFileLock),
      sink_(std::move(sink)) {}

MergeOutcome MergeDownloadedFeed(const model::ChannelInfo& channel, std::string_view text,
                                 std::mutex& dataFileLock) {
  MergeOutcome outcome;
  model::RssDoc fresh;
  fresh.address = channel.link;
  fresh.maxItems = channel.MaxNewsNum;
  const std::string parsed = ParseFeed(text, fresh, channel.MaxNewsNum);
  if (!parsed.empty()) {
    outcome.failure = UpdateFailedText(channel.name, parsed);
    return outcome;
  }
  model::RssDoc& stored = outcome.stored;
  const std::string loaded = stored.LoadDocument(channel.link, channel.MaxNewsNum, dataFileLock);
  if (!loaded.empty() && loaded != model::kResultEmpty) stored.ClearDocument();
  // Items the user deleted stay known while the feed still lists them.
  model::SkipDeletedItems(channel.link, fresh.items, dataFileLock);
  // The parsed items are not needed afterwards: new ones move instead of being copied.
  outcome.added = stored.MergeFeed(fresh, fresh.channel, std::move(fresh.items));
  stored.SetLastUpdate(model::CurrentUpdateTime());
  stored.SaveDocument(dataFileLock);
  return outcome;
}

void ChannelUpdateJob::Run() {
  if (channel_.Deleted) return;
  const model::NodeId node = channel_.item;
  sink_->Call([&](UpdateSink& sink) { sink.OnJobStarted(node); });
  std::string text;
  std::string failure = DownloadFailedText(channel_.name);
  if (fetcher_.Fetch(channel_.link, text)) {
    MergeOutcome merged = MergeDownloadedFeed(channel_, text, dataFileLock_);
    failure = std::move(merged.failure);
    if (failure.empty()) Report(merged, node);
  }
  if (!failure.empty()) sink_->Call([&](UpdateSink& sink) { sink.OnStatusText(failure); });
  sink_->Call([&](UpdateSink& sink) { sink.OnJobEnded(node); });
}

void ChannelUpdateJob::Report(const MergeOutcome& merged, model::NodeId node) {
  if (!merged.added.empty()) {
    sink_->Call([&](UpdateSink& sink) { sink.OnNewItemsForPopup(merged.added, node); });
    sink_->Call([&](UpdateSink& sink) { sink.OnNewItemsForShown(merged.added, node); });
  }
  sink_->Call([&](UpdateSink& sink) { sink.OnRecount(merged.stored, node); });
}

}  // namespace lanternix::fetch
