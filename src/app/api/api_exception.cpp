#include "app/api/api_exception.h"

ApiException::ApiException(QString message, std::optional<int> status)
    : _message(std::move(message)), _status(status), _what(_message.toUtf8()) {}
