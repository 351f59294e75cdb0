/*
 * Holds each observable setting in a function-local static and mirrors it in a key-value store.
 * load fills the settings from a store and remembers that store; a setter then changes the value
 * in memory and writes it under the key that load reads. Missing values fall back to defaults, and
 * so do unknown ones where a setting has a fixed set of choices. Keys and value names are the
 * stored format, so a setter and load have to agree on them.
 */
#include "app/services/app_prefs.h"

#include "platform/key_value_store.h"

namespace {

// Set by load and not owned, so the store passed there has to outlive every later setter call.
KeyValueStore* g_store = nullptr;
bool g_welcomeSeen = false;

// Setters called before load write to the shared instance.
KeyValueStore& store() { return g_store ? *g_store : KeyValueStore::instance(); }

// Each write is flushed at once; the result is not looked at.
void writeBool(const char* key, bool value) {
  store().setBool(QString::fromLatin1(key), value);
  store().sync();
}

void writeText(const char* key, const QString& value) {
  store().setString(QString::fromLatin1(key), value);
  store().sync();
}

bool readBool(const KeyValueStore& s, const char* key, bool otherwise) {
  return s.getBool(QString::fromLatin1(key)).value_or(otherwise);
}

// load recognises just the styles in this list; one missing here would be written by its setter
// but read back as streets.
constexpr std::array<MapBasemapStyle, 4> kBasemapStyles = {
    MapBasemapStyle::streets, MapBasemapStyle::light, MapBasemapStyle::dark, MapBasemapStyle::satellite};

}  // namespace

// These texts are what gets stored: if "create" were renamed, load would no longer match the
// values saved before and would turn them into off. The final return covers a number outside the
// enum.
QString valueName(LocationMode mode) {
  switch (mode) {
    case LocationMode::off: return QStringLiteral("off");
    case LocationMode::create: return QStringLiteral("create");
    case LocationMode::always: return QStringLiteral("always");
  }
  return QStringLiteral("off");
}

QString valueName(MapBasemapStyle style) {
  switch (style) {
    case MapBasemapStyle::streets: return QStringLiteral("streets");
    case MapBasemapStyle::light: return QStringLiteral("light");
    case MapBasemapStyle::dark: return QStringLiteral("dark");
    case MapBasemapStyle::satellite: return QStringLiteral("satellite");
  }
  return QStringLiteral("streets");
}

QString valueName(MapLocationField field) {
  return field == MapLocationField::created ? QStringLiteral("created") : QStringLiteral("updated");
}

// Defines one accessor whose static is built on the first call, so the initialisation order
// between source files does not matter. The defaults in the table below hold until load runs and
// are repeated there as fallbacks, so a changed default has to be changed in both places.
#define CORVEL_PREF(type, name, initial)   \
  Observable<type>& AppPrefs::name() {     \
    static Observable<type> value{initial}; \
    return value;                          \
  }
CORVEL_PREF(bool, confirmTrash, true)
CORVEL_PREF(bool, spellcheck, false)
CORVEL_PREF(RescheduleTarget, rescheduleTarget, RescheduleTarget::tomorrow)
CORVEL_PREF(bool, hideEmptyTags, true)
CORVEL_PREF(QString, readAloudVoice, QString())
CORVEL_PREF(bool, shellTagsVisible, true)
CORVEL_PREF(bool, shellNotesVisible, true)
CORVEL_PREF(bool, shellPreferList, false)
CORVEL_PREF(LocationMode, locationMode, LocationMode::always)
CORVEL_PREF(MapLocationField, mapLocationField, MapLocationField::updated)
CORVEL_PREF(MapBasemapStyle, mapBasemapStyle, MapBasemapStyle::streets)
CORVEL_PREF(QString, graphKind, QStringLiteral("links"))
CORVEL_PREF(bool, graphLabelNotes, false)
CORVEL_PREF(bool, graphLabelTags, true)
CORVEL_PREF(bool, syncAppearance, true)
#undef CORVEL_PREF

bool AppPrefs::welcomeSeen() { return g_welcomeSeen; }

void AppPrefs::load() { load(KeyValueStore::instance()); }

void AppPrefs::load(KeyValueStore& s) {
  // Comes first, so that a listener which calls a setter while the values below are being set
  // already writes to this store.
  g_store = &s;
  confirmTrash().set(readBool(s, "confirmTrash", true));
  spellcheck().set(readBool(s, "spellcheck", false));
  // Stored as the enum's number but read as a position in kRescheduleTargets, so that array has to
  // keep the enum's order. A negative number, one past the end or none at all gives tomorrow.
  const std::optional<qint64> position = s.getInt(QStringLiteral("rescheduleTarget"));
  rescheduleTarget().set(position && *position >= 0 && *position < qint64(kRescheduleTargets.size())
                             ? kRescheduleTargets[size_t(*position)]
                             : RescheduleTarget::tomorrow);
  hideEmptyTags().set(readBool(s, "hideEmptyTags", true));
  g_welcomeSeen = readBool(s, "welcomeSeen", false);
  readAloudVoice().set(s.getString(QStringLiteral("readAloudVoice")).value_or(QString()));
  shellTagsVisible().set(readBool(s, "shellTagsVisible", true));
  shellNotesVisible().set(readBool(s, "shellNotesVisible", true));
  shellPreferList().set(readBool(s, "shellPreferList", false));

  // Absent means "always"; a stored text that is neither "create" nor "always" is off.
  const QString mode = s.getString(QStringLiteral("locationMode")).value_or(QStringLiteral("always"));
  locationMode().set(mode == QLatin1String("create")   ? LocationMode::create
                     : mode == QLatin1String("always") ? LocationMode::always
                                                       : LocationMode::off);
  // An absent text compares unequal, so it gives updated just as an unknown one does.
  mapLocationField().set(s.getString(QStringLiteral("mapLocationField")) == QLatin1String("created")
                             ? MapLocationField::created
                             : MapLocationField::updated);
  const std::optional<QString> basemap = s.getString(QStringLiteral("mapBasemapStyle"));
  MapBasemapStyle style = MapBasemapStyle::streets;
  // With nothing stored, `basemap` equals no candidate and streets stays.
  for (MapBasemapStyle candidate : kBasemapStyles) {
    if (basemap == valueName(candidate)) {
      style = candidate;
      break;
    }
  }
  mapBasemapStyle().set(style);
  graphKind().set(s.getString(QStringLiteral("graphKind")) == QLatin1String("tags") ? QStringLiteral("tags")
                                                                                    : QStringLiteral("links"));
  graphLabelNotes().set(readBool(s, "graphLabelNotes", false));
  graphLabelTags().set(readBool(s, "graphLabelTags", true));
  syncAppearance().set(readBool(s, "syncAppearance", true));
}

void AppPrefs::setConfirmTrash(bool v) { confirmTrash().set(v); writeBool("confirmTrash", v); }
void AppPrefs::setSpellcheck(bool v) { spellcheck().set(v); writeBool("spellcheck", v); }
void AppPrefs::setRescheduleTarget(RescheduleTarget v) {
  rescheduleTarget().set(v);
  store().setInt(QStringLiteral("rescheduleTarget"), qint64(v));
  store().sync();
}
void AppPrefs::setHideEmptyTags(bool v) { hideEmptyTags().set(v); writeBool("hideEmptyTags", v); }
void AppPrefs::setReadAloudVoice(const QString& v) { readAloudVoice().set(v); writeText("readAloudVoice", v); }
void AppPrefs::setShellTagsVisible(bool v) { shellTagsVisible().set(v); writeBool("shellTagsVisible", v); }
void AppPrefs::setShellNotesVisible(bool v) { shellNotesVisible().set(v); writeBool("shellNotesVisible", v); }
void AppPrefs::setShellPreferList(bool v) { shellPreferList().set(v); writeBool("shellPreferList", v); }
void AppPrefs::setLocationMode(LocationMode v) { locationMode().set(v); writeText("locationMode", valueName(v)); }
void AppPrefs::setMapLocationField(MapLocationField v) {
  mapLocationField().set(v);
  writeText("mapLocationField", valueName(v));
}
void AppPrefs::setMapBasemapStyle(MapBasemapStyle v) {
  mapBasemapStyle().set(v);
  writeText("mapBasemapStyle", valueName(v));
}
// The text is reduced to one of the two kinds first, so that listeners and the store get the same
// value; "Tags" with a capital becomes "links".
void AppPrefs::setGraphKind(const QString& v) {
  const QString kind = v == QLatin1String("tags") ? QStringLiteral("tags") : QStringLiteral("links");
  graphKind().set(kind);
  writeText("graphKind", kind);
}
void AppPrefs::setGraphLabelNotes(bool v) { graphLabelNotes().set(v); writeBool("graphLabelNotes", v); }
void AppPrefs::setGraphLabelTags(bool v) { graphLabelTags().set(v); writeBool("graphLabelTags", v); }
void AppPrefs::setSyncAppearance(bool v) { syncAppearance().set(v); writeBool("syncAppearance", v); }
void AppPrefs::setWelcomeSeen() {
  g_welcomeSeen = true;
  writeBool("welcomeSeen", true);
}
