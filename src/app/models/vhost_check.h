#pragma once

#include <QString>

// Whether a friendly name can be claimed, and the server's reason when not.
struct VhostCheck {
  bool available = false;
  QString reason;

  bool operator==(const VhostCheck&) const = default;
};
