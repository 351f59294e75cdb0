#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include "app/services/version_diff.h"

// The thread that computes text diffs, with its own script engine holding the reference
// diff code: a diff that takes its whole time limit never holds up the window. Jobs run
// one after another, in the order asked.
class DiffWorker : public QObject {
  Q_OBJECT
 public:
  // Made on first use; stops with the application.
  static DiffWorker& instance();
  ~DiffWorker() override;

  // The raw segments of the diff facility, before they are made whole; fails when the
  // diff code cannot run.
  QFuture<QList<DiffSegment>> run(const QString& oldText, const QString& newText, const DiffLimits& limits);

 private:
  explicit DiffWorker(QObject* parent);

  QThread _thread;
  QObject* _host;  // lives in the thread; owns the engine there
};
