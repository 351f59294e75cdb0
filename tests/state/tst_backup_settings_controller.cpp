// The backup settings read from the server into a form and written back, without a widget.
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "app/state/backup_settings_controller.h"
#include "support/api_test_env.h"

using Request = TestHttpServer::Request;
// QSignalSpy keeps each signal argument as a QVariant. The load test takes the form back out with
// value<BackupConfigForm>(), which needs the type to be known as a metatype.
Q_DECLARE_METATYPE(BackupConfigForm)

class TestBackupSettingsController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;

 private slots:
  // Runs before each data row as well as each test, so routes and recorded requests from one row
  // never reach the next.
  void init() { env = std::make_unique<ApiTestEnv>(); }
  void cleanup() { env.reset(); }

  void aLoadGivesTheFormOrSaysWhy_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("failure");
    QTest::newRow("read") << 200 << QString();
    QTest::newRow("read-only token") << 401 << "Unauthorized — a write token is required.";
    QTest::newRow("server down") << 500 << "Could not load backup settings.";
  }
  void aLoadGivesTheFormOrSaysWhy() {
    QFETCH(int, status);
    QFETCH(QString, failure);
    // The same valid document is served with each status, so the status alone decides the outcome:
    // under 401 and 500 the readable body must still end in loadFailed.
    env->server.routeJson("GET", QStringLiteral("/api/backup-config"),
                          R"({"provider":"backblaze","bucket":"notes","enabled":true,"has_secret":true})",
                          status);
    BackupSettingsController backups(&env->client);
    QSignalSpy loaded(&backups, &BackupSettingsController::loaded);
    QSignalSpy failed(&backups, &BackupSettingsController::loadFailed);
    backups.load();
    // Waiting on the sum lets either signal end the wait, and a load that reported both ways by
    // then would make 2 and not match.
    QTRY_COMPARE(loaded.size() + failed.size(), 1);
    if (failure.isEmpty()) {
      const auto form = loaded.first().first().value<BackupConfigForm>();
      // The server's word "backblaze" is read as the enumerator b2; the two spellings differ.
      QCOMPARE(form.provider, BackupConfigForm::Provider::b2);
      QCOMPARE(form.bucket, QStringLiteral("notes"));
      QVERIFY(form.enabled && form.hasSecret);
    } else {
      QCOMPARE(failed.first().first().toString(), failure);
    }
  }

  void aSaveWritesTheDocumentOnce() {
    int puts = 0;
    // The first PUT is refused with 400 and later ones succeed, so a single route serves both the
    // failure and the retry.
    env->server.route("PUT", QStringLiteral("/api/backup-config"), [&](const Request&) {
      return ++puts == 1 ? TestHttpServer::Response::json(QByteArray(R"({"error":"bad key"})"), 400)
                         : TestHttpServer::Response::json(QByteArray("{}"));
    });
    BackupSettingsController backups(&env->client);
    QSignalSpy saved(&backups, &BackupSettingsController::saved);
    QSignalSpy failed(&backups, &BackupSettingsController::saveFailed);
    BackupConfigForm form;
    form.bucket = QStringLiteral("notes");
    form.secret = QStringLiteral(" s3cret ");
    backups.save(form);
    // A second save while the first is under way sends nothing.
    backups.save(form);
    // True as soon as save() returns, before the event loop has run; this flag marks the save as
    // under way.
    QVERIFY(backups.saving());
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(!backups.saving());
    // The refusal has cleared saving(), so the same form goes out again without a new controller.
    backups.save(form);
    QTRY_COMPARE(saved.size(), 1);
    const QList<Request> sent = env->server.requestsTo(QStringLiteral("/api/backup-config"));
    // One refused request and one retry. Had the overlapping save been sent too, there would be
    // three.
    QCOMPARE(sent.size(), 2);
    const QJsonObject body = sent.last().json().toObject();
    QCOMPARE(body.value("bucket").toString(), QStringLiteral("notes"));
    // The secret is written exactly as typed: the spaces around it are part of the value and must
    // not be trimmed.
    QCOMPARE(body.value("secret_access_key").toString(), QStringLiteral(" s3cret "));
  }
};

QTEST_GUILESS_MAIN(TestBackupSettingsController)
#include "tst_backup_settings_controller.moc"
