// The update of one channel on a worker thread: download the feed, parse it
// into a fresh document, load the stored document, merge, stamp and save it,
// and report to the sink. Works on a copy of the channel record taken when the
// job was made, so later edits, moves and deletions of the record do not reach
// it; it names its channel to the sink by the copy's node.
//
// When our conditional request is answered 304 and the data file is still as
// the last merge of that same body left it (the cache's merge record), the
// parse, merge and save are skipped: only the last-update time is written in
// place, and the recount sends the counts the record keeps for that file.
//
// A save that fails makes the job fail: its text goes to the status, and no
// new-item or recount report is sent, so the counts stay those of the file.
//
// The data-file locks must outlive the job; the sink gate is shared. The job
// holds its channel's file lock only around that file's load and merge and the
// writing of the new file; the flush and the file's putting in place run on a
// flush thread, with the file marked as saving meanwhile (DataFileLocks). On a
// worker, the job leaves its last steps (the merge recorded, the reports, the
// end) to its worker (WorkerPool::Defer), which runs them once the file is in
// place and a next job lets it, before it waits on the network, or when it has
// no job left; reports of several jobs of a worker may so interleave.
// Given a download fetched ahead (download_ahead.h), the job takes its feed
// from there; without one, it fetches the feed itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fetch/download_ahead.h"
#include "fetch/feed_parser.h"
#include "fetch/http_fetcher.h"
#include "fetch/sink_gate.h"
#include "fetch/worker_pool.h"
#include "model/channel_info.h"
#include "model/rss_doc.h"

namespace lanternix::fetch {

struct MergeOutcome;

class ChannelUpdateJob : public WorkerJob {
 public:
  ChannelUpdateJob(model::ChannelInfo channel, HttpFetcher fetcher, model::DataFileLocks& dataFileLocks,
                   std::shared_ptr<SinkGate> sink, AheadDownload download = {});

  void Run() override;

  const model::ChannelInfo& channel() const { return channel_; }

 private:
  // Runs the worker's deferred rests (all of them before the job waits on the
  // network, else those ready), then reports the start.
  void Start(bool beforeTheNetwork);
  // Loads, merges and begins the save; the rest is deferred to the worker.
  void MergeAndSave(model::RssDoc& fresh, FetchResult& fetched);

  model::ChannelInfo channel_;
  HttpFetcher fetcher_;
  model::DataFileLocks& dataFileLocks_;
  std::shared_ptr<SinkGate> sink_;
  AheadDownload download_;  // dropped with the job when it never runs
};

// What merging a download into the channel's stored document gave.
struct MergeOutcome {
  // The status text when the feed is not valid or the save failed; empty otherwise.
  std::string failure;
  model::RssDoc stored;               // the stored document after the merge, as saved (at most MaxNewsNum items)
  std::vector<model::RssItem> added;  // the new items that were saved, in feed order
  model::ItemCounts counts;           // of the data file as saved
};

// The steps after a successful download: parse the text into a fresh document,
// load the stored one (an unreadable file counts as none), merge, stamp the
// current time and save. With a cache, a successful save is recorded as the
// merge of that body. The save's folder flush is left to the end of the batch
// (platform::FlushDeferredFolders).
// The source gives the answer's charset and content type and the address that
// relative links resolve against (the channel's address when empty);
// bodyChecksum is the cache's checksum of text when the fetch gave one.
MergeOutcome MergeDownloadedFeed(const model::ChannelInfo& channel, std::string_view text,
                                 model::DataFileLocks& dataFileLocks, const HttpCache* cache = nullptr,
                                 const FeedSource& source = {}, std::string_view bodyChecksum = {});

// After a 304: when the cache's merge record says the data file holds the merge
// of this body, writes the last-update time in place and gives the file's counts
// from the record (the outcome's document stays empty: the file is not read);
// nothing when a full merge is needed (no record, a file changed since, a
// failed write). `recorded` is the record the fetch read with the body.
std::optional<MergeOutcome> ConfirmUnchangedFeed(const model::ChannelInfo& channel, std::string_view body,
                                                 const HttpCache& cache, model::DataFileLocks& dataFileLocks,
                                                 std::string_view bodyChecksum,
                                                 const std::optional<RecordedMerge>& recorded);

// "更新频道"%s"失败！请查看网络连接稍后再试。" and "更新频道"%s"失败！%s" in the code page.
std::string DownloadFailedText(const std::string& name);
std::string UpdateFailedText(const std::string& name, const std::string& reason);

}  // namespace lanternix::fetch
