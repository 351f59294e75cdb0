/*
 * Checks two small helpers of the interface. A KeyActivator decides whether a key press is its
 * shortcut, and desktopActivator and plainActivator build one with or without Ctrl. The tests make
 * QKeyEvent objects by hand and ask accepts directly, so no window or focus is involved. The live
 * status tests turn four flags into a status and then into its label, which pins the order in
 * which the flags win.
 */
#include <QKeyEvent>
#include <QtTest>

#include "app/util/live_status.h"
#include "app/util/shortcuts.h"

// Needed so that the modifier flags can be a column of the table.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class TestShortcuts : public QObject {
  Q_OBJECT

 private slots:
  // The alt and shift columns describe the shortcut; key and held describe the press. Ctrl is part
  // of each shortcut in this table without a column of its own.
  void activator_data() {
    QTest::addColumn<bool>("alt");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::addColumn<bool>("accepted");
    using M = Qt::KeyboardModifiers;
    QTest::newRow("ctrl+n") << false << false << int(Qt::Key_N) << M(Qt::ControlModifier) << true;
    QTest::newRow("no command key") << false << false << int(Qt::Key_N) << M() << false;
    QTest::newRow("other key") << false << false << int(Qt::Key_M) << M(Qt::ControlModifier) << false;
    // Modifiers must match exactly: one too many is refused just like one missing.
    QTest::newRow("extra shift") << false << false << int(Qt::Key_N) << M(Qt::ControlModifier | Qt::ShiftModifier)
                                 << false;
    QTest::newRow("shift required") << false << true << int(Qt::Key_N) << M(Qt::ControlModifier | Qt::ShiftModifier)
                                    << true;
    QTest::newRow("shift missing") << false << true << int(Qt::Key_N) << M(Qt::ControlModifier) << false;
    QTest::newRow("ctrl+alt+t") << true << false << int(Qt::Key_T) << M(Qt::ControlModifier | Qt::AltModifier)
                                << true;
    QTest::newRow("alt missing") << true << false << int(Qt::Key_T) << M(Qt::ControlModifier) << false;
    // Meta can't be asked for in this table, so holding it makes the press a different one.
    QTest::newRow("meta held") << false << false << int(Qt::Key_Backslash)
                               << M(Qt::ControlModifier | Qt::MetaModifier) << false;
    // Qt can set the keypad flag on arrow keys without the user holding anything, so it must not
    // count as an extra modifier.
    QTest::newRow("keypad flag ignored") << true << false << int(Qt::Key_Down)
                                         << M(Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier) << true;
  }
  void activator() {
    QFETCH(bool, alt);
    QFETCH(bool, shift);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, held);
    QFETCH(bool, accepted);
    // The shortcut is for the pressed key, except that a press of M is tested against a shortcut
    // for N. That is how the "other key" row gets its mismatch. The braces fill alt first, then
    // shift.
    const KeyActivator a = desktopActivator(Qt::Key(key == Qt::Key_M ? Qt::Key_N : key), {alt, shift});
    QKeyEvent press(QEvent::KeyPress, key, held);
    QCOMPARE(a.accepts(press), accepted);
  }

  void repeatsFireAgain() {
    const KeyActivator a = desktopActivator(Qt::Key_Down, {.alt = true});
    // The last argument marks the event as auto-repeat, as sent while a key is held down.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier, QString(), true);
    QVERIFY(a.accepts(repeat));
  }

  // Here Ctrl is refused as well, where desktopActivator demands it.
  void plainActivatorWantsNoModifier() {
    const KeyActivator esc = plainActivator(Qt::Key_Escape);
    QVERIFY(esc.accepts(QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier)));
    QVERIFY(!esc.accepts(QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier)));
    QVERIFY(!esc.accepts(QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::ControlModifier)));
  }

  // The order in the text is fixed: Ctrl first, then Alt or Shift, then the key.
  void textNamesTheDesktopKeys() {
    QCOMPARE(desktopActivator(Qt::Key_T, {.alt = true}).text(), QStringLiteral("Ctrl+Alt+T"));
    QCOMPARE(desktopActivator(Qt::Key_Backslash).text(), QStringLiteral("Ctrl+\\"));
    QCOMPARE(desktopActivator(Qt::Key_F, {.shift = true}).text(), QStringLiteral("Ctrl+Shift+F"));
  }

  void liveStatus_data() {
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("syncing");
    QTest::addColumn<bool>("unauthorized");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("label");
    QTest::newRow("no server") << false << false << false << false << "Not connected";
    // Without a server the other flags mean nothing, even when all three are still set.
    QTest::newRow("no server, stale flags") << false << true << true << true << "Not connected";
    // A running sync hides the failure of the run before it.
    QTest::newRow("syncing") << true << true << false << true << "Syncing";
    QTest::newRow("synced") << true << false << false << false << "Synced";
    QTest::newRow("refused token") << true << false << true << false << "Not signed in";
    QTest::newRow("failed run") << true << false << false << true << "Sync failed";
  }
  void liveStatus() {
    QFETCH(bool, configured);
    QFETCH(bool, syncing);
    QFETCH(bool, unauthorized);
    QFETCH(bool, failed);
    QFETCH(QString, label);
    LiveSyncState s;
    s.configured = configured;
    s.syncing = syncing;
    s.unauthorized = unauthorized;
    s.lastRunFailed = failed;
    // Goes through both steps, flags to status and status to label, so a wrong mapping in either
    // one shows up as a wrong text.
    QCOMPARE(liveStatusLabel(liveStatusOf(s)), label);
  }
};

QTEST_GUILESS_MAIN(TestShortcuts)
#include "tst_shortcuts.moc"
