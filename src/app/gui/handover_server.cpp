#include "app/gui/handover_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>

#include "app/peer_credentials.h"

namespace lanternix::app {

struct HandOverServer::Connection {
  int fd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  std::unique_ptr<QTimer> idle;  // runs while the connection waits for a frame
  std::string buffer;
  bool handling = false;
};

HandOverServer::HandOverServer(int listeningFd, Handler handler, HandOverLimits limits, QObject* parent)
    : QObject(parent),
      listeningFd_(listeningFd),
      handler_(std::move(handler)),
      limits_(limits),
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

std::size_t HandOverServer::waitingConnections() const {
  std::size_t waiting = 0;
  for (const auto& [id, connection] : connections_) waiting += connection->handling ? 0 : 1;
  return waiting;
}

// Ids grow with time, so the first waiting connection is the one that has
// waited longest.
void HandOverServer::MakeRoom() {
  while (waitingConnections() >= limits_.mostWaitingConnections) {
    for (const auto& [id, connection] : connections_) {
      if (connection->handling) continue;
      Drop(id);
      break;
    }
  }
}

void HandOverServer::Accept() {
  for (;;) {
    const int fd = accept4(listeningFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (!PeerIsSameUser(fd) || limits_.mostWaitingConnections == 0) {
      close(fd);
      continue;
    }
    MakeRoom();
    const std::uint64_t id = ++lastId_;
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(connection->notifier.get(), &QSocketNotifier::activated, this, [this, id] { Read(id); });
    connection->idle = std::make_unique<QTimer>();
    connection->idle->setSingleShot(true);
    connection->idle->setInterval(limits_.idleTimeout);
    connect(connection->idle.get(), &QTimer::timeout, this, [this, id] { Drop(id); });
    connection->idle->start();
    connections_.emplace(id, std::move(connection));
  }
}

// Also runs while the handler is open, so that a peer's hang-up frees its slot
// at once; bytes that arrive meanwhile wait in the buffer.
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
      if (connection.buffer.size() > 2 * (kLongestRecord + 64)) {
        Drop(id);  // far more than one waiting frame: not our peer
        return;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    Drop(id);  // the peer closed or failed
    return;
  }
  if (!connection.handling) {
    connection.idle->start();
    HandleNext(id);
  }
}

// One frame at a time: the next is taken when its answer has been written.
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
  connection.idle->stop();
  QPointer<HandOverServer> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, id, message] {
        if (!self) return;
        if (self->connections_.find(id) == self->connections_.end()) return;  // peer gone
        const HandOverReply reply = self->handler_(message);
        if (self) self->Answer(id, reply);
      },
      Qt::QueuedConnection);
}

void HandOverServer::Answer(std::uint64_t id, HandOverReply reply) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;  // the peer hung up meanwhile
  Connection& connection = *found->second;
  const auto answer = static_cast<std::uint32_t>(reply);
  if (send(connection.fd, &answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(sizeof answer)) {
    Drop(id);
    return;
  }
  connection.handling = false;
  connection.idle->start();
  HandleNext(id);
}

void HandOverServer::Drop(std::uint64_t id) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  const int fd = found->second->fd;
  // Drop may run inside the notifier's or the timer's own signal: let the
  // event loop delete them.
  found->second->notifier->setEnabled(false);
  found->second->notifier.release()->deleteLater();
  found->second->idle->stop();
  found->second->idle.release()->deleteLater();
  connections_.erase(found);
  close(fd);
}

}  // namespace lanternix::app
