/*
 * Checks which addresses DesktopUrlLauncher agrees to pass outside the program. Each row goes
 * through canOpen(), and the refused ones also through open(), which has to turn them down by
 * itself.
 */
#include <QtTest>

#include "platform/desktop_url_launcher.h"

class TestUrlLauncher : public QObject {
  Q_OBJECT

 private slots:
  void outsideUrls_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://example.com/a?b=c" << true;
    QTest::newRow("http upper case") << "HTTP://Example.com" << true;
    QTest::newRow("mailto") << "mailto:ana@example.com" << true;
    // The third slash ends an empty host, so /etc/passwd is the path: an http scheme alone is not
    // enough.
    QTest::newRow("http without host") << "http:///etc/passwd" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("local path") << "/usr/bin/xterm" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("custom scheme") << "corvel://note/01ABC" << false;
    QTest::newRow("smb") << "smb://server/share" << false;
    QTest::newRow("empty mailto") << "mailto:" << false;
    QTest::newRow("empty") << "" << false;
  }

  void outsideUrls() {
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    DesktopUrlLauncher launcher;
    QCOMPARE(launcher.canOpen(QUrl(url)), allowed);
    // Allowed rows stop at canOpen(), so the test asks for no browser or mail program.
    if (!allowed) QVERIFY(!launcher.open(QUrl(url)));
  }
};

QTEST_GUILESS_MAIN(TestUrlLauncher)
#include "tst_url_launcher.moc"
