/*
 * Stores the message as UTF-8, the form message() decodes again.
 */
#include "app/api/transport_error.h"

TransportError::TransportError(const QString& message, bool timedOut, bool tooLarge)
    : std::runtime_error(message.toStdString()), _timedOut(timedOut), _tooLarge(tooLarge) {}
