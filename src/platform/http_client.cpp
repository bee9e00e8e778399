// One GET request on a libcurl easy handle, driven by a private multi handle so
// that the stop signal and both time limits are looked at every few milliseconds,
// whether the request is still connecting, waiting for the answer or reading the
// body.
#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>

namespace lanternix::platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long one wait for network activity may last before the stop signal and the
// time limits are looked at again.
constexpr int kPollMilliseconds = 20;

// Guards g_proxy, whose strings could otherwise be read by a starting request while another thread
// is assigning them.
std::mutex g_proxyLock;
ProxyConfig g_proxy;

// libcurl's global setup has to come before its handles are made. call_once makes threads that
// start their first requests together wait until one of them has finished it.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The state of one request, shared by the libcurl callbacks and the wait loop.
struct Transfer {
  // Keeps references, not copies, so the request and the callbacks must outlive the transfer. The
  // clock of the time limits starts here, when the object is built.
  Transfer(const HttpRequest& request, const HttpCallbacks& callbacks) : request(request), callbacks(callbacks) {}

  const HttpRequest& request;
  const HttpCallbacks& callbacks;
  CURL* easy = nullptr;
  Clock::time_point start = Clock::now();
  Clock::time_point lastProgress = start;
  // The current window of the minimum-speed rule and the body bytes at its start.
  Clock::time_point windowStart = start;
  std::uint64_t windowBytes = 0;
  // The header block being read; a redirect or an interim answer starts another.
  HttpAnswer pending;
  bool pendingHasLocation = false;
  bool headersDone = false;
  // Filled by FinishHeaderBlock from the pending block; its status stays 0 when the transfer ends
  // before a final header block is complete.
  HttpAnswer answer;
  // Counts bytes as OnBody gets them, so after decoding; onWireBytes reports a different count for
  // a compressed body.
  std::uint64_t bodyBytes = 0;
  std::optional<HttpOutcome> ended;  // set when we end the transfer ourselves
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  // The casts matter: std::tolower is undefined for a negative char, which a header byte above 127
  // can be.
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// The result is a view into the caller's buffer and lives no longer than it. A bare line end trims
// to nothing, which is how OnHeader recognizes the end of a header block.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The whole text must be a decimal number that fits 64 bits: "200" gives 200, while an empty text,
// "-1", "12a" or an overflowing number gives nullopt.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool StopRequested(const HttpRequest& request) {
  if (request.stopFlag && request.stopFlag->load() != 0) return true;
  return request.stopEvent && request.stopEvent->IsSet();
}

// The reason to end the transfer now, if any: stop signal or a limit of time or speed.
std::optional<HttpOutcome> CheckLimits(Transfer& transfer) {
  const HttpRequest& request = transfer.request;
  // Tested before the limits, so that a stop is reported as Stopped even when a time limit has
  // passed as well.
  if (StopRequested(request)) return HttpOutcome::Stopped;
  const auto now = Clock::now();
  if (request.totalTimeout.count() > 0 && now - transfer.start > request.totalTimeout) return HttpOutcome::TimedOut;
  // Until the final headers are in, the time counts from the start of the request, so redirects
  // and interim answers share one requestTimeout rather than getting a new one each.
  if (!transfer.headersDone) {
    if (now - transfer.start > request.requestTimeout) return HttpOutcome::TimedOut;
    return std::nullopt;
  }
  if (now - transfer.lastProgress > request.stallTimeout) return HttpOutcome::TimedOut;
  // Windows follow one another and are judged when they end. With minSpeedBytes 1000 and 5000 body
  // bytes at the window's start, 5800 at its end is 800 new bytes and too slow; 6200 passes, and
  // the next window starts from 6200.
  if (request.minSpeedBytes > 0 && now - transfer.windowStart >= request.minSpeedWindow) {
    if (transfer.bodyBytes - transfer.windowBytes < request.minSpeedBytes) return HttpOutcome::TooSlow;
    transfer.windowStart = now;
    transfer.windowBytes = transfer.bodyBytes;
  }
  return std::nullopt;
}

void ReadHeaderLine(Transfer& transfer, std::string_view line) {
  // Splits at the first colon, so a value with colons of its own, such as the time in
  // Last-Modified, stays whole. A line without a colon is ignored.
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = Trim(line.substr(0, colon));
  const std::string_view value = Trim(line.substr(colon + 1));
  const auto is = [&](std::string_view wanted) {
    return name.size() == wanted.size() && StartsWithNoCase(name, wanted);
  };
  if (is("Content-Length")) {
    // A length that does not parse leaves contentLength empty; the size limit then rests on the
    // count in OnBody alone.
    transfer.pending.contentLength = ParseNumber(value);
  } else if (is("ETag")) {
    transfer.pending.etag = std::string(value);
  } else if (is("Last-Modified")) {
    transfer.pending.lastModified = std::string(value);
  } else if (is("Content-Type")) {
    transfer.pending.contentType = std::string(value);
  } else if (is("Content-Encoding")) {
    transfer.pending.contentEncoding = std::string(value);
  } else if (is("Location")) {
    transfer.pendingHasLocation = !value.empty();
  }
}

// The end of a header block: returns false to end the transfer.
bool FinishHeaderBlock(Transfer& transfer) {
  const long status = transfer.pending.status;
  // Interim answers (1xx) and redirects that libcurl follows are not the answer.
  if (status < 200) return true;
  // Both conditions are needed: a 302 with a Location is passed over, but a 304 without one is the
  // final answer and has to reach the caller.
  if (status >= 300 && status < 400 && transfer.pendingHasLocation) return true;
  transfer.answer = transfer.pending;
  transfer.headersDone = true;
  // The stall and speed clocks restart here, so that the time spent waiting for the answer is not
  // charged to the body.
  transfer.lastProgress = Clock::now();
  transfer.windowStart = transfer.lastProgress;
  transfer.windowBytes = 0;
  // Checked before onAnswer, so the caller is not offered an answer whose declared length is
  // already over the limit.
  if (transfer.answer.contentLength && *transfer.answer.contentLength > transfer.request.maxBodyBytes) {
    transfer.ended = HttpOutcome::TooLarge;
    return false;
  }
  if (transfer.callbacks.onAnswer && !transfer.callbacks.onAnswer(transfer.answer)) {
    transfer.ended = HttpOutcome::Refused;
    return false;
  }
  return true;
}

// libcurl passes one complete header line at a time, without a final zero. A return value other
// than the line's length makes it abort the transfer, which is what the 0 below is for.
size_t OnHeader(char* data, size_t size, size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A status line opens a new block, so everything from the previous one is dropped; otherwise
    // the ETag or Location of a redirect could show up in the final answer.
    transfer.pending = HttpAnswer{};
    transfer.pendingHasLocation = false;
    transfer.headersDone = false;
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      // In "HTTP/1.1 200 OK" the space is at index 8 and the three characters after it give 200.
      // An unreadable code becomes 0, which FinishHeaderBlock does not take for a final answer.
      const auto code = ParseNumber(line.substr(space + 1, 3));
      transfer.pending.status = code ? static_cast<long>(*code) : 0;
    }
  } else if (transfer.headersDone) {
    // Trailers after a chunked body change nothing.
  } else if (Trim(line).empty()) {
    if (!FinishHeaderBlock(transfer)) return 0;
  } else {
    ReadHeaderLine(transfer, line);
  }
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  const size_t total = size * count;
  transfer.lastProgress = Clock::now();
  transfer.bodyBytes += total;
  // Tested before the data is handed on, so the arrival that crosses the limit does not reach
  // onBody. A body of exactly maxBodyBytes is allowed.
  if (transfer.bodyBytes > transfer.request.maxBodyBytes) {
    transfer.ended = HttpOutcome::TooLarge;
    return 0;
  }
  if (StopRequested(transfer.request)) {
    transfer.ended = HttpOutcome::Stopped;
    return 0;
  }
  if (transfer.callbacks.onWireBytes) {
    curl_off_t wire = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_DOWNLOAD_T, &wire);
    transfer.callbacks.onWireBytes(static_cast<std::uint64_t>(std::max<curl_off_t>(0, wire)));
  }
  if (!transfer.callbacks.onBody) return total;
  // A pieceSize of 0 would keep the loop below from advancing, hence at least 1. With 1024, an
  // arrival of 2500 bytes is handed over as 1024, 1024 and 452.
  const size_t pieceSize = std::max<size_t>(1, transfer.request.pieceSize);
  for (size_t offset = 0; offset < total; offset += pieceSize) {
    const std::string_view piece(data + offset, std::min(pieceSize, total - offset));
    if (!transfer.callbacks.onBody(piece)) {
      transfer.ended = HttpOutcome::Refused;
      return 0;
    }
  }
  return total;
}

// libcurl calls this while it works inside curl_multi_perform, so the limits are also checked
// during a long call. A non-zero return aborts the transfer; a reason already recorded is kept.
int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(context);
  if (!transfer.ended) transfer.ended = CheckLimits(transfer);
  return transfer.ended ? 1 : 0;
}

std::string ProxyAddress(const ProxyConfig& proxy) {
  // An HTTP proxy without a port listens on the HTTP port.
  return "http://" + proxy.host + ":" + (proxy.port.empty() ? "80" : proxy.port);
}

void ApplyProxyOptions(CURL* easy) {
  const ProxyConfig proxy = ProcessProxy();
  if (!proxy.enabled || proxy.host.empty()) {
    // Direct connection: the empty text also keeps libcurl from taking a proxy
    // from the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    return;
  }
  // libcurl copies string options, so the temporary address may go away after this call.
  curl_easy_setopt(easy, CURLOPT_PROXY, ProxyAddress(proxy).c_str());
  if (!proxy.user.empty()) {
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
  }
}

// Strings are copied by libcurl, but the header list, errorText and transfer are kept as pointers
// and must stay alive until Drive has returned.
void SetOptions(CURL* easy, Transfer& transfer, curl_slist* headers, char* errorText) {
  const HttpRequest& request = transfer.request;
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  // Keeps libcurl from using signals for its timeouts, which is needed because requests run on
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Without this limit on redirects, a server could send the request on to another kind of URL
  // that libcurl supports.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // At least 1, because libcurl reads 0 as its own default connect timeout.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max<std::int64_t>(1, request.requestTimeout.count())));
  // Hides the proxy's reply to CONNECT from OnHeader, which would otherwise take its 200 for the
  // answer of the server.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  // Progress calls are off by default in libcurl; without this line OnProgress would not run.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  if (!request.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, request.caFile.c_str());
  // The empty text asks for every encoding this libcurl can decode.
  if (request.acceptCompression) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  if (!request.reuseConnections) curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  ApplyProxyOptions(easy);
}

// Runs the transfer until it completes, fails or we end it; returns libcurl's code.
CURLcode Drive(CURLM* multi, CURL* easy, Transfer& transfer) {
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode code = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    // Comes before the look at libcurl's result: when a callback ended the transfer, the recorded
    // reason counts and the abort code is not needed.
    if (transfer.ended) break;
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) code = message->data.result;
      }
      break;
    }
    // Covers quiet times, when no data arrives to trigger OnBody. The poll below returns early on
    // network activity.
    transfer.ended = CheckLimits(transfer);
    if (transfer.ended) break;
    curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
  }
  // Needed on every way out of the loop: the easy handle is freed after the request, while a
  // thread's multi handle may go on to serve the next one.
  curl_multi_remove_handle(multi, easy);
  return code;
}

// Used when the transfer was not ended by our own checks; TimedOut here comes from libcurl's
// connect timeout.
HttpOutcome OutcomeOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return HttpOutcome::Completed;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpOutcome::TimedOut;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpOutcome::TooLarge;
    default:
      return HttpOutcome::NetworkError;
  }
}

NetworkFailure NetworkFailureOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return NetworkFailure::NameResolution;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return NetworkFailure::Connection;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
      return NetworkFailure::Tls;
    default:
      return NetworkFailure::Other;
  }
}

// The multi handle of a request: a fresh one, or with reuseConnections the
// calling thread's own, whose connection cache outlives the request. A thread's
// multi handle serves one request at a time, since a thread runs one at a time.
class MultiHandle {
 public:
  explicit MultiHandle(bool reuse) {
    if (reuse) {
      // Made at the thread's first request with reuse and freed when the thread ends. multi_ only
      // borrows it and own_ stays empty, so the cached connections survive this object.
      thread_local std::unique_ptr<CURLM, MultiDeleter> threadMulti(curl_multi_init());
      multi_ = threadMulti.get();
    } else {
      own_.reset(curl_multi_init());
      multi_ = own_.get();
    }
  }
  CURLM* get() const { return multi_; }

 private:
  std::unique_ptr<CURLM, MultiDeleter> own_;
  CURLM* multi_ = nullptr;
};

}  // namespace

void SetProcessProxy(const ProxyConfig& proxy) {
  std::lock_guard<std::mutex> hold(g_proxyLock);
  g_proxy = proxy;
}

// Returns a copy made under the lock, so a request keeps the settings it started with when the
// proxy changes later.
ProxyConfig ProcessProxy() {
  std::lock_guard<std::mutex> hold(g_proxyLock);
  return g_proxy;
}

HttpResult PerformHttpGet(const HttpRequest& request, const HttpCallbacks& callbacks) {
  HttpResult result;
  if (StopRequested(request)) {
    result.outcome = HttpOutcome::Stopped;
    return result;
  }
  InitCurlOnce();
  // Declared before the easy handle and the header list, so it is destroyed after them.
  const MultiHandle multi(request.reuseConnections);
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy || !multi.get()) {
    result.error = "cannot create a libcurl handle";
    return result;
  }
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const std::string& header : request.headers) {
    curl_slist* longer = curl_slist_append(headers.get(), header.c_str());
    if (!longer) {
      result.error = "out of memory";
      return result;
    }
    // The longer list normally has the same head as the old one, so ownership is given up first;
    // reset alone would free the list just extended. When the append fails, the old list is still
    // owned and is freed on return.
    headers.release();
    headers.reset(longer);
  }
  Transfer transfer(request, callbacks);
  transfer.easy = easy.get();
  char errorText[CURL_ERROR_SIZE] = {};
  SetOptions(easy.get(), transfer, headers.get(), errorText);
  const CURLcode code = Drive(multi.get(), easy.get(), transfer);
  result.answer = transfer.answer;
  // Our own reason wins over libcurl's code, which after an abort tells only that a callback
  // stopped it.
  result.outcome = transfer.ended ? *transfer.ended : OutcomeOf(code);
  if (result.outcome == HttpOutcome::NetworkError) {
    result.error = errorText[0] ? errorText : curl_easy_strerror(code);
    result.network = NetworkFailureOf(code);
  }
  // The text belongs to the easy handle, so it is copied into the result before that handle is
  // freed. It is read after failed transfers too.
  const char* finalUrl = nullptr;
  if (curl_easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &finalUrl) == CURLE_OK && finalUrl)
    result.finalUrl = finalUrl;
  return result;
}

}  // namespace lanternix::platform
