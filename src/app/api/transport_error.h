#pragma once

#include <QString>
#include <stdexcept>

// A request that got no usable answer: the connection failed, or the deadline passed.
// Carries the network layer's own text (never a URL with credentials, never a token).
class TransportError : public std::runtime_error {
 public:
  TransportError(const QString& message, bool timedOut);

  QString message() const { return QString::fromUtf8(what()); }
  bool timedOut() const { return _timedOut; }

 private:
  bool _timedOut;
};
