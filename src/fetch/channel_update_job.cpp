#include "fetch/channel_update_job.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "fetch/failure_cause.h"
#include "fetch/feed_parser.h"
#include "model/data_file.h"
#include "model/data_file_key.h"
#include "model/deleted_links.h"
#include "model/rss_doc.h"
#include "model/update_time.h"

namespace lanternix::fetch {
namespace {

// 更新频道" ... "失败！
constexpr std::string_view kUpdatingChannel = "\xB8\xFC\xD0\xC2\xC6\xB5\xB5\xC0\x22";
constexpr std::string_view kFailed = "\x22\xCA\xA7\xB0\xDC\xA3\xA1";

}  // namespace

std::string UpdateFailedText(const std::string& name, const std::string& reason) {
  std::string text(kUpdatingChannel);
  text.append(name).append(kFailed).append(reason);
  return text;
}

std::string DownloadFailedText(const std::string& name) { return UpdateFailedText(name, std::string(kCheckNetwork)); }

ChannelUpdateJob::ChannelUpdateJob(model::ChannelInfo channel, HttpFetcher fetcher, model::DataFileLocks& dataFileLocks,
                                   std::shared_ptr<SinkGate> sink, AheadDownload download)
    : channel_(std::move(channel)),
      fetcher_(std::move(fetcher)),
      dataFileLocks_(dataFileLocks),
      sink_(std::move(sink)),
      download_(std::move(download)) {}

namespace {

// Makes the document and the list of new items what the save kept: the last
// maxItems items, new ones being at the end.
void KeepWhatTheSaveKept(MergeOutcome& outcome) {
  model::KeepSavedItems(outcome.stored);
  const std::size_t kept = outcome.stored.items.size();
  std::vector<model::RssItem>& added = outcome.added;
  if (added.size() > kept) added.erase(added.begin(), added.end() - static_cast<std::ptrdiff_t>(kept));
}

}  // namespace

MergeOutcome MergeDownloadedFeed(const model::ChannelInfo& channel, std::string_view text,
                                 model::DataFileLocks& dataFileLocks, const HttpCache* cache, const FeedSource& source,
                                 std::string_view bodyChecksum) {
  MergeOutcome outcome;
  model::RssDoc fresh;
  fresh.address = channel.link;
  fresh.maxItems = channel.MaxNewsNum;
  const std::string parsed = ParseFeed(text, fresh, channel.MaxNewsNum, source);
  if (!parsed.empty()) {
    outcome.failure = UpdateFailedText(channel.name, parsed);
    return outcome;
  }
  const std::filesystem::path file = model::DataFilePath(channel.link);
  // The load, the merge and the save of this file, with no other writer between.
  const model::DataFileLocks::Guard hold = dataFileLocks.Lock(file.filename().string());
  model::RssDoc& stored = outcome.stored;
  const std::string loaded = stored.LoadDocument(channel.link, channel.MaxNewsNum, dataFileLocks);
  if (!loaded.empty() && loaded != model::kResultEmpty) stored.ClearDocument();
  // Items the user deleted stay known while the feed still lists them.
  model::SkipDeletedItems(channel.link, fresh.items, dataFileLocks);
  // The parsed items are not needed afterwards: new ones move instead of being copied.
  outcome.added = stored.MergeFeed(fresh, fresh.channel, std::move(fresh.items));
  stored.SetLastUpdate(model::CurrentUpdateTime());
  const std::string saved = model::WriteDataFile(stored, dataFileLocks, platform::Durability::FolderFlushDeferred);
  if (!saved.empty()) {
    outcome.failure = UpdateFailedText(channel.name, saved);
    outcome.added.clear();
    return outcome;
  }
  KeepWhatTheSaveKept(outcome);
  if (cache) {
    if (const std::optional<MergeRecord> record = MergeRecordOf(file, channel.MaxNewsNum))
      cache->RecordMerge(channel.link, text, *record, bodyChecksum);
  }
  return outcome;
}

std::optional<MergeOutcome> ConfirmUnchangedFeed(const model::ChannelInfo& channel, std::string_view body,
                                                 const HttpCache& cache, model::DataFileLocks& dataFileLocks,
                                                 std::string_view bodyChecksum) {
  const std::filesystem::path file = model::DataFilePath(channel.link);
  if (file.empty()) return std::nullopt;
  const std::optional<MergeRecord> recorded = cache.LookupMerge(channel.link);
  if (!recorded) return std::nullopt;
  const model::DataFileLocks::Guard hold = dataFileLocks.Lock(file.filename().string());
  if (MergeRecordOf(file, channel.MaxNewsNum) != recorded) return std::nullopt;
  MergeOutcome outcome;
  model::RssDoc& stored = outcome.stored;
  if (!stored.LoadDocument(channel.link, channel.MaxNewsNum, dataFileLocks).empty() || stored.version != "1.1")
    return std::nullopt;
  const model::UpdateTime now = model::CurrentUpdateTime();
  if (!model::WriteLastUpdateInPlace(file, now)) return std::nullopt;
  stored.SetLastUpdate(now);
  if (const std::optional<MergeRecord> record = MergeRecordOf(file, channel.MaxNewsNum))
    cache.RecordMerge(channel.link, body, *record, bodyChecksum);
  KeepWhatTheSaveKept(outcome);
  return outcome;
}

void ChannelUpdateJob::Run() {
  if (channel_.Deleted) return;
  const model::NodeId node = channel_.item;
  sink_->Call([&](UpdateSink& sink) { sink.OnJobStarted(node); });
  const FetchResult fetched = download_ ? download_.Take() : fetcher_.Fetch(channel_.link);
  std::string failure;
  if (!fetched.ok) {
    failure = UpdateFailedText(channel_.name, fetched.message + FailureCauseText(fetched));
  } else {
    std::optional<MergeOutcome> merged;
    if (fetched.fromCache304)
      merged = ConfirmUnchangedFeed(channel_, fetched.text, fetcher_.cache(), dataFileLocks_, fetched.bodyChecksum);
    // After redirects, relative links resolve against where the feed was found.
    const FeedSource source{fetched.finalUrl, fetched.charset, fetched.contentType};
    if (!merged)
      merged =
          MergeDownloadedFeed(channel_, fetched.text, dataFileLocks_, &fetcher_.cache(), source, fetched.bodyChecksum);
    failure = std::move(merged->failure);
    if (failure.empty()) Report(*merged, node);
  }
  if (!failure.empty()) sink_->Call([&](UpdateSink& sink) { sink.OnJobFailed(node, failure); });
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
