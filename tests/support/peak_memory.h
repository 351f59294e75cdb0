#pragma once

#include <QByteArray>
#include <QFile>

// The process's peak resident memory (VmHWM of /proc/self/status), for tests that bound
// what an answer may cost.
namespace PeakMemory {

// In bytes; -1 when it cannot be read.
inline qint64 bytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  return -1;
}

// Starts the peak afresh at the present size; false when the kernel cannot.
inline bool reset() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

}  // namespace PeakMemory
