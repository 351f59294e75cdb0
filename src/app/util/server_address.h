#pragma once

#include <QString>

// What a user is shown about a server address before the app connects to it.
namespace ServerAddress {
// An http or https URL with a host: what the app can connect to.
bool isWebAddress(const QString& address);
// The address without path, query or user information: scheme, host and port, the host
// in its Unicode form. A text that is no address comes back trimmed. Either way without
// control, format and bidirectional characters, so what is shown is what is used.
QString displayOrigin(const QString& address);
// The same origin with the host in its ASCII form (IDN as "xn--"); empty when it reads
// the same as displayOrigin or the text is no address.
QString asciiOrigin(const QString& address);
// The text without control, format (bidirectional overrides, zero-width characters)
// and line or paragraph separators.
QString withoutInvisibles(const QString& text);
// The host is this machine ("localhost", loopback addresses) or on the local network
// (private and link-local addresses, ".local" and ".home.arpa" names).
bool isLocalHost(const QString& host);
// The address is not https and its host is neither this machine nor on the local
// network: what is sent, the token included, can be read on the way.
bool sendsInTheClear(const QString& address);
// The address is plain http to a host other than this machine: the token travels
// unencrypted over some network.
bool unencryptedOffThisMachine(const QString& address);
}  // namespace ServerAddress
