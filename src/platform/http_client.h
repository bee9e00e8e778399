// The HTTP layer shared by the feed fetcher and the updater library: one GET
// request over libcurl (http and https, redirects followed up to 10 times, the
// process-wide proxy applied), with the body handed over in pieces.
//
// Stopping: the request ends at once when *stopFlag becomes non-zero or
// stopEvent is set, whether it is still waiting for the answer or reading the
// body. Limits: the whole exchange up to the answer's headers must finish within
// requestTimeout; a body that makes no progress for stallTimeout fails; a body
// that brings fewer than minSpeedBytes in a minSpeedWindow fails as too slow; the
// whole request fails after totalTimeout (when set); a body (decoded, when the
// transfer is compressed) or a declared content length above maxBodyBytes fails.
//
// Connections: with reuseConnections the request keeps its connection open in a
// cache of the calling thread, so that the next request of that thread to the
// same server skips the TCP and TLS handshakes.
//
// Thread safety: Perform may run on many threads at once; SetProcessProxy
// affects requests started after it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sync.h"

namespace lanternix::platform {

struct ProxyConfig {
  bool enabled = false;
  std::string host;      // server name or address
  std::string port;      // as text, may be empty
  std::string user;      // may be empty
  std::string password;  // may be empty
};

// The process-wide proxy used by every later request (disabled: direct).
void SetProcessProxy(const ProxyConfig& proxy);
ProxyConfig ProcessProxy();

struct HttpRequest {
  std::string url;
  std::string userAgent = "Mozilla/4.0";
  std::vector<std::string> headers = {"Accept: */*"};  // "Name: value"
  std::chrono::milliseconds requestTimeout{25000};
  std::chrono::milliseconds stallTimeout{25000};
  std::chrono::milliseconds totalTimeout{0};  // 0: none
  std::uint64_t minSpeedBytes = 0;            // 0: no minimum speed
  std::chrono::milliseconds minSpeedWindow{30000};
  std::uint64_t maxBodyBytes = 64ull * 1024 * 1024;
  // Ask for gzip and deflate (and br where libcurl has it) and decode the body.
  bool acceptCompression = false;
  bool reuseConnections = false;
  std::size_t pieceSize = 1024;  // largest piece handed to onBody
  const std::atomic<std::int32_t>* stopFlag = nullptr;
  Event* stopEvent = nullptr;
  // PEM file of certificate authorities to trust instead of the system's (empty:
  // the system's); lets tests talk to a local TLS server with its own certificate.
  std::string caFile;
};

struct HttpAnswer {
  long status = 0;                             // 0: no answer
  std::optional<std::uint64_t> contentLength;  // as declared by the server
  std::string etag;
  std::string lastModified;
  std::string contentType;      // the whole header value, may be empty
  std::string contentEncoding;  // empty when the body is sent as it is
};

enum class HttpOutcome {
  Completed,     // an answer arrived and its body was read (any status)
  Stopped,       // the stop flag or event ended it
  TimedOut,      // no answer within requestTimeout, the body stalled, or totalTimeout
  TooSlow,       // under minSpeedBytes in a minSpeedWindow
  TooLarge,      // body or declared length above maxBodyBytes
  Refused,       // onAnswer or onBody asked to end
  NetworkError,  // name, connection or transfer failure
};

// What kind of NetworkError it was.
enum class NetworkFailure { None, NameResolution, Connection, Tls, Other };

struct HttpResult {
  HttpOutcome outcome = HttpOutcome::NetworkError;
  HttpAnswer answer;
  std::string error;  // libcurl's text for NetworkError
  NetworkFailure network = NetworkFailure::None;
  std::string finalUrl;  // after redirects; empty when no request was made
};

struct HttpCallbacks {
  // Called once when the headers have arrived; return false to end the request.
  std::function<bool(const HttpAnswer&)> onAnswer;
  // Called for each piece of the body (at most pieceSize bytes); false ends it.
  std::function<bool(std::string_view piece)> onBody;
  // Called before the pieces of each arrival with the bytes received so far as
  // they came over the wire (before decoding), the same kind of bytes as a
  // declared content length counts.
  std::function<void(std::uint64_t wireBytes)> onWireBytes;
};

HttpResult PerformHttpGet(const HttpRequest& request, const HttpCallbacks& callbacks);

}  // namespace lanternix::platform
