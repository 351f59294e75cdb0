#pragma once

#include <QString>

#include "app/models/reschedule_target.h"
#include "app/util/observable.h"

class KeyValueStore;

// When a note's position is recorded.
enum class LocationMode { off, create, always };
// Base layer of the notes map.
enum class MapBasemapStyle { streets, light, dark, satellite };
// Which position the notes map plots.
enum class MapLocationField { updated, created };

QString valueName(LocationMode mode);
QString valueName(MapBasemapStyle style);
QString valueName(MapLocationField field);

// The app-wide user settings: one observable per setting, holding its default until
// load() runs. A setter changes the value first (listeners see it at once), then
// writes it; a failed write leaves the new value in memory.
class AppPrefs {
 public:
  AppPrefs() = delete;

  static Observable<bool>& confirmTrash();
  static Observable<bool>& spellcheck();
  static Observable<RescheduleTarget>& rescheduleTarget();
  static Observable<bool>& hideEmptyTags();
  static Observable<QString>& readAloudVoice();
  static Observable<bool>& shellTagsVisible();
  static Observable<bool>& shellNotesVisible();
  static Observable<bool>& shellPreferList();
  static Observable<LocationMode>& locationMode();
  static Observable<MapLocationField>& mapLocationField();
  static Observable<MapBasemapStyle>& mapBasemapStyle();
  static Observable<QString>& graphKind();  // "links" or "tags"
  static Observable<bool>& graphLabelNotes();
  static Observable<bool>& graphLabelTags();
  static Observable<bool>& syncAppearance();
  // A plain flag, not observable; nothing clears it.
  static bool welcomeSeen();

  // Reads every setting from `store`; later writes go to the same store.
  static void load(KeyValueStore& store);
  static void load();

  static void setConfirmTrash(bool value);
  static void setSpellcheck(bool value);
  static void setRescheduleTarget(RescheduleTarget value);
  static void setHideEmptyTags(bool value);
  static void setReadAloudVoice(const QString& value);
  static void setShellTagsVisible(bool value);
  static void setShellNotesVisible(bool value);
  static void setShellPreferList(bool value);
  static void setLocationMode(LocationMode value);
  static void setMapLocationField(MapLocationField value);
  static void setMapBasemapStyle(MapBasemapStyle value);
  // Any text other than "tags" becomes "links".
  static void setGraphKind(const QString& value);
  static void setGraphLabelNotes(bool value);
  static void setGraphLabelTags(bool value);
  static void setSyncAppearance(bool value);
  static void setWelcomeSeen();
};
