// test-options: KEYRING
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/dbus_notifications.h"
#include "support/test_wait.h"

// A notification server on the test's own session bus that records what it is asked.
class FakeNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  // The fields stand in the order of Notify's parameters, because each record is filled by
  // position. Reordering one without the other would mix up the strings.
  struct Notified {
    QString appName;
    uint replacesId;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout;
  };

  explicit FakeNotificationServer(QDBusConnection bus) : _bus(bus) {}

  // Plays the user's click. The signal names no receiver, so every listener on the bus gets it,
  // whichever application the id belongs to.
  void invoke(uint id, const QString& key) {
    QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "ActionInvoked");
    signal << id << key;
    _bus.send(signal);
  }

  // Emptied before each test, which also makes the ids start again at 101.
  QList<Notified> notified;

 public slots:
  // The parameter types determine the D-Bus signature under which this slot is found, so changing
  // one would keep the client's call from matching.
  uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
    notified.append({appName, replacesId, appIcon, summary, body, actions, hints, timeout});
    // The record is appended first, so the first notification gets 101. A new id is returned
    // whatever replacesId says.
    return uint(100 + notified.size());
  }
  QStringList GetCapabilities() { return {"actions", "body"}; }

 private:
  QDBusConnection _bus;
};

class TestNotificationsDbus : public QObject {
  Q_OBJECT

 private:
  // A named connection of its own makes the server a separate peer on the bus, as it would be in
  // another process. Both ends still share this thread's event loop, so calls are only served
  // while it runs.
  QDBusConnection serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-notifications");
  FakeNotificationServer* server = nullptr;
  // Shared by all tests, so init removes the state file to keep one test's schedule from showing
  // up in the next.
  QTemporaryDir dir;

  QString statePath() const { return dir.filePath("notifications.json"); }
  static LocalNotifications::Request request(int id, const QString& body, const QDateTime& at,
                                             const QString& payload) {
    return {id, "Task reminder", body, at, payload};
  }

 private slots:
  void initTestCase() {
    QVERIFY(serverBus.isConnected());
    server = new FakeNotificationServer(serverBus);
    // The object is registered before the name is claimed, so whoever finds the name also finds an
    // object that answers.
    QVERIFY(serverBus.registerObject("/org/freedesktop/Notifications", server, QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService("org.freedesktop.Notifications"));
  }

  void init() {
    server->notified.clear();
    QFile::remove(statePath());
  }

  void showsDueRequestWithOpenActions() {
    DbusNotifications service(QDBusConnection::sessionBus(), statePath());
    QVERIFY(service.initialize().isFinished());
    // One second in the past, so it is due at once, though it is still shown through the event
    // loop.
    service.schedule(request(0, "Call Ana", QDateTime::currentDateTimeUtc().addSecs(-1), "01NOTE"));
    QTRY_COMPARE(server->notified.size(), 1);
    const auto& n = server->notified.first();
    QCOMPARE(n.summary, QString("Task reminder"));
    QCOMPARE(n.body, QString("Call Ana"));
    // A flat list of pairs, each an action key followed by its label. The keys are what the server
    // sends back when one is clicked.
    QCOMPARE(n.actions, QStringList({"default", "Open", "open", "Open Note"}));
    QCOMPARE(n.appName, QString("Corvel"));
    QCOMPARE(n.replacesId, 0u);
    // The installed icon and desktop file.
    QCOMPARE(n.appIcon, QString("corvel"));
    QCOMPARE(n.hints.value("desktop-entry").toString(), QString("com.worlanic.corvel"));
    // A request that was shown is no longer pending.
    QVERIFY(service.pending().isEmpty());
  }

  void waitsForItsTimeAndCancels() {
    DbusNotifications service(QDBusConnection::sessionBus(), statePath());
    service.initialize();
    const QDateTime soon = QDateTime::currentDateTimeUtc().addMSecs(300);
    service.schedule(request(0, "first", soon, "A"));
    service.schedule(request(1, "second", soon.addMSecs(100), "B"));
    service.schedule(request(1, "second again", soon.addMSecs(100), "B"));  // same id replaces
    // Scheduling shows nothing ahead of time, even after three calls.
    QCOMPARE(server->notified.size(), 0);
    QTRY_COMPARE(server->notified.size(), 2);
    QCOMPARE(server->notified[0].body, QString("first"));
    // Had the second request under id 1 been added instead of replacing the first, this entry
    // would read "second".
    QCOMPARE(server->notified[1].body, QString("second again"));

    service.schedule(request(2, "never", QDateTime::currentDateTimeUtc().addMSecs(200), "C"));
    service.cancelAll();
    // Runs well past the 200 ms at which the cancelled request was due. The unchanged count also
    // rules out a late third notification from the first part.
    TestWait::run(500);
    QCOMPARE(server->notified.size(), 2);
  }

  void tapOpensOnlyOwnNotifications() {
    DbusNotifications service(QDBusConnection::sessionBus(), statePath());
    service.initialize();
    QSignalSpy tapped(&service, &LocalNotifications::tapped);
    service.schedule(request(0, "Call Ana", QDateTime::currentDateTimeUtc(), "01NOTE"));
    QTRY_COMPARE(server->notified.size(), 1);
    // The fake server's first id after init: 100 plus one recorded notification.
    const uint shownId = 101;
    TestWait::run(100);  // the reply with the server's id arrives
    // Id 151 was never given to this service. If it were accepted, the payload would be reported
    // once too often.
    server->invoke(shownId + 50, "default");  // someone else's notification
    server->invoke(shownId, "open");
    QTRY_COMPARE(tapped.size(), 1);
    QCOMPARE(tapped.first().first().toString(), QString("01NOTE"));
    // The id stays known after the first tap, so a second one reports again, and both action keys
    // lead to the same signal.
    server->invoke(shownId, "default");
    QTRY_COMPARE(tapped.size(), 2);
  }

  // The schedule outlives the process: what came due meanwhile is shown at the next start.
  void missedRemindersShownAtStart() {
    // One fixed moment serves both the schedule and the later clock, so the test does not depend
    // on how long it takes.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    {
      // Leaves scope before the two seconds are over, so the state file alone carries the schedule
      // on.
      DbusNotifications earlier(QDBusConnection::sessionBus(), statePath());
      earlier.initialize();
      earlier.schedule(request(0, "missed", now.addSecs(2), "M"));
      earlier.schedule(request(1, "later", now.addSecs(3600), "L"));
    }
    QCOMPARE(server->notified.size(), 0);
    // The clock passed in runs 10 seconds ahead: the request due after 2 seconds has been missed,
    // while the one due after 3600 still lies ahead. Nothing has to be waited for in real time.
    DbusNotifications later(QDBusConnection::sessionBus(), statePath(), [now] { return now.addSecs(10); });
    later.initialize();
    QTRY_COMPARE(server->notified.size(), 1);
    QCOMPARE(server->notified.first().body, QString("missed"));
    QCOMPARE(later.pending().size(), 1);
    QCOMPARE(later.pending().first().payload, QString("L"));

    QFile file(statePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray stored = QJsonDocument::fromJson(file.readAll()).array();
    // The file must have been written again after the missed request was shown, or the next start
    // would show it once more.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().toObject().value("payload").toString(), QString("L"));
  }

  void failsWithoutBus() {
    // No connection was made under this name, so Qt returns one that is not connected.
    DbusNotifications service(QDBusConnection(QString("no-such-connection")), QString());
    auto future = service.initialize();
    // The failure is already in the future on return, without the event loop having run.
    QVERIFY(future.isFinished());
    QVERIFY_THROWS_EXCEPTION(std::exception, future.waitForFinished());
  }
};

QTEST_GUILESS_MAIN(TestNotificationsDbus)
#include "tst_notifications_dbus.moc"
