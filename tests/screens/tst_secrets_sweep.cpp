// test-options: KEYRING WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
#include <unistd.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <cstdio>

#include "app/api/sync_engine.h"
#include "app/api/sync_service.h"
#include "app_env.h"
#include "runner/app_group_bridge.h"
#include "support/test_wait.h"

// The whole app is paired with a server, syncs, and switches to a second library, with
// every logging category at debug level. Afterwards no file it left anywhere in its home
// (preferences, databases with their journals, temporary files, the group folder, the
// captured log) holds either token: they live in the Secret Service only.

namespace {

QFile* g_log = nullptr;  // every message of the run, as the handler got it
QtMessageHandler g_previousHandler = nullptr;
void recordLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (g_log) {
    g_log->write(QStringLiteral("%1: %2\n").arg(QLatin1String(context.category ? context.category : ""), message).toUtf8());
    g_log->flush();
  }
  if (g_previousHandler) g_previousHandler(type, context, message);
}

// A token no other text in the run could contain by chance.
QString randomToken() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString out = QStringLiteral("zqx");
  for (int i = 0; i < 29; ++i) out += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof kChars) - 1)]);
  return out;
}

QString pairLink(const Server& server, const QString& token) {
  return QStringLiteral("corvel://pair?host=%1&token=%2")
      .arg(QString::fromLatin1(QUrl::toPercentEncoding(server.http.baseUrl())), token);
}

QByteArray noteJson(const QString& id, const QString& body) {
  return QJsonDocument(QJsonObject{{"id", id}, {"title", body}, {"body", body}, {"tags", QJsonArray{"work"}},
                                   {"created_at", "2030-01-01T00:00:00.000Z"}, {"updated_at", "2030-01-01T00:00:00.000Z"}})
      .toJson(QJsonDocument::Compact);
}

}  // namespace

class TestSecretsSweep : public QObject {
  Q_OBJECT
  std::unique_ptr<KeychainSecretStore> _keychain;
  std::unique_ptr<KeychainSecretStore> _groupKeychain;

  // Every file below the home whose bytes hold the token in any of its likely spellings.
  static QStringList filesHolding(const QString& token) {
    const QByteArray utf8 = token.toUtf8();
    const QList<QByteArray> forms = {utf8, utf8.toBase64(), utf8.toBase64(QByteArray::Base64UrlEncoding),
                                     QByteArray(reinterpret_cast<const char*>(token.utf16()), token.size() * 2)};
    QStringList out;
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QByteArray bytes = file.readAll();
      for (const QByteArray& form : forms)
        if (bytes.contains(form)) {
          out << path;
          break;
        }
    }
    return out;
  }

  static int filesBelowHome() {
    int n = 0;
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      it.next();
      ++n;
    }
    return n;
  }

 private slots:
  void initTestCase() {
    // The keyring wrapper gives the test a throwaway home of its own, which main() made
    // the temporary folder's parent.
    QCOMPARE(qgetenv("QT_LOGGING_RULES"), QByteArray("*.debug=true"));
    QVERIFY(QLoggingCategory("qt.network.access").isDebugEnabled());
    QVERIFY(QDir::tempPath().startsWith(QDir::homePath()));
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    g_log = new QFile(QDir::home().filePath(QStringLiteral("corvel-messages.log")), this);
    QVERIFY(g_log->open(QIODevice::WriteOnly | QIODevice::Append));
    g_previousHandler = qInstallMessageHandler(recordLog);
    // The stores the app itself uses: its service and the group's.
    _keychain = std::make_unique<KeychainSecretStore>(QStringLiteral("corvel"));
    _groupKeychain = std::make_unique<KeychainSecretStore>(QString::fromLatin1(AppGroupBridge::kGroupId));
  }
  void cleanupTestCase() {
    qInstallMessageHandler(g_previousHandler);
    g_log = nullptr;
  }

  void pairingSyncAndALibrarySwitchLeaveTheTokensInTheKeyringOnly() {
    const QString firstToken = randomToken();
    const QString secondToken = randomToken();
    Server first;
    Server second;
    first.feed.putNote(QStringLiteral("first1"), noteJson(QStringLiteral("first1"), QStringLiteral("# From the first")));
    second.feed.putNote(QStringLiteral("second1"), noteJson(QStringLiteral("second1"), QStringLiteral("# From the second")));
    {
      AppEnv env(_keychain.get(), _groupKeychain.get());
      env.start();
      QVERIFY(env.home()->showingWelcome());
      QSignalSpy handled(env.home(), &Home::linkHandled);

      // Pairing, then a sync that pulls the server's note and pushes one written here.
      env.deliver(pairLink(first, firstToken));
      QVERIFY(env.answer(true));
      QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 1, 10000);
      QTRY_VERIFY_WITH_TIMEOUT(env.home()->store()->getNote(QStringLiteral("first1")), 10000);
      const QString firstFile = env.home()->store()->dbFile();
      env.home()->store()->upsertNoteLocal(QStringLiteral("# Written here\n\nbefore the switch"), {QStringLiteral("home")});
      // A run asked for while the start's run is under way would be dropped.
      QTRY_VERIFY_WITH_TIMEOUT(!env.home()->engine()->isBusy(), 10000);
      QVERIFY(finish(env.home()->engine()->syncNow(), 10000));
      QVERIFY(!first.feed.pushes.isEmpty());
      QTRY_VERIFY_WITH_TIMEOUT(env.home()->syncService()->connected.value(), 10000);

      // A second pairing makes the other library current: its own file, engine and stream.
      env.deliver(pairLink(second, secondToken));
      QVERIFY(env.answer(true));
      QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 2, 10000);
      QTRY_VERIFY_WITH_TIMEOUT(env.home()->store()->dbFile() != firstFile, 10000);
      QTRY_VERIFY_WITH_TIMEOUT(env.home()->store()->getNote(QStringLiteral("second1")), 10000);
      QTRY_VERIFY_WITH_TIMEOUT(env.home()->syncService()->connected.value(), 10000);
      QTRY_VERIFY_WITH_TIMEOUT(!env.home()->engine()->isBusy(), 10000);
      QVERIFY(finish(env.home()->engine()->syncNow(), 10000));

      // Each server saw its own token, so the run really carried them.
      const QByteArray firstAuth = "Bearer " + firstToken.toUtf8();
      const QByteArray secondAuth = "Bearer " + secondToken.toUtf8();
      QVERIFY(!first.http.requests().isEmpty() && !second.http.requests().isEmpty());
      for (const TestHttpServer::Request& r : first.http.requests()) QCOMPARE(r.header("authorization"), firstAuth);
      for (const TestHttpServer::Request& r : second.http.requests()) QCOMPARE(r.header("authorization"), secondAuth);
      // The Secret Service holds them: the device's token, each library's and the group's.
      QCOMPARE(keyringValue(QStringLiteral("corvel"), QStringLiteral("corvel.token")), std::optional<QString>(secondToken));
      QCOMPARE(keyringValue(QStringLiteral("corvel"), Libraries::secretKey(CorvelLibrary::idFromHost(first.http.baseUrl()))),
               std::optional<QString>(firstToken));
      QTRY_COMPARE_WITH_TIMEOUT(keyringValue(QString::fromLatin1(AppGroupBridge::kGroupId), QStringLiteral("corvel.token")),
                                std::optional<QString>(secondToken), 10000);

      // While the app still runs: open databases with their write-ahead logs.
      const QDir files(LocalStore::documentsDirectory());
      QVERIFY(files.exists(firstFile) && files.exists(env.home()->store()->dbFile() + "-wal"));
      QVERIFY(QDir(AppGroupBridge::defaultContainerDir()).exists());
      for (const QString& token : {firstToken, secondToken})
        QVERIFY2(filesHolding(token).isEmpty(), qPrintable(filesHolding(token).join(u'\n')));
    }
    // And what the app left behind once closed.
    g_log->flush();
    ::fflush(stderr);
    QVERIFY(g_log->size() > 0);
    QVERIFY(filesBelowHome() > 5);
    for (const QString& token : {firstToken, secondToken})
      QVERIFY2(filesHolding(token).isEmpty(), qPrintable(filesHolding(token).join(u'\n')));
  }
};

// Debug logging must be on before anything reads the rules (Qt may do so before main()),
// so the process starts itself again with them; its temporary files and error output go
// to the home that is swept.
int main(int argc, char** argv) {
  static const char kRules[] = "*.debug=true";
  if (qgetenv("QT_LOGGING_RULES") != kRules) {
    qputenv("QT_LOGGING_RULES", kRules);
    ::execv("/proc/self/exe", argv);
    return 2;
  }
  const QByteArray home = qgetenv("HOME");
  if (!home.isEmpty()) {
    const QByteArray tmp = home + "/tmp";
    QDir().mkpath(QString::fromLocal8Bit(tmp));
    qputenv("TMPDIR", tmp);
    // Everything written to the error output, Qt's or not, is kept for the sweep.
    if (!std::freopen((home + "/stderr.log").constData(), "a", stderr)) return 2;
  }
  QApplication app(argc, argv);
  TestSecretsSweep test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_secrets_sweep.moc"
