#pragma once

#include <QByteArray>
#include <QStringList>

// Splits a byte stream into lines at "\n", one trailing "\r" removed from each. Bytes are
// split before decoding, so a character whose bytes arrive in two chunks stays whole;
// malformed UTF-8 becomes replacement characters. A line longer than kMaxLineBytes is
// dropped, so a stream that never ends a line cannot grow without bound.
class LineBuffer {
 public:
  static constexpr qsizetype kMaxLineBytes = 1 << 20;

  // The lines that this chunk completes, in order.
  QStringList add(const QByteArray& chunk);

 private:
  QByteArray _pending;
  bool _discarding = false;
};
