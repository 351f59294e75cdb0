/*
 * Tests the settings file behind the key-value store, first its access modes on disk and then its
 * values. Both cases write through one store, sync it, let it go out of scope and open a second
 * store on the same path, so that what is read back comes from the file.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "support/file_mode.h"
#include "platform/key_value_store.h"

class TestKeyValueStore : public QObject {
  Q_OBJECT
 private slots:
  // The file and its folder are the user's alone whatever the umask, also after a save
  // replaced the file, and an earlier file left readable is tightened.
  void privateWhateverTheUmask() {
    QTemporaryDir dir;
    // With no umask bits set, nothing but the store itself can narrow the modes to 0700 and 0600.
    // The umask belongs to the whole process, so the old one is put back at the end.
    const mode_t previous = umask(0);
    const QString folder = dir.filePath(QStringLiteral("corvel"));
    const QString path = folder + QStringLiteral("/corvel.conf");
    {
      // Opening the store is enough to create the folder and the file, and both are checked before
      // any value is written.
      KeyValueStore store(path);
      QCOMPARE(fileMode(folder), 0700);
      QCOMPARE(fileMode(path), 0600);
      store.setString(QStringLiteral("corvel.baseUrl"), QStringLiteral("https://a.example"));
      QVERIFY(store.sync());
      QCOMPARE(fileMode(path), 0600);
    }
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    KeyValueStore again(path);
    QCOMPARE(fileMode(path), 0600);
    QCOMPARE(fileMode(folder), 0700);
    // Tightening the modes must leave the stored values in place.
    QCOMPARE(again.getString(QStringLiteral("corvel.baseUrl")), std::optional<QString>(QStringLiteral("https://a.example")));
    umask(previous);
  }

  void typedReadBack() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("corvel.conf"));
    {
      KeyValueStore store(path);
      store.setBool(QStringLiteral("confirmTrash"), false);
      store.setInt(QStringLiteral("corvel.count"), 42);
      store.setString(QStringLiteral("corvel.baseUrl"), QStringLiteral("https://a.example/x?y=1,2"));
      // An empty list has to come back as a list that is present and empty, which differs from a
      // missing key.
      store.setStringList(QStringLiteral("corvel.list"), {});
      // The slash and the comma inside the items would expose a format that splits on them: "c, d"
      // must stay one item.
      store.setStringList(QStringLiteral("corvel.tags"), {QStringLiteral("a/b"), QStringLiteral("c, d")});
      QVERIFY(store.sync());
    }
    KeyValueStore store(path);
    QCOMPARE(store.getBool(QStringLiteral("confirmTrash")), std::optional<bool>(false));
    QCOMPARE(store.getInt(QStringLiteral("corvel.count")), std::optional<qint64>(42));
    QCOMPARE(store.getString(QStringLiteral("corvel.baseUrl")),
             std::optional<QString>(QStringLiteral("https://a.example/x?y=1,2")));
    QCOMPARE(store.getStringList(QStringLiteral("corvel.list")), std::optional<QStringList>(QStringList{}));
    QCOMPARE(store.getStringList(QStringLiteral("corvel.tags")),
             std::optional<QStringList>(QStringList{QStringLiteral("a/b"), QStringLiteral("c, d")}));
    // A value of another shape reads as nothing, never as a wrong default.
    QVERIFY(!store.getBool(QStringLiteral("corvel.count")));
    // Text is not turned into a number such as 0, so a caller can tell an unusable value from a
    // stored one.
    QVERIFY(!store.getInt(QStringLiteral("corvel.baseUrl")));
    QVERIFY(!store.getString(QStringLiteral("missing")));
    store.remove(QStringLiteral("corvel.count"));
    QVERIFY(!store.contains(QStringLiteral("corvel.count")));
  }
};

QTEST_GUILESS_MAIN(TestKeyValueStore)
#include "tst_key_value_store.moc"
