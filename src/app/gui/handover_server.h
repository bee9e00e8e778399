// The running instance's end of the hand-over (see app/handover_protocol.h):
// accepts connections on the single-instance socket, drops peers of another
// user, reads frames and answers each after the handler has run. The handler
// runs from the event loop (never inside the socket notification) and may open
// modal dialogs; the connection waits meanwhile.
// Lives on the GUI thread; owns the listening socket and every connection.
#pragma once

#include <QObject>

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

  HandOverServer(int listeningFd, Handler handler, QObject* parent = nullptr);
  ~HandOverServer() override;

 private:
  struct Connection;

  void Accept();
  // Connections are known by a number that is never reused (unlike their fds).
  void Read(std::uint64_t id);
  void HandleNext(std::uint64_t id);
  void Drop(std::uint64_t id);

  int listeningFd_;
  Handler handler_;
  QSocketNotifier* acceptNotifier_;
  std::uint64_t lastId_ = 0;
  std::map<std::uint64_t, std::unique_ptr<Connection>> connections_;
};

}  // namespace lanternix::app
