/*
 * Downloads one feed with a single blocking GET and turns whatever happens into a FetchResult.
 * Fetch looks the address up in the cache, sends the stored validators along, and lets the
 * client's callbacks pass the arriving pieces to a BodyCollector, which writes straight into the
 * result's text and reports progress. It then checks the stop flag, the transfer's outcome and the
 * status, in that order. A confirmed cached body is replayed through the same collector, and a
 * fresh 200 answer is offered to the cache. StartDownload runs Fetch on a detached thread with its
 * own copy of the fetcher.
 */
#include "fetch/http_fetcher.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "fetch/feed_text.h"
#include "platform/http_client.h"

namespace lanternix::fetch {
namespace {

// Replay cuts with the same size as the request, so a cached body reports progress in steps like
// those of a real download.
constexpr std::size_t kPieceSize = 1024;
constexpr long kNotModified = 304;

bool IsAccepted(long status) { return status == 200 || status == 206; }

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// "text/xml; charset=\"GB2312\"" gives the type text/xml and the charset gb2312.
void ReadContentType(std::string_view header, FetchResult& result) {
  // Without a semicolon this is npos, and substr then takes the whole header as the type.
  const auto semicolon = header.find(';');
  result.contentType = AsciiLowercase(Trim(header.substr(0, semicolon)));
  result.charset.clear();
  std::string_view rest = semicolon == std::string_view::npos ? std::string_view() : header.substr(semicolon + 1);
  while (!rest.empty()) {
    const auto next = rest.find(';');
    const std::string_view parameter = Trim(rest.substr(0, next));
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    const auto equals = parameter.find('=');
    // Parameters without an equals sign or with another name are passed over; the first charset
    // found wins.
    if (equals == std::string_view::npos || AsciiLowercase(Trim(parameter.substr(0, equals))) != "charset") continue;
    std::string_view value = Trim(parameter.substr(equals + 1));
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    result.charset = AsciiLowercase(value);
    return;
  }
}

// The outcome decides first; a network error leaves the first switch so that the second can name
// its cause, with Other for causes not told apart.
FetchFailure FailureOf(const platform::HttpResult& result) {
  switch (result.outcome) {
    case platform::HttpOutcome::Completed:
      return FetchFailure::None;
    case platform::HttpOutcome::Stopped:
      return FetchFailure::Cancelled;
    case platform::HttpOutcome::TimedOut:
      return FetchFailure::Timeout;
    case platform::HttpOutcome::TooSlow:
      return FetchFailure::TooSlow;
    case platform::HttpOutcome::TooLarge:
      return FetchFailure::TooLarge;
    case platform::HttpOutcome::Refused:
      return FetchFailure::HttpStatus;
    case platform::HttpOutcome::NetworkError:
      break;
  }
  switch (result.network) {
    case platform::NetworkFailure::NameResolution:
      return FetchFailure::NameResolution;
    case platform::NetworkFailure::Connection:
      return FetchFailure::Connection;
    case platform::NetworkFailure::Tls:
      return FetchFailure::Tls;
    default:
      return FetchFailure::Other;
  }
}

std::string DetailOf(FetchFailure failure, const platform::HttpResult& result) {
  switch (failure) {
    case FetchFailure::HttpStatus:
      return "HTTP " + std::to_string(result.answer.status);
    case FetchFailure::Timeout:
      return "timed out";
    case FetchFailure::TooSlow:
      return "too slow";
    case FetchFailure::TooLarge:
      return "body too large";
    case FetchFailure::Cancelled:
      return "stopped";
    default:
      return result.error;
  }
}

// Takes over the half-filled result, so the status, final address and content type read so far
// survive a failure. The text is dropped, so a partial body never reaches the caller.
FetchResult Failed(FetchResult result, FetchFailure failure, std::string detail) {
  result.ok = false;
  result.text.clear();
  result.failure = failure;
  result.message = std::string(kCheckNetwork);
  result.detail = std::move(detail);
  return result;
}

// Gathers a body as the fetcher hands it on, with progress reports. With a
// declared length the percentage is the share of it received, counted in the
// bytes the length counts (those on the wire, which differ from the decoded
// ones when the transfer is compressed); without one it grows by 5 per piece,
// up to 100.
class BodyCollector {
 public:
  BodyCollector(std::string& text, FetchProgress* progress) : text_(text), progress_(progress) {}

  void Begin(std::optional<std::uint64_t> length, bool encoded) {
    length_ = length;
    encoded_ = encoded;
    text_.clear();
    // A compressed transfer's length counts wire bytes, so it says nothing exact about the decoded
    // size and is not used to reserve.
    if (length_ && !encoded_) text_.reserve(static_cast<std::size_t>(*length_));
  }

  void SetWireBytes(std::uint64_t bytes) { wireBytes_ = bytes; }

  void Add(std::string_view piece) {
    text_.append(piece);
    if (!progress_) return;
    int percent = 0;
    if (length_) {
      // With a declared length of 4,096, the first 1,024 bytes report 25. A declared length of
      // zero reports 100 instead of dividing by it, and the cap holds when more arrives than was
      // declared.
      const double received = static_cast<double>(encoded_ ? wireBytes_ : text_.size());
      percent =
          *length_ == 0 ? 100 : static_cast<int>(std::min(100.0, received * 100.0 / static_cast<double>(*length_)));
    } else {
      percent_ = std::min(100, percent_ + 5);
      percent = percent_;
    }
    progress_->OnDownloadProgress(percent);
  }

  // Hands a whole stored body on in pieces, as if it had just arrived.
  void Replay(std::string_view body) {
    // A body of 2,500 bytes goes on as 1,024, 1,024 and 452 bytes and reports 40, 81 and 100. An
    // empty body adds no piece and so reports nothing.
    Begin(body.size(), false);
    for (std::size_t at = 0; at < body.size(); at += kPieceSize) Add(body.substr(at, kPieceSize));
  }

 private:
  std::string& text_;
  FetchProgress* const progress_;
  std::optional<std::uint64_t> length_;
  bool encoded_ = false;
  std::uint64_t wireBytes_ = 0;
  int percent_ = 0;
};

}  // namespace

HttpFetcher::HttpFetcher(std::atomic<std::int32_t>& stopFlag, platform::Event& stopEvent, FetchLimits limits,
                         HttpCache cache)
    : stopFlag_(stopFlag), stopEvent_(stopEvent), limits_(std::move(limits)), cache_(std::move(cache)) {}

FetchResult HttpFetcher::Fetch(const std::string& address, FetchProgress* progress) const {
  std::string cachedChecksum;
  std::optional<RecordedMerge> cachedMerge;
  const std::optional<CachedAnswer> cached = cache_.Lookup(address, &cachedChecksum, &cachedMerge);
  platform::HttpRequest request;
  request.url = address;
  request.requestTimeout = limits_.requestTimeout;
  request.stallTimeout = limits_.stallTimeout;
  request.minSpeedBytes = limits_.minSpeedBytes;
  request.minSpeedWindow = limits_.minSpeedWindow;
  request.totalTimeout = limits_.totalDeadline;
  request.maxBodyBytes = limits_.maxBodyBytes;
  request.pieceSize = kPieceSize;
  request.stopFlag = &stopFlag_;
  request.stopEvent = &stopEvent_;
  request.caFile = limits_.caFile;
  request.acceptCompression = true;
  request.reuseConnections = limits_.reuseConnections;
  if (cached && !cached->etag.empty()) request.headers.push_back("If-None-Match: " + cached->etag);
  if (cached && !cached->lastModified.empty()) request.headers.push_back("If-Modified-Since: " + cached->lastModified);

  FetchResult fetched;
  BodyCollector body(fetched.text, progress);
  platform::HttpCallbacks callbacks;
  callbacks.onAnswer = [&](const platform::HttpAnswer& answer) {
    // A 304 is let through only when there is a cached body to stand for it; otherwise it is
    // turned away like any other unaccepted status. The collector is not begun here, since Replay
    // does that.
    if (answer.status == kNotModified && cached) return true;
    if (!IsAccepted(answer.status)) return false;
    body.Begin(answer.contentLength, !answer.contentEncoding.empty());
    return true;
  };
  callbacks.onWireBytes = [&](std::uint64_t bytes) { body.SetWireBytes(bytes); };
  callbacks.onBody = [&](std::string_view piece) {
    body.Add(piece);
    return true;
  };
  const platform::HttpResult result = platform::PerformHttpGet(request, callbacks);
  fetched.status = result.answer.status;
  fetched.finalUrl = result.finalUrl.empty() ? address : result.finalUrl;
  ReadContentType(result.answer.contentType, fetched);
  // Tested before the outcome, so a stop that arrives as the transfer completes still counts as
  // cancelled, and nothing is stored or replayed.
  if (stopFlag_.load() != 0) return Failed(std::move(fetched), FetchFailure::Cancelled, "stopped");
  if (result.outcome != platform::HttpOutcome::Completed) {
    const FetchFailure failure = FailureOf(result);
    return Failed(std::move(fetched), failure, DetailOf(failure, result));
  }

  const long status = result.answer.status;
  if (status == kNotModified && cached) {
    body.Replay(cached->body);
    // Replaces the type and charset read from the 304 answer with those stored beside the body, as
    // they describe the text being returned. The status stays 304.
    ReadContentType(cached->contentType, fetched);
    fetched.fromCache304 = true;
    fetched.bodyChecksum = std::move(cachedChecksum);
    fetched.merge = std::move(cachedMerge);
    fetched.ok = true;
    return fetched;
  }
  if (!IsAccepted(status))
    return Failed(std::move(fetched), FetchFailure::HttpStatus, "HTTP " + std::to_string(status));
  // A 206 succeeds but is not stored: it may hold only part of the feed, and a later 304 would
  // replay that part as the whole. The result of Store is ignored, because a body that could not
  // be kept is still a good download.
  if (status == 200)
    cache_.Store(address,
                 AnswerView{result.answer.etag, result.answer.lastModified, fetched.text, result.answer.contentType},
                 &fetched.bodyChecksum);
  fetched.ok = true;
  return fetched;
}

void HttpFetcher::StartDownload(const std::string& address, std::shared_ptr<DownloadReceiver> receiver) const {
  // Cleared before the thread exists; clearing it inside the thread could wipe out a stop
  // requested just after this call returned.
  stopFlag_.store(0);
  std::thread([fetcher = *this, address, receiver = std::move(receiver)] {
    receiver->OnDownloadFinished(fetcher.Fetch(address, receiver.get()));
  }).detach();
}

}  // namespace lanternix::fetch
