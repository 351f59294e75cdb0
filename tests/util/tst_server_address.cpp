/*
 * Checks the ServerAddress functions that judge and show an address typed as text. Three tables
 * cover whether traffic to it would cross a public network unencrypted, how its origin is shown to
 * a person, and whether it is a web address at all. The functions take the raw string, so the rows
 * also hold text that is no URL, capitals and invisible characters.
 */
#include <QtTest>

#include "app/util/server_address.h"

class TestServerAddress : public QObject {
  Q_OBJECT

 private slots:
  // Only https or a host on the own machine or local network gives false. Anything else, also an
  // address without a scheme, counts as clear.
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
    // The block runs from 172.16 to 172.31, so this row and the next stand on both sides of its
    // upper end.
    QTest::newRow("private 172.16/12") << "http://172.31.0.9" << false;
    QTest::newRow("outside 172.16/12") << "http://172.32.0.9" << true;
    QTest::newRow("private 192.168/16") << "http://192.168.1.20:8080" << false;
    QTest::newRow("link-local") << "http://169.254.10.1" << false;
    QTest::newRow("unique local v6") << "http://[fd12:3456::1]" << false;
    // An IPv4 address wrapped in IPv6 is judged by the IPv4 part, here 192.168.1.2.
    QTest::newRow("mapped private v4") << "http://[::ffff:192.168.1.2]" << false;
    QTest::newRow("mDNS name") << "http://nas.local:8080" << false;
    QTest::newRow("home.arpa") << "http://nas.home.arpa" << false;
    // What counts is the end of the name: "local" as the first label means nothing.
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
    // Text that gives no origin is shown itself, with the blanks around it trimmed.
    QTest::newRow("not an address") << "  just text " << "just text";
    QTest::newRow("invisible characters of no address dropped")
        << QString::fromUtf8("a\u202Eb\r\nc\u200Bd\u2028e") << "abcde";
    QTest::newRow("ipv6") << "http://[::1]:8080/x" << "http://[::1]:8080";
    QTest::newRow("idn in its unicode form") << "https://xn--bcher-kva.example/" << QString::fromUtf8("https://bücher.example");
  }
  void theShownAddressKeepsOnlyTheOrigin() {
    QFETCH(QString, address);
    QFETCH(QString, shown);
    QCOMPARE(ServerAddress::displayOrigin(address), shown);
  }

  // The ascii column is filled only where the ASCII form differs from what was typed; it is empty
  // for plain ASCII hosts and for refused addresses.
  void webAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("web");
    QTest::addColumn<QString>("ascii");
    QTest::newRow("https") << "https://notes.example/x" << true << "";
    QTest::newRow("http in capitals") << "HTTP://notes.example:8080" << true << "";
    QTest::newRow("idn") << QString::fromUtf8("https://bücher.example") << true << "https://xn--bcher-kva.example";
    QTest::newRow("javascript") << "javascript:alert(1)" << false << "";
    QTest::newRow("file") << "file:///etc/passwd" << false << "";
    QTest::newRow("no host") << "https:///path" << false << "";
    QTest::newRow("bare name") << "notes.example" << false << "";
    // Refused as a whole: dropping the line break would join the parts into another host name.
    QTest::newRow("line break in the host") << "https://a.example\r\n.b.example" << false << "";
    QTest::newRow("override in the host") << QString::fromUtf8("https://\u202Eelpmaxe.b") << false << "";
  }
  void webAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, web);
    QFETCH(QString, ascii);
    // Both functions get the same input, so asciiOrigin has to answer refused addresses too, with
    // an empty string.
    QCOMPARE(ServerAddress::isWebAddress(address), web);
    QCOMPARE(ServerAddress::asciiOrigin(address), ascii);
  }
};

QTEST_GUILESS_MAIN(TestServerAddress)
#include "tst_server_address.moc"
