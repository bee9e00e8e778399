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

// The fresh document of a download, or the status text when it is not a valid feed.
std::string ParseFresh(const model::ChannelInfo& channel, std::string_view text, const FeedSource& source,
                       model::RssDoc& fresh) {
  fresh.address = channel.link;
  fresh.maxItems = channel.MaxNewsNum;
  const std::string parsed = ParseFeed(text, fresh, channel.MaxNewsNum, source);
  return parsed.empty() ? std::string() : UpdateFailedText(channel.name, parsed);
}

// A merge whose save is under way: the document and the new items as merged
// (counted as the save keeps them), and whether the data file, written and
// flushing in the background, went in place.
struct BegunMerge {
  MergeOutcome outcome;
  std::future<model::PlacedSave> placed;
};

// Loads the stored document, merges the fresh one into it, stamps the time and
// begins the save, which marks the file as saving until it is in place: the
// caller, holding the data file's lock, may let go of it at once.
BegunMerge BeginMerge(const model::ChannelInfo& channel, model::RssDoc& fresh, model::DataFileLocks& dataFileLocks) {
  BegunMerge begun;
  model::RssDoc& stored = begun.outcome.stored;
  const std::string loaded = stored.LoadDocument(channel.link, channel.MaxNewsNum, dataFileLocks);
  if (!loaded.empty() && loaded != model::kResultEmpty) stored.ClearDocument();
  // Items the user deleted stay known while the feed still lists them.
  model::SkipDeletedItems(channel.link, fresh.items, dataFileLocks);
  // The parsed items are not needed afterwards: new ones move instead of being copied.
  begun.outcome.added = stored.MergeFeed(fresh, fresh.channel, std::move(fresh.items));
  stored.SetLastUpdate(model::CurrentUpdateTime());
  std::string failure;
  begun.placed = model::SaveDataFileInBackground(stored, dataFileLocks, failure);
  if (!failure.empty()) {
    begun.outcome.failure = UpdateFailedText(channel.name, failure);
    begun.outcome.added.clear();
    return begun;
  }
  KeepWhatTheSaveKept(begun.outcome);
  begun.outcome.counts = stored.Counts();
  return begun;
}

// Waits until the begun save is in place and records the merge of this body
// in the cache. Needs no lock.
MergeOutcome FinishMerge(const model::ChannelInfo& channel, BegunMerge& begun, std::string_view text,
                         const HttpCache* cache, std::string_view bodyChecksum) {
  MergeOutcome& outcome = begun.outcome;
  if (!outcome.failure.empty()) return std::move(outcome);
  const model::PlacedSave saved = begun.placed.get();
  if (!saved.placed) {
    outcome.failure = UpdateFailedText(channel.name, std::string(model::kResultSaveFailed));
    outcome.added.clear();
    return std::move(outcome);
  }
  if (cache && saved.stamp) {
    const MergeRecord record = MergeRecordFor(model::DataFilePath(channel.link), *saved.stamp, channel.MaxNewsNum);
    cache->RecordMerge(channel.link, text, {record, outcome.counts}, bodyChecksum);
  }
  return std::move(outcome);
}

model::DataFileLocks::Guard LockDataFile(model::DataFileLocks& dataFileLocks, const model::ChannelInfo& channel) {
  return dataFileLocks.Lock(model::DataFilePath(channel.link).filename().string());
}

void Report(SinkGate& sink, const MergeOutcome& merged, model::NodeId node) {
  if (!merged.added.empty()) {
    sink.Call([&](UpdateSink& s) { s.OnNewItemsForPopup(merged.added, node); });
    sink.Call([&](UpdateSink& s) { s.OnNewItemsForShown(merged.added, node); });
  }
  sink.Call([&](UpdateSink& s) { s.OnRecount(merged.counts, node); });
}

void ReportEnd(SinkGate& sink, const std::string& failure, model::NodeId node) {
  if (!failure.empty()) sink.Call([&](UpdateSink& s) { s.OnJobFailed(node, failure); });
  sink.Call([&](UpdateSink& s) { s.OnJobEnded(node); });
}

// What a job leaves to its worker once its save is under way: wait until the
// file is in place, record the merge, report and end. It holds no lock.
struct SaveRest {
  model::ChannelInfo channel;
  HttpCache cache;
  std::shared_ptr<SinkGate> sink;
  std::string text;  // the body, kept only when there is no checksum to record the merge by
  std::string bodyChecksum;
  BegunMerge begun;

  bool Ready() const { return begun.placed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
  // What it keeps in memory until it runs: mostly the new items' texts.
  std::size_t HeldBytes() const {
    std::size_t bytes = sizeof(SaveRest) + text.size();
    for (const model::RssItem& item : begun.outcome.added)
      bytes += sizeof item + item.author.size() + item.category.size() + item.description.size() + item.link.size() +
               item.comments.size() + item.pubDate.size() + item.subject.size() + item.title.size() +
               item.legacyLink.size();
    return bytes;
  }
  void operator()() {
    const MergeOutcome merged = FinishMerge(channel, begun, text, &cache, bodyChecksum);
    if (merged.failure.empty()) Report(*sink, merged, channel.item);
    ReportEnd(*sink, merged.failure, channel.item);
  }
};

// Feeds above this size are parsed after the last job's rest, so that its end
// is not held up for long.
constexpr std::size_t kOverlappedParseLimit = 1024 * 1024;

}  // namespace

MergeOutcome MergeDownloadedFeed(const model::ChannelInfo& channel, std::string_view text,
                                 model::DataFileLocks& dataFileLocks, const HttpCache* cache, const FeedSource& source,
                                 std::string_view bodyChecksum) {
  model::RssDoc fresh;
  MergeOutcome outcome;
  outcome.failure = ParseFresh(channel, text, source, fresh);
  if (!outcome.failure.empty()) return outcome;
  // The load, the merge and the save of this file, with no other writer between.
  const model::DataFileLocks::Guard hold = LockDataFile(dataFileLocks, channel);
  BegunMerge begun = BeginMerge(channel, fresh, dataFileLocks);
  return FinishMerge(channel, begun, text, cache, bodyChecksum);
}

std::optional<MergeOutcome> ConfirmUnchangedFeed(const model::ChannelInfo& channel, std::string_view body,
                                                 const HttpCache& cache, model::DataFileLocks& dataFileLocks,
                                                 std::string_view bodyChecksum,
                                                 const std::optional<RecordedMerge>& recorded) {
  if (!recorded) return std::nullopt;
  const std::filesystem::path file = model::DataFilePath(channel.link);
  if (file.empty()) return std::nullopt;
  const model::DataFileLocks::Guard hold = dataFileLocks.Lock(file.filename().string());
  // Records are made only of files this program saved (version 1.1), with
  // their counts as saved; any later change of the file changes its stamp.
  if (MergeRecordOf(file, channel.MaxNewsNum) != recorded->record) return std::nullopt;
  const std::optional<model::DataFileStamp> stamp = model::WriteLastUpdateInPlace(file, model::CurrentUpdateTime());
  if (!stamp) return std::nullopt;
  // The in-place write changed the stamp: record the file as it is now.
  RecordedMerge now = *recorded;
  now.record.stamp = *stamp;
  cache.RecordMerge(channel.link, body, now, bodyChecksum);
  MergeOutcome outcome;
  outcome.counts = recorded->counts;
  return outcome;
}

void ChannelUpdateJob::Run() {
  if (channel_.Deleted) return;
  // The rests of this worker's last jobs wait for their saves' flushes and then
  // report. They all run before this job waits on the network; with a download
  // at hand, it is parsed first, and only the rests whose files are already in
  // place run before this job reports, the others stay while their flushes go on.
  const bool atHand = download_.IsDone();
  if (!atHand) Start(true);
  FetchResult fetched = download_ ? download_.Take() : fetcher_.Fetch(channel_.link);
  model::RssDoc fresh;
  std::string failure;
  const bool parseNow = fetched.ok && !fetched.fromCache304 && fetched.text.size() <= kOverlappedParseLimit;
  // After redirects, relative links resolve against where the feed was found.
  const FeedSource source{fetched.finalUrl, fetched.charset, fetched.contentType};
  if (parseNow) failure = ParseFresh(channel_, fetched.text, source, fresh);
  if (atHand) Start(false);
  if (!fetched.ok) {
    failure = UpdateFailedText(channel_.name, fetched.message + FailureCauseText(fetched));
  } else {
    std::optional<MergeOutcome> merged;
    if (fetched.fromCache304)
      merged = ConfirmUnchangedFeed(channel_, fetched.text, fetcher_.cache(), dataFileLocks_, fetched.bodyChecksum,
                                    fetched.merge);
    if (merged) {
      Report(*sink_, *merged, channel_.item);
    } else {
      if (!parseNow) failure = ParseFresh(channel_, fetched.text, source, fresh);
      if (failure.empty()) return MergeAndSave(fresh, fetched);
    }
  }
  ReportEnd(*sink_, failure, channel_.item);
}

void ChannelUpdateJob::Start(bool beforeTheNetwork) {
  if (beforeTheNetwork) {
    WorkerPool::RunDeferred();
  } else {
    WorkerPool::RunReadyDeferred();
  }
  sink_->Call([&](UpdateSink& sink) { sink.OnJobStarted(channel_.item); });
}

void ChannelUpdateJob::MergeAndSave(model::RssDoc& fresh, FetchResult& fetched) {
  BegunMerge begun;
  {
    const model::DataFileLocks::Guard hold = LockDataFile(dataFileLocks_, channel_);
    begun = BeginMerge(channel_, fresh, dataFileLocks_);
  }
  if (!begun.outcome.failure.empty()) {
    ReportEnd(*sink_, begun.outcome.failure, channel_.item);
    return;
  }
  // The flush and the file's putting in place run on in the background while
  // this worker goes on with its next jobs; the rest (the merge recorded, the
  // reports) follows when the file is in place and a job lets it, when a job
  // waits on the network, or when there is none. Only the counts and the new
  // items are reported, so the merged document goes now.
  begun.outcome.stored = {};
  std::string text = fetched.bodyChecksum.empty() ? std::move(fetched.text) : std::string();
  auto rest = std::make_shared<SaveRest>(
      SaveRest{channel_, fetcher_.cache(), sink_, std::move(text), std::move(fetched.bodyChecksum), std::move(begun)});
  WorkerPool::Defer([rest] { (*rest)(); }, [rest] { return rest->Ready(); }, rest->HeldBytes());
}

}  // namespace lanternix::fetch
