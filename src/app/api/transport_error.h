#pragma once

#include <QString>
#include <stdexcept>

// A request that got no usable answer: the connection failed, or the deadline passed.
// Carries the network layer's own text (never a URL with credentials, never a token).
class TransportError : public std::runtime_error {
 public:
  TransportError(const QString& message, bool timedOut, bool tooLarge = false);

  QString message() const { return QString::fromUtf8(what()); }
  bool timedOut() const { return _timedOut; }
  // The answer passed the request's size cap and was cut off.
  bool tooLarge() const { return _tooLarge; }

 private:
  bool _timedOut;
  bool _tooLarge;
};
