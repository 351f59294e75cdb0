#pragma once

#include <QString>
#include <optional>

// How the connected server is hosted, as it reports it.
struct HostingInfo {
  // True: by the cloud service; false: self-hosted; none: the server did not say.
  std::optional<bool> managed;
  // The cloud account's address, trimmed, or "".
  QString account;

  bool operator==(const HostingInfo&) const = default;
};
