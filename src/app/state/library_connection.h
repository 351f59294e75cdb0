#pragma once

#include <QFuture>
#include <QString>
#include <functional>

class CorvelClient;

namespace LibraryConnection {

// Saves the connection, records the library in the registry (current from then on) and
// tells `onConfigChanged` once the connection is saved. Runs to its end on the client even
// when whoever asked has gone; fails with the first failure.
QFuture<void> connect(CorvelClient* client, const QString& baseUrl, const QString& token,
                      const QString& label, std::function<void()> onConfigChanged);

}  // namespace LibraryConnection
