// A real HTTP server on 127.0.0.1 for tests: cpp-httplib on a free port, served
// from a thread of its own for the lifetime of the object. Tests register their
// handlers on server() before calling Start(). LocalServerOf takes the server
// type, so the TLS server of the HTTP tests is served the same way.
#pragma once

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace lanternix::testing {

template <class Server>
class LocalServerOf {
 public:
  // The arguments go to the server's constructor (a TLS server's certificate files).
  template <class... Args>
  explicit LocalServerOf(Args&&... args) : server_(std::forward<Args>(args)...) {}
  LocalServerOf(const LocalServerOf&) = delete;
  LocalServerOf& operator=(const LocalServerOf&) = delete;
  ~LocalServerOf() { Stop(); }

  Server& server() { return server_; }

  // Binds a free port on 127.0.0.1 and serves until Stop() or destruction.
  void Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a local port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void Stop() {
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return std::string(kScheme) + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // Every other server type of cpp-httplib is its TLS server.
  static constexpr const char* kScheme = std::is_same_v<Server, httplib::Server> ? "http" : "https";

  Server server_;
  std::thread thread_;
  int port_ = 0;
};

using LocalHttpServer = LocalServerOf<httplib::Server>;

}  // namespace lanternix::testing
