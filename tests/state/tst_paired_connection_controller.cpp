// Connecting this device to the server a pairing link named: saved, recorded in the
// library registry, the callback told; or a failure that tells nobody.
#include <QSignalSpy>
#include <QtTest>

#include "app/services/libraries.h"
#include "app/state/paired_connection_controller.h"
#include "support/api_test_env.h"

namespace {
// A credential store that can keep nothing.
class RefusingSecretStore : public MemorySecretStore {
 public:
  // Reports the write as failed through the callback, which may be empty. Everything else behaves
  // as in the memory store.
  void write(const QString&, const QString&, WriteDone done) override {
    if (done) done(false, false);
  }
};
}  // namespace

class TestPairedConnectionController : public QObject {
  Q_OBJECT

  int configChanged = 0;

 private slots:
  // The counter belongs to the test object, which all the tests share, so it starts again from
  // zero for each.
  void init() { configChanged = 0; }

  void aPairingIsSavedAndRecorded() {
    UnconfiguredClientEnv env;
    // The registry is given the same preferences and secrets as the client, so the library
    // recorded by the pairing can be read back from `env.prefs`.
    Libraries::configure(&env.prefs, &env.secrets);
    PairedConnectionController pairing(&env.client, [this] { ++configChanged; });
    QVERIFY(!pairing.configured());
    QSignalSpy connected(&pairing, &PairedConnectionController::connected);
    QSignalSpy failed(&pairing, &PairedConnectionController::failed);
    pairing.connectTo(QStringLiteral("https://home.example"), QStringLiteral("tok-own"));
    // Success is reported by a signal, so it is waited for. The checks after it do not wait: by
    // then the client, the registry and the callback must all be done.
    QTRY_COMPARE(connected.size(), 1);
    QVERIFY(failed.isEmpty());
    QVERIFY(pairing.configured());
    QCOMPARE(env.client.baseUrl(), QStringLiteral("https://home.example"));
    QCOMPARE(env.client.token(), QStringLiteral("tok-own"));
    QVERIFY(Libraries::current(env.prefs));
    QCOMPARE(Libraries::current(env.prefs)->host(), QStringLiteral("https://home.example"));
    QCOMPARE(configChanged, 1);
  }

  void aConnectionThatCannotBeKeptFails() {
    QTemporaryDir dir;
    KeyValueStore prefs(dir.filePath(QStringLiteral("corvel.conf")));
    // Declared before the client, which is given pointers to it and to `prefs`, so both outlive
    // the client.
    RefusingSecretStore secrets;
    CorvelClient client(&prefs, &secrets);
    Libraries::configure(&prefs, &secrets);
    PairedConnectionController pairing(&client, [this] { ++configChanged; });
    QSignalSpy connected(&pairing, &PairedConnectionController::connected);
    QSignalSpy failed(&pairing, &PairedConnectionController::failed);
    pairing.connectTo(QStringLiteral("https://home.example"), QStringLiteral("tok-own"));
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(connected.isEmpty());
    // A failed connection leaves no library entry behind, and the callback is not run either.
    QVERIFY(Libraries::all(prefs).isEmpty());
    QCOMPARE(configChanged, 0);
  }
};

QTEST_GUILESS_MAIN(TestPairedConnectionController)
#include "tst_paired_connection_controller.moc"
