// The update of one channel on a worker thread: download the feed, parse it
// into a fresh document, load the stored document, merge, stamp and save it,
// and report to the sink. Works on a copy of the channel record taken when the
// job was made, so later edits, moves and deletions of the record do not reach
// it; it names its channel to the sink by the copy's node.
//
// The data-file lock must outlive the job; the sink gate is shared.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fetch/http_fetcher.h"
#include "fetch/sink_gate.h"
#include "fetch/worker_pool.h"
#include "model/channel_info.h"
#include "model/rss_doc.h"

namespace lanternix::fetch {

struct MergeOutcome;

class ChannelUpdateJob : public WorkerJob {
 public:
  ChannelUpdateJob(model::ChannelInfo channel, HttpFetcher fetcher, std::mutex& dataFileLock,
                   std::shared_ptr<SinkGate> sink);

  void Run() override;

  const model::ChannelInfo& channel() const { return channel_; }

 private:
  void Report(const MergeOutcome& merged, model::NodeId node);

  model::ChannelInfo channel_;
  HttpFetcher fetcher_;
  std::mutex& dataFileLock_;
  std::shared_ptr<SinkGate> sink_;
};

// What merging a download into the channel's stored document gave.
struct MergeOutcome {
  std::string failure;  // the status text when the feed is not valid; empty otherwise
  model::RssDoc stored;  // the stored document after the merge
  std::vector<model::RssItem> added;  // the new items, in feed order
};

// The steps after a successful download: parse the text into a fresh document,
// load the stored one (an unreadable file counts as none), merge, stamp the
// current time and save (a failed save is not reported: the items stay new).
MergeOutcome MergeDownloadedFeed(const model::ChannelInfo& channel, std::string_view text,
                                 std::mutex& dataFileLock);

// "更新频道"%s"失败！请查看网络连接稍后再试。" and "更新频道"%s"失败！%s" in the code page.
std::string DownloadFailedText(const std::string& name);
std::string UpdateFailedText(const std::string& name, const std::string& reason);

}  // namespace lanternix::fetch
