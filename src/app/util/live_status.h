#pragma once

#include <QString>

#include "app/util/app_icons.h"

// What the title bar's live dot says. It never claims "Synced" without a server, with
// a refused token or after a failed run.
enum class LiveStatus { syncing, synced, notConnected, notSignedIn, failed };

struct LiveSyncState {
  bool configured = false;    // a server and a token are set
  bool syncing = false;       // a run is under way
  bool unauthorized = false;  // the last run, or the live stream, was refused the token
  bool lastRunFailed = false; // the last run ended with an error other than a refused token
  QString lastError;          // shown as the tooltip of the failed state
  bool operator==(const LiveSyncState&) const = default;
};

LiveStatus liveStatusOf(const LiveSyncState& state);
QString liveStatusLabel(LiveStatus status);
AppIcon liveStatusIcon(LiveStatus status);
