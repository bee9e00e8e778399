#include "app/gui/handover_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>

#include "app/peer_credentials.h"

namespace lanternix::app {

namespace {

constexpr std::size_t kMostConnections = 16;

}  // namespace

struct HandOverServer::Connection {
  int fd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  std::string buffer;
  bool handling = false;
};

HandOverServer::HandOverServer(int listeningFd, Handler handler, QObject* parent)
    : QObject(parent),
      listeningFd_(listeningFd),
      handler_(std::move(handler)),
      acceptNotifier_(new QSocketNotifier(listeningFd, QSocketNotifier::Read, this)) {
  connect(acceptNotifier_, &QSocketNotifier::activated, this, &HandOverServer::Accept);
}

HandOverServer::~HandOverServer() {
  for (auto& [id, connection] : connections_) {
    connection->notifier.reset();
    close(connection->fd);
  }
  delete acceptNotifier_;
  close(listeningFd_);
}

void HandOverServer::Accept() {
  for (;;) {
    const int fd = accept4(listeningFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (!PeerIsSameUser(fd) || connections_.size() >= kMostConnections) {
      close(fd);
      continue;
    }
    const std::uint64_t id = ++lastId_;
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(connection->notifier.get(), &QSocketNotifier::activated, this, [this, id] { Read(id); });
    connections_.emplace(id, std::move(connection));
  }
}

void HandOverServer::Read(std::uint64_t id) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  Connection& connection = *found->second;
  const int fd = connection.fd;
  char chunk[4096];
  for (;;) {
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      connection.buffer.append(chunk, static_cast<std::size_t>(n));
      if (connection.buffer.size() > kLongestRecord + 64) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    Drop(id);  // the peer closed or failed
    return;
  }
  if (!connection.handling) HandleNext(id);
}

// One frame at a time: reading pauses until its answer has been written.
void HandOverServer::HandleNext(std::uint64_t id) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  Connection& connection = *found->second;
  HandOverMessage message;
  const FrameStatus status = DecodeFrame(connection.buffer, message);
  if (status == FrameStatus::Invalid) {
    Drop(id);
    return;
  }
  if (status == FrameStatus::NeedMore) return;
  connection.handling = true;
  connection.notifier->setEnabled(false);
  QPointer<HandOverServer> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, id, message] {
        if (!self) return;
        const HandOverReply reply = self->handler_(message);
        if (!self) return;
        auto again = self->connections_.find(id);
        if (again == self->connections_.end()) return;
        const auto answer = static_cast<std::uint32_t>(reply);
        if (send(again->second->fd, &answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT) !=
            static_cast<ssize_t>(sizeof answer)) {
          self->Drop(id);
          return;
        }
        again->second->handling = false;
        again->second->notifier->setEnabled(true);
        self->HandleNext(id);
      },
      Qt::QueuedConnection);
}

void HandOverServer::Drop(std::uint64_t id) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  const int fd = found->second->fd;
  // Drop may run inside the notifier's own signal: let the event loop delete it.
  found->second->notifier->setEnabled(false);
  found->second->notifier.release()->deleteLater();
  connections_.erase(found);
  close(fd);
}

}  // namespace lanternix::app
