// Downloads one feed address into a text: GET with the agent "Mozilla/4.0" and
// "Accept: */*", status 200 or 206 only, a time limit on the request, the
// shared stop flag and stop event ending a waiting request or a body in
// progress, pieces of at most 1,024 bytes with progress reports, and the
// per-user HTTP cache (conditional requests; our own conditional request
// answered 304 gives the cached body as a success).
//
// The stop flag and event belong to the application context and must outlive
// the fetcher and every download it started. Fetch blocks on the caller's
// thread and may run on many threads at once. Failures are only the result.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "fetch/http_cache.h"
#include "platform/sync.h"

namespace lanternix::fetch {

// Progress of one download, 0 to 100 percent (the percentage in the high 16
// bits of the progress message, whose low bits are 2).
class FetchProgress {
 public:
  virtual ~FetchProgress() = default;
  virtual void OnDownloadProgress(int percent) = 0;
};

// What a background download reports: progress, then done with the text
// (the message's low bits 1) or failed (0). Called on the download's thread.
class DownloadReceiver : public FetchProgress {
 public:
  virtual void OnDownloadDone(std::string text) = 0;
  virtual void OnDownloadFailed() = 0;
};

struct FetchLimits {
  std::chrono::milliseconds requestTimeout{25000};  // until the answer's headers
  std::chrono::milliseconds stallTimeout{25000};    // no body progress
  std::uint64_t maxBodyBytes = 64ull * 1024 * 1024;
  std::string caFile;  // extra trusted certificates (tests); empty: the system's
};

class HttpFetcher {
 public:
  HttpFetcher(std::atomic<std::int32_t>& stopFlag, platform::Event& stopEvent,
              FetchLimits limits = {}, HttpCache cache = {});

  // True with the whole body in text: a body of declared length replaces text,
  // one without is appended to it piece by piece. On failure text is unchanged,
  // except that pieces of a body without declared length stay appended.
  bool Fetch(const std::string& address, std::string& text,
             FetchProgress* progress = nullptr) const;

  // Clears the stop flag and downloads on a thread of its own, which reports to
  // the receiver and ends; nothing waits for it. The receiver is kept alive by
  // the thread until its last report.
  void StartDownload(const std::string& address, std::shared_ptr<DownloadReceiver> receiver) const;

 private:
  std::atomic<std::int32_t>& stopFlag_;
  platform::Event& stopEvent_;
  FetchLimits limits_;
  HttpCache cache_;
};

}  // namespace lanternix::fetch
