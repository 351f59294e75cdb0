/*
 * Reduces the sync flags to one status, then maps that status to a label and an icon.
 */
#include "app/util/live_status.h"

LiveStatus liveStatusOf(const LiveSyncState& s) {
  // The first match wins, so the order is the priority: without a configuration the other flags
  // are ignored, and a run under way hides the last one's refusal or failure.
  if (!s.configured) return LiveStatus::notConnected;
  if (s.syncing) return LiveStatus::syncing;
  if (s.unauthorized) return LiveStatus::notSignedIn;
  if (s.lastRunFailed) return LiveStatus::failed;
  return LiveStatus::synced;
}

QString liveStatusLabel(LiveStatus status) {
  switch (status) {
    case LiveStatus::syncing: return QStringLiteral("Syncing");
    case LiveStatus::synced: return QStringLiteral("Synced");
    case LiveStatus::notConnected: return QStringLiteral("Not connected");
    case LiveStatus::notSignedIn: return QStringLiteral("Not signed in");
    case LiveStatus::failed: return QStringLiteral("Sync failed");
  }
  return QString();
}

AppIcon liveStatusIcon(LiveStatus status) {
  switch (status) {
    case LiveStatus::notConnected: return AppIcon::cloudOffOutlined;
    case LiveStatus::notSignedIn: return AppIcon::linkOff;
    case LiveStatus::failed: return AppIcon::cloudErrorOutlined;
    // Syncing and synced share this icon.
    default: return AppIcon::cloudDoneOutlined;
  }
}
