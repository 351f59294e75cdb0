#pragma once

#include <QString>

// An agent waiting for the user's approval: the app's name ("" when it gave none) and
// the code it shows the user to tell requests apart.
struct PendingAgent {
  QString id;
  QString clientName;
  QString code;

  bool operator==(const PendingAgent&) const = default;
};
