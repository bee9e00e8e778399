/*
 * Answers GET requests from maps that the test fills, with the path as the key. The handler runs
 * while the test goes on publishing and counting, so both sides take the same mutex around the
 * maps. Each request is counted first, then checked for a planned failure, then looked up, and
 * finally sent either chunked or with a length.
 */
#include "piece_server.h"

namespace yfb::testing {

PieceServer::PieceServer() {
  server_.server().Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    // Counted before any answer is chosen, so requests that end in 500 or 404 are included.
    ++requests_[request.path];
    auto failure = failures_.find(request.path);
    if (failure != failures_.end() && failure->second > 0) {
      --failure->second;
      response.status = 500;
      response.set_content("failed", "text/plain");
      return;
    }
    auto body = bodies_.find(request.path);
    if (body == bodies_.end()) {
      response.status = 404;
      return;
    }
    if (chunked_.count(request.path)) {
      // Copied because httplib calls the provider after this handler has returned and released the
      // lock, when a new Publish could change the stored body.
      const std::string data = body->second;
      response.set_chunked_content_provider("application/octet-stream", [data](std::size_t, httplib::DataSink& sink) {
        sink.write(data.data(), data.size());
        sink.done();
        return true;
      });
      return;
    }
    response.set_content(body->second, "application/octet-stream");
  });
  // Started last, so the route is in place before the first request can arrive.
  server_.Start();
}

void PieceServer::Publish(const std::string& path, const std::string& body) {
  std::lock_guard lock(mutex_);
  bodies_[path] = body;
  // Without this, a path once published as chunked would go on being sent without a length.
  chunked_.erase(path);
}

void PieceServer::PublishChunked(const std::string& path, const std::string& body) {
  std::lock_guard lock(mutex_);
  bodies_[path] = body;
  chunked_.insert(path);
}

void PieceServer::FailNext(const std::string& path, int times) {
  std::lock_guard lock(mutex_);
  failures_[path] = times;
}

int PieceServer::Requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = requests_.find(path);
  return found == requests_.end() ? 0 : found->second;
}

void PieceServer::ResetCounts() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

std::uint32_t PublishPieces(PieceServer& server, const std::string& folder, const std::string& name,
                            const std::string& data, std::uint32_t pieceSize) {
  std::uint32_t count = 0;
  // 2500 bytes with a piece size of 1000 give pieces of 1000, 1000 and 500 and a count of 3; empty
  // data gives 0. pieceSize must not be zero, or the loop would not advance.
  for (std::size_t at = 0; at < data.size(); at += pieceSize, ++count) {
    server.Publish(folder + name + std::to_string(count), data.substr(at, pieceSize));
  }
  return count;
}

}  // namespace yfb::testing
