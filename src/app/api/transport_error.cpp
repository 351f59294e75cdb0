#include "app/api/transport_error.h"

TransportError::TransportError(const QString& message, bool timedOut)
    : std::runtime_error(message.toStdString()), _timedOut(timedOut) {}
