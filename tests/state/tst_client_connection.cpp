// What the screens read of the client's connection: whether one is saved, its address and
// the cloud service's domain, and a signal for each one saved.
#include <QSignalSpy>
#include <QtTest>

#include "app/api/cloud_settings.h"
#include "app/state/client_connection.h"
#include "support/api_test_env.h"

class TestClientConnection : public QObject {
  Q_OBJECT

 private slots:
  void theSavedConnectionIsRead_data() {
    QTest::addColumn<QString>("base");  // "server": the test server's address
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("configured");
    QTest::newRow("address and token") << "server"
                                       << "tok-1" << true;
    QTest::newRow("no token") << "server"
                              << "" << false;
    QTest::newRow("nothing") << ""
                             << "" << false;
  }
  void theSavedConnectionIsRead() {
    QFETCH(QString, base);
    QFETCH(QString, token);
    QFETCH(bool, configured);
    ApiTestEnv env;
    env.prefs.setString(CloudSettings::domainKey(), QStringLiteral("corvel.test"));
    const QString address = base == QLatin1String("server") ? env.server.baseUrl() : QString();
    ClientConnection connection(&env.client);
    QSignalSpy saved(&connection, &ClientConnection::saved);
    QVERIFY(finish(env.client.saveConfig(address, token)));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(connection.client(), &env.client);
    QCOMPARE(connection.configured(), configured);
    QCOMPARE(connection.baseUrl(), address);
    QCOMPARE(connection.cloudDomain(), QStringLiteral("corvel.test"));
  }

  // A screen that outlives the client, or was given none, reads no connection.
  void withoutAClientNothingIsConnected() {
    auto env = std::make_unique<ApiTestEnv>();
    ClientConnection following(&env->client);
    ClientConnection none(nullptr);
    QVERIFY(following.configured());
    env.reset();
    for (ClientConnection* connection : {&following, &none}) {
      QCOMPARE(connection->client(), nullptr);
      QVERIFY(!connection->configured());
      QCOMPARE(connection->baseUrl(), QString());
      QCOMPARE(connection->cloudDomain(), QString());
    }
  }
};

QTEST_GUILESS_MAIN(TestClientConnection)
#include "tst_client_connection.moc"
