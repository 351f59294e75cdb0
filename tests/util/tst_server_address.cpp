#include <QtTest>

#include "app/util/server_address.h"

class TestServerAddress : public QObject {
  Q_OBJECT

 private slots:
  void whatIsSentInTheClear_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("clear");
    QTest::newRow("https") << "https://notes.example" << false;
    QTest::newRow("HTTPS in capitals") << "HTTPS://notes.example:8443" << false;
    QTest::newRow("http to the internet") << "http://notes.example" << true;
    QTest::newRow("no scheme") << "notes.example" << true;
    QTest::newRow("localhost") << "http://localhost:8787" << false;
    QTest::newRow("loopback v4") << "http://127.0.0.1:8787" << false;
    QTest::newRow("loopback v6") << "http://[::1]:8787" << false;
    QTest::newRow("private 10/8") << "http://10.1.2.3" << false;
    QTest::newRow("private 172.16/12") << "http://172.31.0.9" << false;
    QTest::newRow("outside 172.16/12") << "http://172.32.0.9" << true;
    QTest::newRow("private 192.168/16") << "http://192.168.1.20:8080" << false;
    QTest::newRow("link-local") << "http://169.254.10.1" << false;
    QTest::newRow("unique local v6") << "http://[fd12:3456::1]" << false;
    QTest::newRow("mapped private v4") << "http://[::ffff:192.168.1.2]" << false;
    QTest::newRow("mDNS name") << "http://nas.local:8080" << false;
    QTest::newRow("home.arpa") << "http://nas.home.arpa" << false;
    QTest::newRow("a name that only looks local") << "http://local.example" << true;
    QTest::newRow("public v4") << "http://8.8.8.8" << true;
  }
  void whatIsSentInTheClear() {
    QFETCH(QString, address);
    QFETCH(bool, clear);
    QCOMPARE(ServerAddress::sendsInTheClear(address), clear);
  }

  void theShownAddressKeepsOnlyTheOrigin_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    QTest::newRow("path and query dropped") << "https://notes.example:8443/api?token=secret" << "https://notes.example:8443";
    QTest::newRow("user information dropped") << "https://me:pw@notes.example/" << "https://notes.example";
    QTest::newRow("not an address") << "  just text " << "just text";
  }
  void theShownAddressKeepsOnlyTheOrigin() {
    QFETCH(QString, address);
    QFETCH(QString, shown);
    QCOMPARE(ServerAddress::displayOrigin(address), shown);
  }
};

QTEST_GUILESS_MAIN(TestServerAddress)
#include "tst_server_address.moc"
