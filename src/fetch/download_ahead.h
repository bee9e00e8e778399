// The downloads of queued update jobs, fetched ahead of the jobs so that a
// worker's network slot does not sit idle while it parses, merges and saves.
//
// The engine adds each job's address when it queues the job, in queue order,
// and hands the job the AheadDownload it got. Threads of our own fetch the
// addresses in that order with the job's fetcher (its cache, limits and stop
// signal). When the job runs it takes its download: a finished one at once, one
// in progress after waiting for it, one not yet started by claiming it and
// fetching it on the worker itself, so no job waits on a download nobody does.
//
// Limits: at most `connections` downloads run at a time, the threads here and
// the workers that fetch their own together, and at most `maxHeld` downloads
// are started or held for jobs that have not come for them yet (each holds one
// body). While the stop flag is raised no download is started here: a stopped
// run's queued jobs are discarded, and a job taken meanwhile fetches its own
// (which the stop flag ends at once).
//
// Add, Start and Stop belong to the thread that owns the engine; AheadDownload
// may be taken or dropped on any thread. Destroying (or discarding) an
// AheadDownload that was not taken drops it: not started, it is never fetched;
// in progress, its body is released when the fetch ends; held, it is released.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fetch/http_fetcher.h"

namespace lanternix::fetch {

// The shared queue and counts of the downloads (download_ahead.cpp).
struct DownloadAheadState;
struct AheadEntry;

// One job's download, from when the job is queued until it is taken or dropped.
class AheadDownload {
 public:
  AheadDownload() = default;
  AheadDownload(std::shared_ptr<DownloadAheadState> state, std::shared_ptr<AheadEntry> entry);
  ~AheadDownload();
  AheadDownload(AheadDownload&& other) noexcept = default;
  AheadDownload& operator=(AheadDownload&& other) noexcept;
  AheadDownload(const AheadDownload&) = delete;
  AheadDownload& operator=(const AheadDownload&) = delete;

  // False for an empty handle (and after Take or Drop).
  explicit operator bool() const { return entry_ != nullptr; }
  // True when the download has ended and Take will not wait.
  bool IsDone() const;
  // The download's result, waiting for it or fetching it here as needed. Once.
  FetchResult Take();
  // Gives up the download; nothing of it stays behind.
  void Drop();

 private:
  std::shared_ptr<DownloadAheadState> state_;
  std::shared_ptr<AheadEntry> entry_;
};

class DownloadAhead {
 public:
  static constexpr int kMaxHeld = 6;

  // The stop flag is the one the jobs' fetchers obey; it must outlive every
  // download thread (those left running after Stop's wait too).
  explicit DownloadAhead(const std::atomic<std::int32_t>& stopFlag, int maxHeld = kMaxHeld);
  ~DownloadAhead();
  DownloadAhead(const DownloadAhead&) = delete;
  DownloadAhead& operator=(const DownloadAhead&) = delete;

  // Starts `connections` download threads (the most downloads at once); false
  // when a thread could not be started or it was started before. Until Start,
  // and after Stop, jobs fetch their own downloads.
  bool Start(int connections);
  // Queues the address behind those added before.
  AheadDownload Add(const std::string& address, const HttpFetcher& fetcher);
  // Ends the threads: downloads not started are left to their jobs, those in
  // progress end as their fetch does. Waits until the deadline at most; threads
  // still fetching then end on their own. Once; later calls do nothing.
  void Stop(std::chrono::steady_clock::time_point deadline);

  // What is here now: addresses not started, downloads running, bodies held.
  struct Counts {
    int queued = 0;
    int running = 0;
    int held = 0;
  };
  Counts counts() const;

 private:
  std::shared_ptr<DownloadAheadState> state_;
  std::vector<std::thread> threads_;
  bool started_ = false;
  bool stopped_ = false;
};

}  // namespace lanternix::fetch
