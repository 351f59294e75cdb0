#pragma once

#include <QString>

// An access token as the server lists it, never its secret: a paired device's or an
// agent's. The id in its text form (a number in decimal), "" when the server gave none.
struct Token {
  QString id;
  QString label;  // "" when the token has none
  QString scope;
  QString kind;   // "device" for a paired device
  // The last use when the server gave it as a text, else "".
  QString lastUsedAt;
  // The server names a last use at all (a value that is neither null nor "").
  bool used = false;
  // The token this device signs in with.
  bool current = false;

  bool isDevice() const { return kind == QLatin1String("device"); }
  bool operator==(const Token&) const = default;
};
