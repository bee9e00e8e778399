// A local HTTP server that publishes files and pieces for the download tests,
// counts the requests for each path and can fail chosen paths.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "local_http_server.h"

namespace yfb::testing {

class PieceServer {
 public:
  PieceServer();
  // Serves body at path (e.g. "/pkg/rss.cab0") with a content length.
  void Publish(const std::string& path, const std::string& body);
  // Serves body at path without a content length (chunked).
  void PublishChunked(const std::string& path, const std::string& body);
  // The next `times` requests of path get status 500.
  void FailNext(const std::string& path, int times = 1);
  int Requests(const std::string& path) const;
  void ResetCounts();
  std::string Url(const std::string& path) const { return server_.Url(path); }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> bodies_;
  std::set<std::string> chunked_;
  std::map<std::string, int> failures_;
  std::map<std::string, int> requests_;
  lanternix::testing::LocalHttpServer server_;
};

// Publishes data as a package split into pieces of pieceSize bytes
// ("<folder><name>0", "<folder><name>1", ...); returns the piece count.
std::uint32_t PublishPieces(PieceServer& server, const std::string& folder, const std::string& name,
                            const std::string& data, std::uint32_t pieceSize);

}  // namespace yfb::testing
