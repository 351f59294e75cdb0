#pragma once

#include <QString>
#include <exception>
#include <optional>

// The error of every failed server call other than a refused token. The message is
// what the user is shown; the status is absent when no answer came.
class ApiException : public std::exception {
 public:
  explicit ApiException(QString message, std::optional<int> status = std::nullopt);

  const QString& message() const { return _message; }
  std::optional<int> status() const { return _status; }
  QString toString() const { return _message; }
  const char* what() const noexcept override { return _what.constData(); }

  // The text the user is shown for a failure: the message of a server call's error or a
  // refused token, the description of any other exception, else `fallback`.
  static QString messageOf(const std::exception_ptr& error, const QString& fallback = QString());

 private:
  QString _message;
  std::optional<int> _status;
  QByteArray _what;
};
