/*
 * Checks the preferences against real files in a temporary folder: defaults, odd stored values,
 * change signals, writing and failed writes. AppPrefs is reached through static functions, so its
 * values outlive a test, and each test calls AppPrefs::load before it looks at them. The tables
 * name settings by key; current() turns a key into the live value as text, while reopened() reads
 * the same file through a second store to show what really reached the disk.
 */
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/services/app_prefs.h"
#include "platform/key_value_store.h"

namespace {

// The enum value is the index, so the names must stand in the order of the enumerators: inWeek,
// stored as 3, picks the fourth name. A new or moved enumerator needs the same change here.
QString rescheduleName(RescheduleTarget t) {
  static const char* names[] = {"today", "tomorrow", "in3Days", "inWeek", "inMonth"};
  return QString::fromLatin1(names[int(t)]);
}

// Every setting's current value as text, so table rows can name any of them.
QString current(const QString& key) {
  auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
  if (key == "confirmTrash") return b(AppPrefs::confirmTrash().value());
  if (key == "spellcheck") return b(AppPrefs::spellcheck().value());
  if (key == "rescheduleTarget") return rescheduleName(AppPrefs::rescheduleTarget().value());
  if (key == "hideEmptyTags") return b(AppPrefs::hideEmptyTags().value());
  if (key == "welcomeSeen") return b(AppPrefs::welcomeSeen());
  if (key == "readAloudVoice") return AppPrefs::readAloudVoice().value();
  if (key == "shellTagsVisible") return b(AppPrefs::shellTagsVisible().value());
  if (key == "shellNotesVisible") return b(AppPrefs::shellNotesVisible().value());
  if (key == "shellPreferList") return b(AppPrefs::shellPreferList().value());
  if (key == "locationMode") return valueName(AppPrefs::locationMode().value());
  if (key == "mapLocationField") return valueName(AppPrefs::mapLocationField().value());
  if (key == "mapBasemapStyle") return valueName(AppPrefs::mapBasemapStyle().value());
  if (key == "graphKind") return AppPrefs::graphKind().value();
  if (key == "graphLabelNotes") return b(AppPrefs::graphLabelNotes().value());
  if (key == "graphLabelTags") return b(AppPrefs::graphLabelTags().value());
  if (key == "syncAppearance") return b(AppPrefs::syncAppearance().value());
  // Ends the program, so a misspelt key in a table stops the run at once instead of being compared
  // as an empty value. It does not return, which is why no return follows it.
  qFatal("unknown setting");
}

// One setter call and what it must lead to. The live text and the stored text are separate fields
// because they can differ: rescheduleTarget reads "inWeek" through current() but lies in the file
// as "3".
struct SetterCase {
  const char* name;
  const char* key;
  void (*set)();
  // Handed out as the base type so that settings of different value types fit one column. The
  // lambdas state this return type themselves, since a function pointer returning another pointer
  // type would not match.
  ObservableBase* (*observable)();
  const char* value;
  const char* stored;
  // False where the setter ends up with the value already held, so that no signal may come.
  bool notifies;
};

// Apart from the "Tags" row, each row sets something other than the default, because the test
// starts from an empty store and a setter that changes nothing sends no signal.
const SetterCase kSetters[] = {
    {"confirmTrash", "confirmTrash", [] { AppPrefs::setConfirmTrash(false); },
     []() -> ObservableBase* { return &AppPrefs::confirmTrash(); }, "false", "false", true},
    {"rescheduleTarget by position", "rescheduleTarget",
     [] { AppPrefs::setRescheduleTarget(RescheduleTarget::inWeek); },
     []() -> ObservableBase* { return &AppPrefs::rescheduleTarget(); }, "inWeek", "3", true},
    {"locationMode by name", "locationMode", [] { AppPrefs::setLocationMode(LocationMode::create); },
     []() -> ObservableBase* { return &AppPrefs::locationMode(); }, "create", "create", true},
    {"basemap by name", "mapBasemapStyle", [] { AppPrefs::setMapBasemapStyle(MapBasemapStyle::satellite); },
     []() -> ObservableBase* { return &AppPrefs::mapBasemapStyle(); }, "satellite", "satellite", true},
    {"map field by name", "mapLocationField", [] { AppPrefs::setMapLocationField(MapLocationField::created); },
     []() -> ObservableBase* { return &AppPrefs::mapLocationField(); }, "created", "created", true},
    {"graph kind tags", "graphKind", [] { AppPrefs::setGraphKind(QStringLiteral("tags")); },
     []() -> ObservableBase* { return &AppPrefs::graphKind(); }, "tags", "tags", true},
    // Normalised to the current "links": stored, but nothing to hear.
    {"graph kind other text", "graphKind", [] { AppPrefs::setGraphKind(QStringLiteral("Tags")); },
     []() -> ObservableBase* { return &AppPrefs::graphKind(); }, "links", "links", false},
    {"voice", "readAloudVoice", [] { AppPrefs::setReadAloudVoice(QStringLiteral("echo")); },
     []() -> ObservableBase* { return &AppPrefs::readAloudVoice(); }, "echo", "echo", true},
};

}  // namespace

class TestAppPrefs : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> _dir;
  std::unique_ptr<KeyValueStore> _store;

  QString path() const { return _dir->filePath(QStringLiteral("corvel.conf")); }
  // What another run would read from the file.
  KeyValueStore reopened() const { return KeyValueStore(path()); }

 private slots:
  // In test mode QStandardPaths answers with separate test locations, so code that asks it for a
  // path does not reach the user's own settings.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // Runs before every data row, not just once for each test, so what one row stores is not there
  // for the next.
  void init() {
    _dir = std::make_unique<QTemporaryDir>();
    _store = std::make_unique<KeyValueStore>(path());
  }

  // Holds one row for each key that current() knows; a new setting needs a line in both places.
  void defaultsFromEmptyStore_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const std::pair<const char*, const char*> rows[] = {
        {"confirmTrash", "true"},      {"spellcheck", "false"},       {"rescheduleTarget", "tomorrow"},
        {"hideEmptyTags", "true"},     {"welcomeSeen", "false"},      {"readAloudVoice", ""},
        {"shellTagsVisible", "true"},  {"shellNotesVisible", "true"}, {"shellPreferList", "false"},
        {"locationMode", "always"},    {"mapLocationField", "updated"}, {"mapBasemapStyle", "streets"},
        {"graphKind", "links"},        {"graphLabelNotes", "false"},  {"graphLabelTags", "true"},
        {"syncAppearance", "true"}};
    for (auto [key, expected] : rows) QTest::newRow(key) << QString::fromLatin1(key) << QString::fromLatin1(expected);
  }
  void defaultsFromEmptyStore() {
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Another file first, so that the empty one really has to reset every value.
    KeyValueStore other(_dir->filePath(QStringLiteral("other.conf")));
    // These settings default to true and get false here; the next group defaults to false and gets
    // true. A load that skipped one of them would leave the wrong value behind.
    for (const char* k : {"confirmTrash", "hideEmptyTags", "shellTagsVisible", "graphLabelTags", "syncAppearance"})
      other.setBool(QString::fromLatin1(k), false);
    for (const char* k : {"spellcheck", "shellPreferList", "graphLabelNotes", "welcomeSeen"})
      other.setBool(QString::fromLatin1(k), true);
    // Position 0 is today, while the default is tomorrow.
    other.setInt(QStringLiteral("rescheduleTarget"), 0);
    other.setString(QStringLiteral("locationMode"), QStringLiteral("create"));
    other.setString(QStringLiteral("mapBasemapStyle"), QStringLiteral("dark"));
    other.setString(QStringLiteral("mapLocationField"), QStringLiteral("created"));
    other.setString(QStringLiteral("graphKind"), QStringLiteral("tags"));
    other.setString(QStringLiteral("readAloudVoice"), QStringLiteral("alloy"));
    AppPrefs::load(other);

    AppPrefs::load(*_store);
    QCOMPARE(current(key), expected);
    // Falling back on a default must not write it: the store still lacks the key after the load.
    QVERIFY(!_store->contains(key));
  }

  // A value that is present but unusable is not always treated like a missing one. An empty or
  // unknown locationMode gives "off", although the default for a missing key is "always"; the
  // other settings here fall back on their defaults.
  void oddStoredValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("location empty") << "locationMode" << "" << "off";
    QTest::newRow("location unknown") << "locationMode" << "sometimes" << "off";
    QTest::newRow("location create") << "locationMode" << "create" << "create";
    QTest::newRow("location always") << "locationMode" << "always" << "always";
    QTest::newRow("reschedule 5") << "rescheduleTarget" << "5" << "tomorrow";
    QTest::newRow("reschedule -1") << "rescheduleTarget" << "-1" << "tomorrow";
    QTest::newRow("reschedule 0") << "rescheduleTarget" << "0" << "today";
    QTest::newRow("reschedule 4") << "rescheduleTarget" << "4" << "inMonth";
    // The setting is stored by position, so even a valid name counts as unreadable and gives the
    // default.
    QTest::newRow("reschedule text") << "rescheduleTarget" << "today" << "tomorrow";
    QTest::newRow("basemap unknown") << "mapBasemapStyle" << "terrain" << "streets";
    QTest::newRow("basemap other case") << "mapBasemapStyle" << "Satellite" << "streets";
    QTest::newRow("basemap satellite") << "mapBasemapStyle" << "satellite" << "satellite";
    QTest::newRow("map field created") << "mapLocationField" << "created" << "created";
    QTest::newRow("map field other") << "mapLocationField" << "creation" << "updated";
    QTest::newRow("graph tags") << "graphKind" << "tags" << "tags";
    QTest::newRow("graph Tags") << "graphKind" << "Tags" << "links";
    QTest::newRow("bool as text keeps default") << "confirmTrash" << "sure" << "true";
    // Only the words count for a boolean: "0" is not taken as false, and the default true stays.
    QTest::newRow("bool as number keeps default") << "syncAppearance" << "0" << "true";
    QTest::newRow("bool false") << "hideEmptyTags" << "false" << "false";
    QTest::newRow("voice kept as is") << "readAloudVoice" << " nova " << " nova ";
  }
  void oddStoredValues() {
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    _store->setString(key, stored);
    // Puts the text in the file before a second store opens it, so that AppPrefs reads what
    // another run would and not what the first store holds in memory.
    QVERIFY(_store->sync());
    KeyValueStore fromDisk = reopened();
    AppPrefs::load(fromDisk);
    QCOMPARE(current(key), expected);
  }

  void settersNotifyThenStore_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kSetters)); ++i) QTest::newRow(kSetters[i].name) << i;
  }
  // The listener runs inside the setter and notes both the live value and the file at that moment.
  // For "locationMode by name" it hears "create" while the key is still missing on disk; once the
  // setter has returned, the file holds "create" too.
  void settersNotifyThenStore() {
    QFETCH(int, index);
    const SetterCase& c = kSetters[index];
    AppPrefs::load(*_store);
    const QString key = QString::fromLatin1(c.key);
    // Receiver of the connection. The observables outlive this test, and the lambda captures
    // locals by reference, so the connection has to end with this object when the test returns.
    QObject context;
    QString heard;
    std::optional<QString> onDiskWhenHeard;
    connect(c.observable(), &ObservableBase::changed, &context, [&] {
      heard = current(key);
      onDiskWhenHeard = reopened().getString(key);
    });
    c.set();
    QCOMPARE(current(key), QString::fromLatin1(c.value));
    QCOMPARE(reopened().getString(key), std::optional<QString>(QString::fromLatin1(c.stored)));
    if (c.notifies) {
      QCOMPARE(heard, QString::fromLatin1(c.value));
      QVERIFY2(!onDiskWhenHeard, "listeners hear of the change before it is written");
    } else {
      // The file was still written, as compared above; only the signal is left out.
      QVERIFY(heard.isEmpty());
    }
    // The next run reads back what was stored.
    KeyValueStore next = reopened();
    AppPrefs::load(next);
    QCOMPARE(current(key), QString::fromLatin1(c.value));
  }

  // An empty store gives spellcheck false, so the first call changes nothing and is not heard. Of
  // the two calls with true only the first is a change, which makes one signal in all.
  void settingTheSameValueIsQuiet() {
    AppPrefs::load(*_store);
    QSignalSpy spy(&AppPrefs::spellcheck(), &ObservableBase::changed);
    AppPrefs::setSpellcheck(false);
    QCOMPARE(spy.count(), 0);
    AppPrefs::setSpellcheck(true);
    AppPrefs::setSpellcheck(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(reopened().getBool("spellcheck"), std::optional<bool>(true));
  }

  // The value in memory does not depend on the write: the setter changes it and tells its
  // listeners even though the file cannot be created.
  void failedWriteKeepsTheValue() {
    // A path under a regular file can never be written, whoever runs the test.
    QFile blocker(_dir->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder part of this path is the regular file made above, so no file can exist below it.
    KeyValueStore broken(_dir->filePath(QStringLiteral("blocker/corvel.conf")));
    AppPrefs::load(broken);
    QObject context;
    std::optional<bool> heard;
    connect(&AppPrefs::shellNotesVisible(), &ObservableBase::changed, &context,
            [&] { heard = AppPrefs::shellNotesVisible().value(); });
    AppPrefs::setShellNotesVisible(false);
    QCOMPARE(heard, std::optional<bool>(false));
    QCOMPARE(AppPrefs::shellNotesVisible().value(), false);
    QVERIFY(!QFile::exists(_dir->filePath(QStringLiteral("blocker/corvel.conf"))));
  }

  // The setter takes no argument, so it offers no way back to false; a second call leaves the
  // value true. Loading a store without the key is what gives false again.
  void welcomeSeenOnlyEverTurnsOn() {
    AppPrefs::load(*_store);
    QVERIFY(!AppPrefs::welcomeSeen());
    AppPrefs::setWelcomeSeen();
    AppPrefs::setWelcomeSeen();
    QVERIFY(AppPrefs::welcomeSeen());
    KeyValueStore next = reopened();
    AppPrefs::load(next);
    QVERIFY(AppPrefs::welcomeSeen());
    QCOMPARE(next.getBool("welcomeSeen"), std::optional<bool>(true));
  }
};

// Starts the tests with a QCoreApplication only, so they run without a display.
QTEST_GUILESS_MAIN(TestAppPrefs)
#include "tst_app_prefs.moc"
