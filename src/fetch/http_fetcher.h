// Downloads one feed address into a text: GET with the agent "Mozilla/4.0" and
// "Accept: */*", compressed transfers accepted, status 200 or 206 only, a time
// limit on the request, a minimum speed and a total deadline, the shared stop
// flag and stop event ending a waiting request or a body in progress, pieces of
// at most 1,024 bytes with progress reports, connections kept per thread for
// the next request when asked, and the per-user HTTP cache (conditional requests; our own
// conditional request answered 304 gives the cached body as a success).
//
// The stop flag and event belong to the application context and must outlive
// the fetcher and every download it started. Fetch blocks on the caller's
// thread and may run on many threads at once. Failures are only the result.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fetch/http_cache.h"
#include "platform/sync.h"

namespace lanternix::fetch {

// Why a download failed.
enum class FetchFailure {
  None,
  HttpStatus,      // an answer other than 200 or 206 (or a 304 we did not ask for)
  Timeout,         // no answer in time, a stalled body, or past the total deadline
  TooSlow,         // the body came slower than the minimum speed
  TooLarge,        // the body (decoded) or its declared length above the cap
  Tls,             // the secure connection failed (certificate, handshake)
  NameResolution,  // the server's name (or the proxy's) is unknown
  Connection,      // refused, reset or cut connection
  Cancelled,       // the stop flag or event
  Other,
};

// 请查看网络连接稍后再试。: the reason a failed download gives the user, in the code page.
inline constexpr std::string_view kCheckNetwork =
    "\xC7\xEB\xB2\xE9\xBF\xB4\xCD\xF8\xC2\xE7\xC1\xAC\xBD\xD3\xC9\xD4\xBA\xF3\xD4\xD9\xCA\xD4\xA1\xA3";

// The one result of a download.
struct FetchResult {
  bool ok = false;
  std::string text;                    // the whole body on success (the cached one after a 304)
  long status = 0;                     // the answer's HTTP status; 0: no answer
  std::string contentType;             // media type, lower case, without parameters
  std::string charset;                 // the charset parameter of Content-Type, lower case; may be empty
  std::string finalUrl;                // the address after redirects
  bool fromCache304 = false;           // text is our cached body, confirmed by a 304
  std::string bodyChecksum;            // the cache entry's checksum of text; empty when not cached
  std::optional<RecordedMerge> merge;  // after a 304: the cache entry's merge record, if any
  FetchFailure failure = FetchFailure::None;
  // On failure: the reason for the user, in the code page ("请查看网络连接稍后再试。",
  // which the update message appends to "更新频道"%s"失败！"), and a technical
  // detail in English (libcurl's text, "HTTP 404").
  std::string message;
  std::string detail;
};

// Progress of one download, 0 to 100 percent (the percentage in the high 16
// bits of the progress message, whose low bits are 2).
class FetchProgress {
 public:
  virtual ~FetchProgress() = default;
  virtual void OnDownloadProgress(int percent) = 0;
};

// What a background download reports: progress, then its result (done, the
// message's low bits 1, when result.ok; failed, 0, otherwise). Called on the
// download's thread.
class DownloadReceiver : public FetchProgress {
 public:
  virtual void OnDownloadFinished(FetchResult result) = 0;
};

struct FetchLimits {
  std::chrono::milliseconds requestTimeout{25000};  // until the answer's headers
  std::chrono::milliseconds stallTimeout{25000};    // no body progress
  // A body that brings fewer than minSpeedBytes in minSpeedWindow fails.
  std::uint64_t minSpeedBytes = 1024;
  std::chrono::milliseconds minSpeedWindow{30000};
  // The whole download, from the request to the last byte (the setting's default).
  std::chrono::milliseconds totalDeadline{120000};
  std::uint64_t maxBodyBytes = 64ull * 1024 * 1024;
  std::string caFile;  // extra trusted certificates (tests); empty: the system's
  // Keep the connection open in the calling thread's cache for its next fetch
  // (the update workers: channels on one host skip the TCP and TLS handshakes).
  bool reuseConnections = false;
};

class HttpFetcher {
 public:
  HttpFetcher(std::atomic<std::int32_t>& stopFlag, platform::Event& stopEvent, FetchLimits limits = {},
              HttpCache cache = {});

  FetchResult Fetch(const std::string& address, FetchProgress* progress = nullptr) const;

  // Clears the stop flag and downloads on a thread of its own, which reports to
  // the receiver and ends; nothing waits for it. The receiver is kept alive by
  // the thread until its last report.
  void StartDownload(const std::string& address, std::shared_ptr<DownloadReceiver> receiver) const;

  const HttpCache& cache() const { return cache_; }

 private:
  std::atomic<std::int32_t>& stopFlag_;
  platform::Event& stopEvent_;
  FetchLimits limits_;
  HttpCache cache_;
};

}  // namespace lanternix::fetch
