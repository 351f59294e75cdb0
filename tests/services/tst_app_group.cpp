// The app group: companions are handed the connection at start and after every save.
#include <QCborMap>
#include <QtTest>

#include "app/services/app_group.h"
#include "support/api_test_env.h"
#include "support/recording_messenger.h"
#include "support/test_wait.h"

class TestAppGroup : public QObject {
  Q_OBJECT

 private slots:
  void mirrorsTheConnection() {
    RecordingMessenger messenger;
    AppGroup::setMessenger(&messenger);
    ApiTestEnv env;
    // Reads the recorder afresh at each call, so the sizes compared below count every writeConfig
    // since setMessenger and last() is the newest one.
    auto written = [&] {
      QList<QCborMap> out;
      for (const auto& call : messenger.callsOn(QStringLiteral("corvel/appgroup")))
        if (call.method == QStringLiteral("writeConfig")) out.append(call.args.toMap());
      return out;
    };
    auto text = [](const QCborMap& args, const char* key) {
      return args.value(QLatin1String(key)).toString();
    };
    QVERIFY(written().isEmpty());  // nothing before it is asked to mirror

    QVERIFY(finish(AppGroup::mirrorConnection(&env.client)));
    QTRY_COMPARE(written().size(), 1);
    QCOMPARE(text(written().last(), "baseUrl"), env.server.baseUrl());
    QCOMPARE(text(written().last(), "token"), QStringLiteral("tok-1"));

    QVERIFY(finish(
        env.client.saveConfig(QStringLiteral(" https://notes.example.com/ "), QStringLiteral(" t1 "))));
    QTRY_COMPARE(written().size(), 2);
    QCOMPARE(text(written().last(), "baseUrl"), QStringLiteral("https://notes.example.com"));
    QCOMPARE(text(written().last(), "token"), QStringLiteral("t1"));

    // Clearing the connection is a save like any other: empty strings are handed over, so
    // companions do not go on with the earlier address and token.
    QVERIFY(finish(env.client.saveConfig(QString(), QString())));
    QTRY_COMPARE(written().size(), 3);
    QCOMPARE(text(written().last(), "baseUrl"), QString());
    QCOMPARE(text(written().last(), "token"), QString());
    // The messenger is a local, so AppGroup must let go of the pointer before it goes out of
    // scope.
    AppGroup::setMessenger(nullptr);
  }
};

QTEST_GUILESS_MAIN(TestAppGroup)
#include "tst_app_group.moc"
