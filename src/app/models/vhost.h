#pragma once

#include <QString>
#include <optional>

// The site's hosted address: the friendly name and its host, the permanent host that
// never changes, and, while renames are limited, when the next one is allowed.
struct Vhost {
  QString name;
  QString host;
  QString fallbackHost;
  std::optional<QString> canRenameAt;

  bool operator==(const Vhost&) const = default;
};
