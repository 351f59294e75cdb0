// test-options: KEYRING
#include <QProcess>
#include <QtTest>

#include "platform/keychain_secret_store.h"
#include "support/test_wait.h"

// Runs inside a private D-Bus session with an unlocked test keyring.
class TestKeychainSecretStore : public QObject {
  Q_OBJECT
 private slots:
  // Takes one secret through writing, reading and removal, with a new store for each read so that
  // nothing kept in memory by an earlier one can answer.
  void writeReadRemove() {
    KeychainSecretStore store(QStringLiteral("corvel-test"));
    bool written = false, persisted = false;
    // One callback sets both flags, so once written is seen as true, persisted has its final value
    // too. It tells separately whether the secret reached the keyring.
    store.write(QStringLiteral("corvel.token"), QStringLiteral("s3cret"), [&](bool ok, bool p) {
      written = ok;
      persisted = p;
    });
    QTRY_VERIFY(written);
    QVERIFY2(persisted, "the test keyring should hold the secret");

    // A fresh store (another run) reads it from the Secret Service itself.
    KeychainSecretStore other(QStringLiteral("corvel-test"));
    std::optional<QString> value;
    bool read = false;
    other.read(QStringLiteral("corvel.token"), [&](std::optional<QString> v, QString) {
      value = v;
      read = true;
    });
    QTRY_VERIFY(read);
    QCOMPARE(value, std::optional<QString>(QStringLiteral("s3cret")));

    bool removed = false;
    other.remove(QStringLiteral("corvel.token"), [&](bool ok) { removed = ok; });
    QTRY_VERIFY(removed);
    // The flag is cleared so that the next wait is for the third store's callback. Value still
    // holds the secret from the earlier read, so finding it empty at the end proves that the
    // callback replaced it.
    read = false;
    KeychainSecretStore third(QStringLiteral("corvel-test"));
    third.read(QStringLiteral("corvel.token"), [&](std::optional<QString> v, QString) {
      value = v;
      read = true;
    });
    QTRY_VERIFY(read);
    QVERIFY(!value);
  }

};

QTEST_GUILESS_MAIN(TestKeychainSecretStore)
#include "tst_keychain_secret_store.moc"
