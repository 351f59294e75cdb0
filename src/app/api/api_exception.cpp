/*
 * Carries a failed call's text and gets the text back out of a stored exception.
 */
#include "app/api/api_exception.h"

#include "app/api/unauthorized.h"

// _what holds the UTF-8 bytes, so the pointer from what() lasts as long as the exception.
ApiException::ApiException(QString message, std::optional<int> status)
    : _message(std::move(message)), _status(status), _what(_message.toUtf8()) {}

QString ApiException::messageOf(const std::exception_ptr& error, const QString& fallback) {
  if (!error) return fallback;
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.message();
  } catch (const Unauthorized& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return fallback;
}
