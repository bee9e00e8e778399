// Servers on 127.0.0.1 for HTTP tests beyond the plain local server: one that
// accepts connections and never answers, and a TLS server with a certificate
// made for the test by the openssl command.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "local_http_server.h"
#include "run_program.h"

namespace lanternix::testing {

// A socket listening on a free port of 127.0.0.1, and that port.
struct LoopbackListener {
  int socket;
  int port;
};

inline LoopbackListener ListenOnLoopback(int backlog) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, backlog) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) ::close(listener);
    throw std::runtime_error("cannot open a local port");
  }
  return {listener, ntohs(address.sin_port)};
}

// A listening socket that is never accepted from: the kernel completes the
// connection and takes the request, and no answer ever comes.
class SilentServer {
 public:
  SilentServer() : listener_(ListenOnLoopback(16)) {}
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  ~SilentServer() { ::close(listener_.socket); }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(listener_.port) + path; }

 private:
  LoopbackListener listener_;
};

// Answers one connection with a fixed raw text and closes it: for answers no
// well-behaved server library would send, such as a body shorter than its
// declared length.
class RawAnswerServer {
 public:
  explicit RawAnswerServer(std::string answer) : answer_(std::move(answer)), listener_(ListenOnLoopback(4)) {
    thread_ = std::thread([this] { Serve(); });
  }
  RawAnswerServer(const RawAnswerServer&) = delete;
  RawAnswerServer& operator=(const RawAnswerServer&) = delete;
  ~RawAnswerServer() {
    ::shutdown(listener_.socket, SHUT_RDWR);
    thread_.join();
    ::close(listener_.socket);
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(listener_.port) + path; }

 private:
  void Serve() {
    const int client = ::accept(listener_.socket, nullptr, nullptr);
    if (client < 0) return;
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    ::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    ::close(client);
  }

  std::string answer_;
  LoopbackListener listener_;
  std::thread thread_;
};

// A self-signed certificate for 127.0.0.1 in a folder of its own.
struct TestCertificate {
  std::filesystem::path certFile;
  std::filesystem::path keyFile;

  explicit TestCertificate(const std::filesystem::path& folder)
      : certFile(folder / "cert.pem"), keyFile(folder / "key.pem") {
    std::filesystem::create_directories(folder);
    const ProgramRun made =
        RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyFile.string(), "-out", certFile.string()});
    if (made.status != 0) throw std::runtime_error("openssl failed");
  }
};

// cpp-httplib's TLS server on a free port of 127.0.0.1, served from its own thread.
class LocalHttpsServer : public LocalServerOf<httplib::SSLServer> {
 public:
  explicit LocalHttpsServer(const TestCertificate& certificate)
      : LocalServerOf(certificate.certFile.c_str(), certificate.keyFile.c_str()) {
    if (!server().is_valid()) throw std::runtime_error("TLS server refused the certificate");
  }
};

}  // namespace lanternix::testing
