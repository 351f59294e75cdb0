#pragma once

#include <QString>
#include <exception>

// An answer of HTTP status 401. Deliberately not an ApiException: callers that tell the
// two apart catch this one first.
class Unauthorized : public std::exception {
 public:
  static QString defaultMessage();

  Unauthorized() = default;

  QString message() const { return defaultMessage(); }
  QString toString() const { return defaultMessage(); }
  const char* what() const noexcept override;
};
