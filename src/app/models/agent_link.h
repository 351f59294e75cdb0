#pragma once

#include <QString>

// A one-time link an agent claims its own key with: where to fetch it and until when
// (as the server wrote it, "" when not said). A claimed link is spent.
struct AgentLink {
  QString id;
  QString url;
  QString expiresAt;
  bool claimed = false;

  bool operator==(const AgentLink&) const = default;
};
