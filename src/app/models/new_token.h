#pragma once

#include <QString>

// A token just made. Its secret is in this answer only: whoever holds the record shows it
// once or lets it go.
struct NewToken {
  QString id;
  // The secret, "" when the answer held no text.
  QString token;
  // The answer's "token" was there but was neither a text nor null: this connection may
  // not make tokens.
  bool tokenNotText = false;
  // Where an agent connects with it; "" when the server did not say.
  QString mcpUrl;

  bool operator==(const NewToken&) const = default;
};
