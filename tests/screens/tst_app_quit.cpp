// test-options: WEBENGINE TIMEOUT 400 DEPENDS app_quit_worker
// A note typed just before the program ends is in the store afterwards, whichever way
// it ends: the application runs as a child process, as the desktop runs it.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "app/data/sqlite_database.h"
#include "support/disk_faults.h"
#include "support/test_wait.h"

namespace {
// The application's environment with its home and data in `home`.
QProcessEnvironment environmentIn(const QTemporaryDir& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
  env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
  env.insert("XDG_CACHE_HOME", home.filePath(".cache"));
  return env;
}

// The bodies of the notes the application left in `home`'s library.
QStringList storedBodies(const QTemporaryDir& home) {
  SqliteDatabase db(home.filePath(".local/share/corvel/corvel.db"));
  auto select = db.prepare("SELECT body FROM notes");
  QStringList bodies;
  while (select.step()) bodies << select.text(0);
  return bodies;
}
}  // namespace

class TestAppQuit : public QObject {
  Q_OBJECT

 private slots:
  void typedNoteSurvivesTheEnd_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << "signal" << SIGTERM;
    QTest::newRow("SIGINT") << "signal" << SIGINT;
    QTest::newRow("SIGHUP") << "signal" << SIGHUP;
    QTest::newRow("Ctrl+Q") << "ctrl+q" << 0;
    QTest::newRow("the desktop's close button") << "close" << 0;
    QTest::newRow("SIGTERM over the link dialog") << "signal+link" << SIGTERM;
    QTest::newRow("window closed over the link dialog") << "window-close+link" << 0;
  }
  void typedNoteSurvivesTheEnd() {
    QFETCH(QString, how);
    QFETCH(int, signal);
    QTemporaryDir home;
    QProcess app;
    app.setProcessEnvironment(environmentIn(home));
    app.setProcessChannelMode(QProcess::SeparateChannels);
    const QString text = QStringLiteral("Typed just before the end %1").arg(QString::fromLatin1(QTest::currentDataTag()));
    app.start(QCoreApplication::applicationDirPath() + "/app_quit_worker", {how, text});
    QVERIFY(app.waitForStarted());
    if (signal) {
      QByteArray out;
      QVERIFY(TestWait::until([&] {
        out += app.readAllStandardOutput();
        return out.contains("typed") || app.state() == QProcess::NotRunning;
      }, 90000));
      QVERIFY2(out.contains("typed"), app.readAllStandardError().right(2000).constData());
      QCOMPARE(::kill(pid_t(app.processId()), signal), 0);
    }
    QVERIFY(app.waitForFinished(90000));
    QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0,
             qPrintable(QStringLiteral("exit %1: ").arg(app.exitCode()) + app.readAllStandardError().right(2000)));

    const QStringList bodies = storedBodies(home);
    QVERIFY2(bodies.join('\n').contains(text), qPrintable(bodies.join(" | ")));
  }

  // A kill in the middle of typing that never pauses: what was typed seconds before it is
  // in the store, where a save after the pause alone would have stored none of the burst.
  void aKillMidBurstKeepsWhatWasTypedBefore() {
    QTemporaryDir home;
    QProcess app;
    app.setProcessEnvironment(environmentIn(home));
    QString text;
    for (int i = 0; i < 200; ++i) text += QChar(u'a' + i % 26);
    app.start(QCoreApplication::applicationDirPath() + "/app_quit_worker", {"burst", text});
    QVERIFY(app.waitForStarted());
    // Killed after 60 keys, 6 s of typing: the first 10 went in 5 s before.
    QByteArray out;
    QVERIFY(TestWait::until([&] {
      out += app.readAllStandardOutput();
      return out.contains("k 60\n") || app.state() == QProcess::NotRunning;
    }, 90000));
    QVERIFY2(out.contains("k 60\n"), app.readAllStandardError().right(2000).constData());
    QCOMPARE(::kill(pid_t(app.processId()), SIGKILL), 0);
    QVERIFY(app.waitForFinished(30000));

    const QStringList bodies = storedBodies(home);
    QVERIFY2(bodies.join('\n').contains(text.left(10)), qPrintable(bodies.join(" | ")));
  }

  // A signal while the disk is full and the last line's save is refused: the line is kept
  // off that disk, and the next start with space again stores it into its note.
  void aSignalOnAFullDiskKeepsTheLastLine() {
    QTemporaryDir home;
    SmallDisk disk(home.filePath(".local/share/corvel"));
    if (!disk.mounted()) QSKIP(qPrintable(disk.reason()));
    const QString marker = home.filePath("disk-filled");
    const QString text = QStringLiteral("Stored before the disk filled");
    QProcess app;
    app.setProcessEnvironment(environmentIn(home));
    app.start(QCoreApplication::applicationDirPath() + "/app_quit_worker", {"full-disk", text, marker});
    QVERIFY(app.waitForStarted());
    QByteArray out;
    auto await = [&](const QByteArray& line) {
      return TestWait::until([&] {
        out += app.readAllStandardOutput();
        return out.contains(line) || app.state() == QProcess::NotRunning;
      }, 90000) && out.contains(line);
    };
    QVERIFY2(await("saved\n"), app.readAllStandardError().right(2000).constData());
    disk.fill();
    QFile(marker).open(QIODevice::WriteOnly);
    QVERIFY2(await("typed\n"), app.readAllStandardError().right(2000).constData());
    QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
    QVERIFY(app.waitForFinished(90000));
    QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0,
             qPrintable(QStringLiteral("exit %1: ").arg(app.exitCode()) + app.readAllStandardError().right(2000)));
    QVERIFY(!storedBodies(home).join('\n').contains(QLatin1String("the last line")));

    disk.free();
    QProcess next;
    next.setProcessEnvironment(environmentIn(home));
    next.start(QCoreApplication::applicationDirPath() + "/app_quit_worker", {"start", ""});
    QVERIFY(next.waitForFinished(90000));
    QCOMPARE(next.exitCode(), 0);
    const QStringList bodies = storedBodies(home);
    QVERIFY2(bodies.join('\n').contains(text + " and the last line"), qPrintable(bodies.join(" | ")));
  }

  // Ctrl+Q while a first sync's pages merge: the app ends at once and cleanly, the typed
  // note is stored, and the stored cursor names exactly the pulled notes stored, so the
  // next run goes on where this one stopped.
  void quitDuringAFirstSyncLosesNothing() {
    QTemporaryDir home;
    QProcess app;
    app.setProcessEnvironment(environmentIn(home));
    const QString text = QStringLiteral("Typed while the sync runs");
    app.start(QCoreApplication::applicationDirPath() + "/app_quit_worker", {"ctrl+q-syncing", text});
    QVERIFY(app.waitForStarted());
    QVERIFY(app.waitForFinished(90000));
    QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0,
             qPrintable(QStringLiteral("exit %1: ").arg(app.exitCode()) + app.readAllStandardError().right(2000)));

    SqliteDatabase db(home.filePath(".local/share/corvel/corvel.db"));
    auto typed = db.prepare("SELECT count(*) FROM notes WHERE body LIKE ?1 AND dirty = 1");
    typed.bind(1, "%" + text + "%");
    QVERIFY(typed.step());
    QCOMPARE(typed.int64(0), 1);
    auto pulled = db.prepare("SELECT count(*) FROM notes WHERE body LIKE 'Pulled %'");
    QVERIFY(pulled.step());
    auto cursor = db.prepare("SELECT value FROM meta WHERE key LIKE 'cursor::%'");
    QVERIFY(cursor.step());
    QVERIFY(pulled.int64(0) > 0);
    QCOMPARE(pulled.int64(0), cursor.text(0).toLongLong());
  }
};

QTEST_GUILESS_MAIN(TestAppQuit)
#include "tst_app_quit.moc"
