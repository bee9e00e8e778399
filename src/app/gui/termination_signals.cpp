/*
 * Carries a signal out of its handler, where hardly any function may be called, into the event
 * loop. OnSignal writes the signal number as one byte to the pipe, the notifier on the read end
 * wakes, and Drain emits the Qt signal. The pipe is global because a handler gets no object
 * pointer. It is opened before the handlers are installed and closed only after the old ones are
 * back.
 */
#include "app/gui/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace lanternix::app {

namespace {

constexpr int kWatched[3] = {SIGTERM, SIGINT, SIGHUP};
int gPipe[2] = {-1, -1};

void OnSignal(int signalNumber) {
  // The interrupted code may be about to read errno, which write can change.
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t written = write(gPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  // A second object finds the pipe open and stays without a notifier, so its destructor touches
  // nothing. Non-blocking ends keep a full pipe from hanging the handler and let Drain's loop stop
  // when the pipe is empty.
  if (gPipe[0] >= 0 || pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::Drain);
  for (int i = 0; i < 3; ++i) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(kWatched[i], &action, &previous_[i]);
  }
}

TerminationSignals::~TerminationSignals() {
  if (!notifier_) return;
  for (int i = 0; i < 3; ++i) sigaction(kWatched[i], &previous_[i], nullptr);
  delete notifier_;
  close(gPipe[0]);
  close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}

void TerminationSignals::Drain() {
  unsigned char byte = 0;
  // Signals that arrive together give one emission carrying the last number.
  int last = 0;
  while (read(gPipe[0], &byte, 1) == 1) last = byte;
  if (last != 0) emit terminationRequested(last);
}

}  // namespace lanternix::app
