#include "fetch/http_fetcher.h"

#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/http_client.h"

namespace lanternix::fetch {
namespace {

constexpr std::size_t kPieceSize = 1024;
constexpr long kNotModified = 304;

bool IsAccepted(long status) { return status == 200 || status == 206; }

// Gathers a body as the fetcher hands it on. With a declared length the body
// is kept aside and replaces the text only on success, with percentages of the
// length; without one each piece is appended to the text at once and the
// percentage grows by 5 per piece, up to 100.
class BodyCollector {
 public:
  BodyCollector(std::string& text, FetchProgress* progress)
      : text_(text), startSize_(text.size()), progress_(progress) {}

  void Begin(std::optional<std::uint64_t> length) {
    length_ = length;
    if (length_) buffer_.reserve(static_cast<std::size_t>(*length_));
  }

  void Add(std::string_view piece) {
    int percent = 0;
    if (length_) {
      buffer_.append(piece);
      percent = *length_ == 0 ? 100
                              : static_cast<int>(static_cast<double>(buffer_.size()) * 100.0 /
                                                 static_cast<double>(*length_));
    } else {
      text_.append(piece);
      percent_ = std::min(100, percent_ + 5);
      percent = percent_;
    }
    if (progress_) progress_->OnDownloadProgress(percent);
  }

  // Hands a whole stored body on in pieces, as if it had just arrived.
  void Replay(std::string_view body) {
    Begin(body.size());
    for (std::size_t at = 0; at < body.size(); at += kPieceSize) Add(body.substr(at, kPieceSize));
  }

  void Finish() {
    if (!length_) return;
    text_ = std::move(buffer_);
    startSize_ = 0;
  }

  std::string Body() const { return text_.substr(startSize_); }

 private:
  std::string& text_;
  std::size_t startSize_;
  FetchProgress* const progress_;
  std::optional<std::uint64_t> length_;
  std::string buffer_;
  int percent_ = 0;
};

}  // namespace

HttpFetcher::HttpFetcher(std::atomic<std::int32_t>& stopFlag, platform::Event& stopEvent,
                         FetchLimits limits, HttpCache cache)
    : stopFlag_(stopFlag), stopEvent_(stopEvent), limits_(std::move(limits)), cache_(std::move(cache)) {}

bool HttpFetcher::Fetch(const std::string& address, std::string& text,
                        FetchProgress* progress) const {
  const std::optional<CachedAnswer> cached = cache_.Lookup(address);
  platform::HttpRequest request;
  request.url = address;
  request.requestTimeout = limits_.requestTimeout;
  request.stallTimeout = limits_.stallTimeout;
  request.maxBodyBytes = limits_.maxBodyBytes;
  request.pieceSize = kPieceSize;
  request.stopFlag = &stopFlag_;
  request.stopEvent = &stopEvent_;
  request.caFile = limits_.caFile;
  if (cached && !cached->etag.empty()) request.headers.push_back("If-None-Match: " + cached->etag);
  if (cached && !cached->lastModified.empty())
    request.headers.push_back("If-Modified-Since: " + cached->lastModified);

  BodyCollector body(text, progress);
  platform::HttpCallbacks callbacks;
  callbacks.onAnswer = [&](const platform::HttpAnswer& answer) {
    if (answer.status == kNotModified && cached) return true;
    if (!IsAccepted(answer.status)) return false;
    body.Begin(answer.contentLength);
    return true;
  };
  callbacks.onBody = [&](std::string_view piece) {
    body.Add(piece);
    return true;
  };
  const platform::HttpResult result = platform::PerformHttpGet(request, callbacks);
  if (result.outcome != platform::HttpOutcome::Completed || stopFlag_.load() != 0) return false;

  const long status = result.answer.status;
  if (status == kNotModified && cached) {
    body.Replay(cached->body);
    body.Finish();
    return true;
  }
  if (!IsAccepted(status)) return false;
  body.Finish();
  if (status == 200)
    cache_.Store(address, CachedAnswer{result.answer.etag, result.answer.lastModified, body.Body()});
  return true;
}

void HttpFetcher::StartDownload(const std::string& address,
                                std::shared_ptr<DownloadReceiver> receiver) const {
  stopFlag_.store(0);
  std::thread([fetcher = *this, address, receiver = std::move(receiver)] {
    std::string text;
    if (fetcher.Fetch(address, text, receiver.get())) {
      receiver->OnDownloadDone(std::move(text));
    } else {
      receiver->OnDownloadFailed();
    }
  }).detach();
}

}  // namespace lanternix::fetch
