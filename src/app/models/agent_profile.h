#pragma once

#include <QString>

// The private profile every connected agent reads first; a part the server does not
// hold is "".
struct AgentProfile {
  QString role;
  QString focus;
  QString projects;
  QString preferences;

  bool operator==(const AgentProfile&) const = default;
};
