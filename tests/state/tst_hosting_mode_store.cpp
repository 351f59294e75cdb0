/*
 * Checks how the text stored under one key becomes a hosting mode and how a changed mode gets back
 * into the store. HostingModeStore is a single instance that outlives each test and row, so every
 * test loads a store before reading the value. The table covers reading; the last test covers the
 * change signal and the writing. Files live in a temporary directory, with a name of their own for
 * each row.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "app/state/hosting_mode_store.h"
#include "platform/key_value_store.h"

class TestHostingModeStore : public QObject {
  Q_OBJECT
  QTemporaryDir _dir;
  QString path(const char* name) const { return _dir.filePath(QString::fromLatin1(name)); }

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void storedText_data() {
    QTest::addColumn<QString>("stored");  // "<absent>" for no key
    QTest::addColumn<int>("mode");
    QTest::newRow("absent") << "<absent>" << int(HostingMode::cloud);
    QTest::newRow("cloud") << "cloud" << int(HostingMode::cloud);
    QTest::newRow("empty") << "" << int(HostingMode::cloud);
    // Only the exact text "ownDaemon" selects that mode. A misspelling, another case or an empty
    // text falls back to cloud, the same as no key.
    QTest::newRow("misspelt") << "ownDeamon" << int(HostingMode::cloud);
    QTest::newRow("other case") << "owndaemon" << int(HostingMode::cloud);
    QTest::newRow("own daemon") << "ownDaemon" << int(HostingMode::ownDaemon);
  }
  void storedText() {
    QFETCH(QString, stored);
    QFETCH(int, mode);
    // Start from the other value so that load has to set it.
    KeyValueStore other(path("other.conf"));
    other.setString(QStringLiteral("corvel.hostingMode"),
                    mode == int(HostingMode::cloud) ? QStringLiteral("ownDaemon") : QStringLiteral("cloud"));
    HostingModeStore::instance().load(other);
    // The file is named after the row's tag, so no row finds a key that another one wrote.
    KeyValueStore store(path(QTest::currentDataTag()));
    if (stored != "<absent>") store.setString(QStringLiteral("corvel.hostingMode"), stored);
    HostingModeStore::instance().load(store);
    QCOMPARE(int(HostingModeStore::instance().value()), mode);
  }

  void setNotifiesThenStores() {
    KeyValueStore store(path("set.conf"));
    HostingModeStore& hosting = HostingModeStore::instance();
    hosting.load(store);
    QCOMPARE(hosting.value(), HostingMode::cloud);
    QSignalSpy spy(&hosting, &ObservableBase::changed);
    hosting.set(HostingMode::ownDaemon);
    // Setting the value it already has sends no second signal, hence a count of 1.
    hosting.set(HostingMode::ownDaemon);
    QCOMPARE(spy.count(), 1);
    // A second KeyValueStore on the same path reads what set has written, not what the instance
    // holds in memory.
    QCOMPARE(KeyValueStore(path("set.conf")).getString("corvel.hostingMode"),
             std::optional<QString>("ownDaemon"));
    hosting.set(HostingMode::cloud);
    QCOMPARE(KeyValueStore(path("set.conf")).getString("corvel.hostingMode"), std::optional<QString>("cloud"));
  }
};

QTEST_GUILESS_MAIN(TestHostingModeStore)
#include "tst_hosting_mode_store.moc"
