#pragma once

#include <QList>
#include <optional>

#include "app/models/share_link_info.h"

// The share links of one note and whether the server allows sharing at all.
struct ShareState {
  QList<ShareLinkInfo> items;
  bool sharingEnabled = false;

  // The first link with that permission.
  std::optional<ShareLinkInfo> byPermission(const QString& permission) const;
};
