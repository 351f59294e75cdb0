#include <QtTest>

#include "app/util/app_links.h"

class TestAppLinks : public QObject {
  Q_OBJECT
 private slots:
  void pairLinks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("token");
    QTest::newRow("plain") << "corvel://pair?host=https://n.example&token=abc" << true << "https://n.example" << "abc";
    // Blanks around the link are dropped, and scheme and host match in any case.
    QTest::newRow("upper-case scheme and host") << "  CORVEL://PAIR?host=http://h&token=t  " << true << "http://h" << "t";
    QTest::newRow("encoded host") << "corvel://pair?host=https%3A%2F%2Fn.example%3A8443&token=t" << true
                                  << "https://n.example:8443" << "t";
    // A plus is turned into a blank before the percent codes are decoded; the other way round, %2B
    // would end up as a blank too.
    QTest::newRow("percent-encoded plus stays a plus") << "corvel://pair?host=https://h&token=a%2Bb%3D" << true
                                                       << "https://h" << "a+b=";
    QTest::newRow("form plus is a blank") << "corvel://pair?host=https://h&token=a+b" << true << "https://h" << "a b";
    QTest::newRow("values trimmed") << "corvel://pair?host=%20https://h%20&token=%20t%20" << true << "https://h" << "t";
    // Values are trimmed before they are tested for being empty, so an encoded blank is as good as
    // no token.
    QTest::newRow("blank token") << "corvel://pair?host=https://h&token=%20" << false << "" << "";
    QTest::newRow("host without a scheme") << "corvel://pair?host=h&token=t" << false << "" << "";
    // The host has to be an http or https address: a bare name, javascript: and file: are refused
    // although both keys are there.
    QTest::newRow("javascript host") << "corvel://pair?host=javascript:alert(1)&token=t" << false << "" << "";
    QTest::newRow("file host") << "corvel://pair?host=file:///etc/passwd&token=t" << false << "" << "";
    // The line break shows only after decoding, so the check has to look at the decoded value.
    QTest::newRow("host with a line break") << "corvel://pair?host=https://a.example%0D%0A.b&token=t" << false << "" << "";
    QTest::newRow("no host value") << "corvel://pair?token=t" << false << "" << "";
    QTest::newRow("no token key") << "corvel://pair?host=https://h" << false << "" << "";
    QTest::newRow("empty host value") << "corvel://pair?host=&token=t" << false << "" << "";
    QTest::newRow("other keys ignored") << "corvel://pair?x=1&host=https://h&token=t&y" << true << "https://h" << "t";
    // The link's own host part decides its kind: this one carries both pairing keys and is still
    // no pairing link.
    QTest::newRow("a claim link") << "corvel://claim?email=a@b.c&code=1&host=https://h&token=t" << false << "" << "";
    QTest::newRow("other host") << "corvel://claim?host=h&token=t" << false << "" << "";
    QTest::newRow("other scheme") << "https://pair?host=h&token=t" << false << "" << "";
    QTest::newRow("garbage") << "::::" << false << "" << "";
    QTest::newRow("empty") << "" << false << "" << "";
  }
  void pairLinks() {
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QFETCH(QString, host);
    QFETCH(QString, token);
    const auto r = parsePairLink(text);
    QCOMPARE(r.has_value(), matches);
    // The host and token columns count only for links that parse; refused rows leave them empty.
    if (r) {
      QCOMPARE(r->host, host);
      QCOMPARE(r->token, token);
    }
  }

  void claimLinks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("account");
    QTest::newRow("full") << "corvel://claim?email=a%40b.c&code=123&account=Team" << true << "a@b.c" << "123" << "Team";
    QTest::newRow("no account") << "Corvel://Claim?email=a@b.c&code=9" << true << "a@b.c" << "9" << "";
    // The plus decodes to a blank and is trimmed away, which leaves no code.
    QTest::newRow("blank code") << "corvel://claim?email=a@b.c&code=+" << false << "" << "" << "";
    QTest::newRow("pair host") << "corvel://pair?email=a@b.c&code=9" << false << "" << "" << "";
    // Unlike e-mail and code, the account may be missing or blank: the link still parses, with an
    // empty account.
    QTest::newRow("blank account") << "corvel://claim?email=a@b.c&code=9&account=%20+" << true << "a@b.c" << "9" << "";
    QTest::newRow("no e-mail") << "corvel://claim?code=9&account=x" << false << "" << "" << "";
    QTest::newRow("trimmed values") << "  corvel://claim?email=+a@b.c+&code=%209%20 " << true << "a@b.c" << "9" << "";
  }
  void claimLinks() {
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QFETCH(QString, email);
    QFETCH(QString, code);
    QFETCH(QString, account);
    const auto r = parseClaimLink(text);
    QCOMPARE(r.has_value(), matches);
    if (r) QCOMPARE(*r, (ClaimLink{email, code, account}));
  }

  // What buildPairLink writes, parsePairLink reads back unchanged.
  void pairLinksRoundTrip_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("token");
    QTest::newRow("plain") << "https://notes.example" << "abc123";
    // Left bare, the token's & would start a new key, its + would read as a blank and its % as the
    // start of a code.
    QTest::newRow("plus and ampersand") << "https://notes.example:8443/base" << "a+b&c=d%e";
    // The blank sits inside the token, since parsing trims blanks at the ends and those would not
    // come back.
    QTest::newRow("blank inside") << "http://127.0.0.1:9" << "two words";
    // The host has a query of its own, and a bare # in the token would cut the rest off as a
    // fragment.
    QTest::newRow("query in the host") << "https://h.example/x?y=1&z=2" << "t#frag";
    QTest::newRow("unicode") << "https://bücher.example" << "tök€n";
  }
  void pairLinksRoundTrip() {
    QFETCH(QString, host);
    QFETCH(QString, token);
    const QString link = buildPairLink(host, token);
    QVERIFY(link.startsWith(QLatin1String("corvel://pair?host=")));
    QVERIFY(!link.contains(QLatin1Char(' ')));
    // Compares the whole result at once, so a link that fails to parse fails here too.
    QCOMPARE(parsePairLink(link), std::optional<PairResult>(PairResult{host, token}));
  }
};

QTEST_GUILESS_MAIN(TestAppLinks)
#include "tst_app_links.moc"
