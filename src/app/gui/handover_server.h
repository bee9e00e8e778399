// The running instance's end of the hand-over (see app/handover_protocol.h):
// accepts connections on the single-instance socket, drops peers of another
// user, reads frames and answers each after the handler has run. The handler
// runs from the event loop (never inside the socket notification) and may open
// modal dialogs; the connection waits meanwhile.
//
// No peer can lock the hand-over out: a connection that sends nothing for
// idleTimeout is dropped; when the cap is reached, the longest-idle connection
// makes room for the new one; a connection whose handler is running (its
// dialog is open) does not count against the cap, and its slot is freed as
// soon as its peer hangs up (the handler's answer is then dropped).
// Lives on the GUI thread; owns the listening socket and every connection.
#pragma once

#include <QObject>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/handover_protocol.h"

class QSocketNotifier;

namespace lanternix::app {

class HandOverServer : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<HandOverReply(const HandOverMessage&)>;

  HandOverServer(int listeningFd, Handler handler, HandOverLimits limits = {}, QObject* parent = nullptr);
  ~HandOverServer() override;

  // Connections whose handler is not running, and all connections.
  std::size_t waitingConnections() const;
  std::size_t connections() const { return connections_.size(); }

 private:
  struct Connection;

  void Accept();
  void MakeRoom();
  // Connections are known by a number that is never reused (unlike their fds).
  void Read(std::uint64_t id);
  void HandleNext(std::uint64_t id);
  void Answer(std::uint64_t id, HandOverReply reply);
  void Drop(std::uint64_t id);

  int listeningFd_;
  Handler handler_;
  HandOverLimits limits_;
  QSocketNotifier* acceptNotifier_;
  std::uint64_t lastId_ = 0;
  std::map<std::uint64_t, std::unique_ptr<Connection>> connections_;
};

}  // namespace lanternix::app
