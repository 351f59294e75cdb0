#pragma once

#include <QString>

// What a user is shown about a server address before the app connects to it.
namespace ServerAddress {
// The address without path, query or user information: scheme, host and port. A text
// that is no address comes back trimmed.
QString displayOrigin(const QString& address);
// The host is this machine ("localhost", loopback addresses) or on the local network
// (private and link-local addresses, ".local" and ".home.arpa" names).
bool isLocalHost(const QString& host);
// The address is not https and its host is neither this machine nor on the local
// network: what is sent, the token included, can be read on the way.
bool sendsInTheClear(const QString& address);
}  // namespace ServerAddress
