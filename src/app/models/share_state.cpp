/*
 * Picks a note's share link by permission; list order decides between duplicates.
 */
#include "app/models/share_state.h"

std::optional<ShareLinkInfo> ShareState::byPermission(const QString& permission) const {
  for (const ShareLinkInfo& item : items)
    if (item.permission == permission) return item;
  return std::nullopt;
}
