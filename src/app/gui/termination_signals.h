// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread (through a
// self-pipe watched by a QSocketNotifier), so that the program shuts down in
// order and saves its data instead of dying. At most one object at a time;
// the previous signal handlers come back when it is destroyed.
#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

namespace lanternix::app {

class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 signals:
  void terminationRequested(int signalNumber);

 private:
  void Drain();

  QSocketNotifier* notifier_ = nullptr;
  struct sigaction previous_[3] = {};
};

}  // namespace lanternix::app
