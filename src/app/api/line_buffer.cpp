/*
 * Cuts each chunk at its newlines and carries the unfinished tail over to the next call.
 */
#include "app/api/line_buffer.h"

QStringList LineBuffer::add(const QByteArray& chunk) {
  QStringList lines;
  qsizetype start = 0;
  while (true) {
    const qsizetype nl = chunk.indexOf('\n', start);
    if (nl < 0) break;
    if (!_discarding) {
      _pending.append(chunk.constData() + start, nl - start);
      if (_pending.endsWith('\r')) _pending.chop(1);
      lines.append(QString::fromUtf8(_pending));
    }
    // This newline may also end a dropped line, so the next one is collected again.
    _pending.clear();
    _discarding = false;
    start = nl + 1;
  }
  if (!_discarding) {
    _pending.append(chunk.constData() + start, chunk.size() - start);
    if (_pending.size() > kMaxLineBytes) {
      _pending.clear();
      _discarding = true;
    }
  }
  return lines;
}
