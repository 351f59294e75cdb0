// test-options: NOCORE KEYRING TIMEOUT 180 LIBS corvel_runner DEPENDS corvel App
#include <QCborMap>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

#include "platform/key_value_store.h"
#include "platform/keychain_secret_store.h"
#include "platform/messenger.h"
#include "runner/app_group_bridge.h"
#include "runner/app_loader.h"
#include "runner/main_window.h"
#include "runner/single_instance.h"
#include "support/recording_messenger.h"
#include "support/test_wait.h"

// Starts the runner with the real libApp.so, inside a throwaway home and test keyring.
class TestStart : public QObject {
  Q_OBJECT

  QString binDir() const { return qEnvironmentVariable("CORVEL_BIN_DIR"); }

  std::optional<QString> readSecret(const QString& service, const QString& key) {
    KeychainSecretStore store(service);
    std::optional<QString> value;
    bool done = false;
    store.read(key, [&](std::optional<QString> v, QString) {
      value = v;
      done = true;
    });
    if (!TestWait::until([&]() { return done; }, 10000)) return std::nullopt;
    return value;
  }

  void writeSecret(const QString& service, const QString& key, const QString& value) {
    KeychainSecretStore store(service);
    bool done = false;
    store.write(key, value, [&](bool, bool) { done = true; });
    QVERIFY(TestWait::until([&]() { return done; }, 10000));
  }

 private slots:
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    QVERIFY2(qEnvironmentVariable("HOME").startsWith(QStringLiteral("/tmp")), "must run in a throwaway home");
    KeyValueStore::instance().setString(QStringLiteral("corvel.baseUrl"), QStringLiteral("https://notes.example"));
    KeyValueStore::instance().sync();
    writeSecret(QStringLiteral("corvel"), QStringLiteral("corvel.token"), QStringLiteral("device-token-1"));
  }

  void appStartsInTheWindowAndMirrorsTheConfig() {
    // Each side on its own endpoint, as in the runner's main.
    Messenger runner;
    RecordingMessenger messenger;
    Messenger::join(runner, messenger);
    KeychainSecretStore groupSecrets(QString::fromLatin1(AppGroupBridge::kGroupId));
    MainWindow window(&runner, &groupSecrets);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(1240, 840));
    QString error;
    QVERIFY2(AppLoader::start(binDir(), &messenger, window.host(), &error), qPrintable(error));
    // The root view stands in the host once the start-up steps have run.
    QTRY_VERIFY_WITH_TIMEOUT(window.host()->findChild<QWidget*>(QStringLiteral("corvelApp")), 10000);

    auto callsNamed = [&messenger](const char* method) {
      QList<RecordingMessenger::Sent> out;
      for (const auto& c : messenger.callsOn(QStringLiteral("corvel/appgroup")))
        if (c.method == QLatin1String(method)) out << c;
      return out;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!callsNamed("writeConfig").isEmpty(), 10000);
    QCOMPARE(callsNamed("writeConfig").first().args.toMap().value(QStringLiteral("baseUrl")).toString(),
             QStringLiteral("https://notes.example"));
    // The capture queue asks for the shared container.
    QTRY_VERIFY_WITH_TIMEOUT(!callsNamed("containerPath").isEmpty(), 10000);

    const QString groupFile = window.appGroup()->configFilePath();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(groupFile), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(readSecret(QString::fromLatin1(AppGroupBridge::kGroupId), QStringLiteral("corvel.token")),
                              std::optional<QString>(QStringLiteral("device-token-1")), 10000);
    QSettings group(groupFile, QSettings::IniFormat);
    QCOMPARE(group.value(QStringLiteral("corvel.baseUrl")).toString(), QStringLiteral("https://notes.example"));
    QFile raw(groupFile);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("device-token-1"));
  }

  // The running app holds tokens in memory: it writes no core dump and is not the user's
  // to inspect, whatever the shell's limits.
  void theRunningAppLeavesNoCoreDump() {
    QProcess app;
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.setProgram(QStringLiteral("/bin/sh"));
    app.setArguments({QStringLiteral("-c"), QStringLiteral("ulimit -c unlimited && exec \"$0\""), binDir() + QStringLiteral("/corvel")});
    app.start();
    QVERIFY(app.waitForStarted());
    QVERIFY(!app.waitForFinished(3000));
    QFile limits(QStringLiteral("/proc/%1/limits").arg(app.processId()));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    const QByteArray all = limits.readAll();
    const qsizetype at = all.indexOf("Max core file size");
    QVERIFY(at >= 0);
    QCOMPARE(all.mid(at, all.indexOf('\n', at) - at).simplified(), QByteArray("Max core file size 0 0 bytes"));
    // Not dumpable: its files in /proc are root's, not the user's.
    if (::getuid() != 0) QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/environ").arg(app.processId())).ownerId(), 0u);
    app.terminate();
    QVERIFY(app.waitForFinished(5000));
  }

  // Each process reads its link and hides it from the command line, which every local
  // user can read for as long as the process runs.
  void aSecondProcessHandsItsLinkToTheFirst() {
    const QString pairing = QStringLiteral("corvel://pair?host=http%3A%2F%2F127.0.0.1%3A9&token=SECRET-PAIR-1");
    QProcess first;
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(binDir() + QStringLiteral("/corvel"), {pairing});
    QVERIFY(first.waitForStarted());
    // Still running after its start: the window is up and App is loaded.
    QVERIFY(!first.waitForFinished(3000));
    QByteArray firstOut = first.readAll();
    QTRY_VERIFY_WITH_TIMEOUT((firstOut += first.readAll()).contains("corvel:// received corvel://pair"), 5000);
    // App is loaded by then; none of it asks Qt for a start-up setting too late.
    QVERIFY2(!firstOut.contains("must be set before QCoreApplication"), firstOut.constData());
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(first.processId()));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    const QByteArray shown = cmdline.readAll();
    QVERIFY(shown.startsWith(QFile::encodeName(binDir() + QStringLiteral("/corvel"))));
    QVERIFY2(!shown.contains("SECRET-PAIR") && !shown.contains("corvel:"), shown.constData());

    QProcess second;
    second.start(binDir() + QStringLiteral("/corvel"), {QStringLiteral("corvel://note/01HZX")});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += first.readAll()).contains("corvel:// received corvel://note"), 5000);
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished(5000);
  }

  // A later process hides its link before it hands it over. Read while it waits for the
  // first to take its message: larger than the socket holds, it cannot leave before.
  void aSecondProcessHidesItsLinkBeforeHandingItOver() {
    QLocalServer first;
    first.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(SingleInstance::defaultName());
    QVERIFY(first.listen(SingleInstance::defaultName()));
    const QString pairing = QStringLiteral("corvel://pair?host=http%3A%2F%2F127.0.0.1%3A9&token=SECRET-PAIR-2");
    QStringList links{pairing};
    for (int i = 0; i < 8; ++i) links << QStringLiteral("corvel://note/") + QString(100000, QChar(u'a' + i));
    QProcess second;
    second.start(binDir() + QStringLiteral("/corvel"), links);
    QVERIFY(first.waitForNewConnection(20000));
    QLocalSocket* socket = first.nextPendingConnection();
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(second.processId()));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    const QByteArray shown = cmdline.readAll();
    QVERIFY(shown.startsWith(QFile::encodeName(binDir() + QStringLiteral("/corvel"))));
    QVERIFY2(!shown.contains("SECRET-PAIR") && !shown.contains("corvel:"), shown.left(200).constData());
    // The link itself still goes over whole.
    QByteArray message;
    while (!message.contains(pairing.toUtf8()) && socket->waitForReadyRead(10000)) message += socket->readAll();
    QVERIFY(message.contains(pairing.toUtf8()));
    while (socket->state() == QLocalSocket::ConnectedState && socket->waitForReadyRead(10000)) socket->readAll();
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
  }

  void aMissingLibraryIsAClearError() {
    QTemporaryDir dir;
    QVERIFY(QFile::copy(binDir() + QStringLiteral("/corvel"), dir.filePath(QStringLiteral("corvel"))));
    QVERIFY(QFile::copy(binDir() + QStringLiteral("/libCorvelPlatform.so"),
                        dir.filePath(QStringLiteral("libCorvelPlatform.so"))));
    QProcess corvel;
    corvel.start(dir.filePath(QStringLiteral("corvel")), {});
    QVERIFY(corvel.waitForFinished(20000));
    QCOMPARE(corvel.exitCode(), 1);
    QVERIFY(corvel.readAllStandardError().contains("Could not load the application library"));
  }
};

// As in the runner's main: App brings up web views from a library loaded later, so the
// contexts must be shared before the application object exists.
int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  TestStart test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_start.moc"
