/*
 * A self-pipe takes a signal out of its handler, where few calls are allowed, to the thread that
 * runs the event loop. The write end gets one byte, the notifier wakes on the read end, and
 * drain() emits received() for each byte. The pipe must exist before the handlers are installed.
 */
#include "runner/termination_signals.h"

#include <QDebug>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int signal) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  // Async-signal-safe; a full pipe already holds a quit request.
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
  errno = saved;
}

}  // namespace

TerminationSignals& TerminationSignals::instance() {
  static TerminationSignals* watcher = new TerminationSignals;
  return *watcher;
}

TerminationSignals::TerminationSignals() {
  // O_NONBLOCK keeps the handler from hanging on a full pipe and ends drain()'s loop once the pipe
  // is empty.
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    qWarning("termination signals: no pipe, the default actions stay");
    return;
  }
  _notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
  struct sigaction action = {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void TerminationSignals::drain() {
  unsigned char numbers[16];
  ssize_t n;
  while ((n = ::read(g_pipe[0], numbers, sizeof numbers)) > 0)
    for (ssize_t i = 0; i < n; ++i) emit received(numbers[i]);
}
