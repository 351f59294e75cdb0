#include <QSignalSpy>
#include <QtTest>

#include "platform/keychain_secret_store.h"
#include "support/test_wait.h"

// No Secret Service: a write fails fast and the secret stays in memory for this run.
class TestSecretStoreWithoutService : public QObject {
  Q_OBJECT
 private slots:
  void withoutSecretServiceKeepsItInMemoryOnly() {
    KeychainSecretStore store(QStringLiteral("corvel-test-nobus"));
    QSignalSpy warned(&store, &SecretStore::notRemembered);
    bool done = false, persisted = true;
    store.write(QStringLiteral("k"), QStringLiteral("v"), [&](bool, bool p) {
      done = true;
      persisted = p;
    });
    QTRY_VERIFY(done);
    QVERIFY(!persisted);
    QCOMPARE(warned.count(), 1);
    store.write(QStringLiteral("k2"), QStringLiteral("v2"));
    TestWait::run(50);
    QCOMPARE(warned.count(), 1);
    std::optional<QString> value;
    store.read(QStringLiteral("k"), [&](std::optional<QString> v, QString) { value = v; });
    QTRY_VERIFY(value);
    QCOMPARE(*value, QStringLiteral("v"));
  }
};

int main(int argc, char** argv) {
  // Before any connection exists: the session bus points at nothing.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvel-bus");
  QCoreApplication app(argc, argv);
  TestSecretStoreWithoutService test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_secret_store_without_service.moc"
