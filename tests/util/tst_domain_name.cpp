/*
 * Checks how DomainName sorts a domain into apex or subdomain, which DNS instruction follows from
 * that, and which message a malformed name gets. The tables feed recordKind and routingInstruction
 * together, so the two cannot drift apart, while problem, normalized and hostedSuffix are tested
 * on their own. The expected apex is one label in front of the public suffix, however many labels
 * that suffix has.
 */
#include <QtTest>

#include "app/util/domain_name.h"

class TestDomainName : public QObject {
  Q_OBJECT
 private slots:
  void recordKind_data() {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("apex");
    QTest::newRow("apex") << "example.com" << true;
    QTest::newRow("subdomain") << "blog.example.com" << false;
    QTest::newRow("deep subdomain") << "a.b.example.com" << false;
    QTest::newRow("apex under a two-part suffix") << "example.co.uk" << true;
    QTest::newRow("subdomain under a two-part suffix") << "blog.example.co.uk" << false;
    QTest::newRow("apex under a three-part suffix") << "example.kawasaki.jp" << true;
    QTest::newRow("apex under a country suffix") << "example.com.au" << true;
    // The suffix list covers .ck with a wildcard, so foo.ck is itself a suffix and example.foo.ck
    // is one label above it.
    QTest::newRow("apex under a wildcard suffix") << "example.foo.ck" << true;
    // recordKind takes the text as typed: blanks around it and capitals do not change the answer.
    QTest::newRow("capitals and blanks") << "  Blog.Example.COM " << false;
    QTest::newRow("localhost") << "localhost" << true;
    // With an ending the list does not know, the last label counts as the suffix, so two labels
    // make an apex and three a subdomain.
    QTest::newRow("unknown end, two labels") << "box.internal" << true;
    QTest::newRow("unknown end, three labels") << "site.box.internal" << false;
    QTest::newRow("IDN apex") << "bücher.de" << true;
    QTest::newRow("IDN subdomain") << "blog.bücher.de" << false;
    QTest::newRow("IDN suffix") << "пример.рф" << true;
    QTest::newRow("IDN suffix in ASCII") << "xn--e1afmkfd.xn--p1ai" << true;
    QTest::newRow("apex under an IDN second level") << "example.公司.cn" << true;
    // With no label in front of the suffix there is nothing to be a subdomain of, so it counts as
    // an apex.
    QTest::newRow("a public suffix itself") << "co.uk" << true;
    // Hosting names of the list's private part are not DNS apexes of their owners.
    QTest::newRow("under a private suffix") << "me.github.io" << false;
  }
  void recordKind() {
    QFETCH(QString, domain);
    QFETCH(bool, apex);
    QCOMPARE(DomainName::recordKind(domain) == DomainName::RecordKind::apex, apex);
    QCOMPARE(DomainName::routingInstruction(domain),
             apex ? QStringLiteral("A / ALIAS record to") : QStringLiteral("CNAME to"));
  }

  void problem_data() {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("problem");
    const QString invalid = QStringLiteral("That is not a valid domain name.");
    const QString label = QStringLiteral("Each part of a domain name can be at most 63 characters.");
    const QString name = QStringLiteral("A domain name can be at most 253 characters.");
    const QString l63 = QString(63, u'a');
    QTest::newRow("plain") << "blog.example.com" << "";
    QTest::newRow("one label") << "localhost" << "";
    QTest::newRow("digits and hyphens") << "my-site-2.example.com" << "";
    QTest::newRow("IDN") << "blog.bücher.de" << "";
    QTest::newRow("label of 63") << l63 + ".com" << "";
    QTest::newRow("label of 64") << l63 + "a.com" << label;
    // The limit applies to the encoded form. Each of the 60 letters takes at least one character
    // there and the xn-- prefix adds 4, so the label reaches at least 64.
    QTest::newRow("IDN label over 63 once encoded") << QString(60, u'ü') + ".de" << label;
    // Four labels of 63 and three dots make 255 characters. Cutting to 253 shortens the last label
    // to 61, so only the length of the whole name is at its limit.
    QTest::newRow("name of 253") << (QStringList(4, l63).join(u'.').left(253)) << "";
    QTest::newRow("name of 255") << QStringList(4, l63).join(u'.') << name;
    QTest::newRow("empty label") << "blog..example.com" << invalid;
    QTest::newRow("leading dot") << ".example.com" << invalid;
    QTest::newRow("trailing dot") << "example.com." << invalid;
    QTest::newRow("leading hyphen") << "-blog.example.com" << invalid;
    QTest::newRow("trailing hyphen") << "blog-.example.com" << invalid;
    QTest::newRow("blank inside") << "blog example.com" << invalid;
    QTest::newRow("underscore") << "my_site.example.com" << invalid;
    QTest::newRow("address, not a name") << "https://example.com/" << invalid;
    QTest::newRow("port") << "example.com:8080" << invalid;
  }
  void problem() {
    QFETCH(QString, domain);
    QFETCH(QString, problem);
    // A name without a problem gives an empty optional, which the table writes as an empty text.
    QCOMPARE(DomainName::problem(domain).value_or(QString()), problem);
  }

  void normalized() { QCOMPARE(DomainName::normalized(QStringLiteral("  Blog.Example.COM \t")), QStringLiteral("blog.example.com")); }

  void hostedSuffix_data() {
    QTest::addColumn<QString>("permanent");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("permanent host") << "k7x2q.corvel.site" << "ada.corvel.site" << ".corvel.site";
    QTest::newRow("falls back to the address host") << "" << "ada.corvel.site" << ".corvel.site";
    // The address host is used only when the permanent host is empty. A permanent host without a
    // dot is still the one used, and it has no suffix.
    QTest::newRow("no dot") << "localhost" << "ada.corvel.site" << "";
    QTest::newRow("neither") << "" << "" << "";
  }
  void hostedSuffix() {
    QFETCH(QString, permanent);
    QFETCH(QString, address);
    QFETCH(QString, suffix);
    QCOMPARE(DomainName::hostedSuffix(permanent, address), suffix);
  }
};

QTEST_GUILESS_MAIN(TestDomainName)
#include "tst_domain_name.moc"
