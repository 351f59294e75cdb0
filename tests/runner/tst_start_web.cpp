// test-options: NOCORE TIMEOUT 240 LIBS corvel_data DEPENDS corvel App CorvelWeb corvel_paint_probe
// The real `corvel` on a library with notes: the web engine is none of what the first
// frame needs. Its libraries are loaded after the note list has painted its rows, once
// the editor needs its page; without the web module the program says so and goes on.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/data/local_store.h"
#include "platform/key_value_store.h"
#include "support/test_wait.h"

namespace {

const QString kEngine = QStringLiteral("libQt6WebEngine");

QString binDir() { return qEnvironmentVariable("CORVEL_BIN_DIR"); }

QProcessEnvironment headless() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
  env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
  // No session bus: the keyring's absence is then found at once.
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  return env;
}

// "name value" lines.
QHash<QString, qint64> readProbe(const QString& path) {
  QHash<QString, qint64> out;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() == 2) out.insert(QString::fromUtf8(fields[0]), fields[1].toLongLong());
  }
  return out;
}

}  // namespace

class TestStartWeb : public QObject {
  Q_OBJECT

  QString _noteId;

 private slots:
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    QVERIFY2(qEnvironmentVariable("HOME").startsWith(QStringLiteral("/tmp")), "must run in a throwaway home");
    // Straight to the notes, as every start after the first.
    KeyValueStore::instance().setBool(QStringLiteral("welcomeSeen"), true);
    KeyValueStore::instance().sync();
    std::shared_ptr<LocalStore> store = LocalStore::open();
    for (int i = 0; i < 30; ++i) store->upsertNoteLocal(QStringLiteral("# Note %1\n\nSome text.").arg(i), {});
    _noteId = store->upsertNoteLocal(QStringLiteral("# Opened\n\nThe note the link opens."), {}).id;
    // Closed, so that the program has the file to itself.
    LocalStore::open(QStringLiteral("closing.db"));
    LocalStore::deleteDatabaseFile(QStringLiteral("closing.db"));
  }

  // At the first paint of the list with rows no library of the engine is mapped; by the
  // time the program is interactive, with the note a link asked for in the editor, it is.
  void theEngineLoadsAfterTheFirstRows() {
    QTemporaryDir scratch;
    const QString probeOut = scratch.filePath(QStringLiteral("probe"));
    QProcessEnvironment env = headless();
    env.insert(QStringLiteral("LD_PRELOAD"), binDir() + QStringLiteral("/libcorvel_paint_probe.so"));
    env.insert(QStringLiteral("CORVEL_PROBE_OUT"), probeOut);
    env.insert(QStringLiteral("CORVEL_PROBE_WIDGETS"), QStringLiteral("corvelApp,noteListView:rows"));
    env.insert(QStringLiteral("CORVEL_PROBE_MAPPED"), kEngine);
    env.insert(QStringLiteral("CORVEL_PROBE_LIMIT_MS"), QStringLiteral("60000"));
    QProcess corvel;
    corvel.setProcessEnvironment(env);
    corvel.setProcessChannelMode(QProcess::MergedChannels);
    corvel.start(binDir() + QStringLiteral("/corvel"), {QStringLiteral("corvel://note/") + _noteId});
    // The probe ends the program once it has seen it interactive.
    QVERIFY(corvel.waitForFinished(120000));
    const QByteArray output = corvel.readAll();
    const QHash<QString, qint64> seen = readProbe(probeOut);
    QVERIFY2(seen.contains(QStringLiteral("noteListView")), output.constData());
    QCOMPARE(seen.value(QStringLiteral("mapped-at-paint"), -1), 0);
    QVERIFY2(seen.value(QStringLiteral("mapped")) > 0, output.constData());
    QVERIFY2(!output.contains("cannot show its pages"), output.constData());
  }

  // A program whose folder lacks the web module tells why its pages stay empty, and runs on.
  void withoutTheModuleItSaysSo() {
    QTemporaryDir folder;
    for (const QString& file : {QStringLiteral("corvel"), QStringLiteral("libApp.so"), QStringLiteral("libCorvelPlatform.so")})
      QVERIFY(QFile::copy(binDir() + u'/' + file, folder.filePath(file)));
    QVERIFY(QFile::link(QDir(binDir()).filePath(QStringLiteral("assets")), folder.filePath(QStringLiteral("assets"))));
    QProcess corvel;
    corvel.setProcessEnvironment(headless());
    corvel.setProcessChannelMode(QProcess::MergedChannels);
    corvel.start(folder.filePath(QStringLiteral("corvel")), {QStringLiteral("corvel://note/") + _noteId});
    QVERIFY(corvel.waitForStarted());
    QByteArray output;
    const QByteArray told = "Corvel cannot show its pages: libCorvelWeb.so is missing from " +
                            QFile::encodeName(folder.path());
    QVERIFY(TestWait::until([&] { return (output += corvel.readAll()).contains(told); }, 60000));
    QFile maps(QStringLiteral("/proc/%1/maps").arg(corvel.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY(!maps.readAll().contains(kEngine.toUtf8()));
    // Still up a while later: nothing crashed on the missing pages.
    QVERIFY(!corvel.waitForFinished(2000));
    corvel.terminate();
    QVERIFY(corvel.waitForFinished(20000));
    QCOMPARE(corvel.exitStatus(), QProcess::NormalExit);
  }
};

QTEST_GUILESS_MAIN(TestStartWeb)
#include "tst_start_web.moc"
