#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in a terminal, a closed
// terminal) turned into a signal on the GUI thread, so that the program ends through
// its ordinary quit instead of dying where it stands. The handler only writes the
// signal's number to a pipe; the event loop reads it.
class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  // The one watcher of the process, installed at first use.
  static TerminationSignals& instance();

 signals:
  void received(int signal);

 private:
  TerminationSignals();
  void drain();

  QSocketNotifier* _notifier = nullptr;
};
