// test-options: LIBS Qt6::Qml
#include <QJSEngine>
#include <QtTest>

#include "app/util/js_literal.h"

// Each row pins the exact literal first, and the script engine then has to turn that literal back
// into the text.
class TestJsLiteral : public QObject {
  Q_OBJECT

 private slots:
  void roundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << "abc" << "\"abc\"";
    QTest::newRow("quotes and backslash") << "a\"b\\c" << "\"a\\\"b\\\\c\"";
    QTest::newRow("controls") << QString("l1\nl2\r\t\b\f") + QChar(1) << "\"l1\\nl2\\r\\t\\b\\f\\u0001\"";
    // JSON allows these two raw inside a string, but older JavaScript ends the line at them, so
    // they are escaped to suit both.
    QTest::newRow("line separators") << QString(QChar(0x2028)) + QChar(0x2029) << "\"\\u2028\\u2029\"";
    QTest::newRow("emoji kept") << QString::fromUtf8("😀 é") << QString::fromUtf8("\"😀 é\"");
    // Half a surrogate pair has no UTF-8 form, so it is written as an escape, while the whole pair
    // in the row above stays as it is.
    QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) + "x" << "\"\\ud83dx\"";
    QTest::newRow("script end") << "</script>" << "\"</script>\"";
  }
  void roundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(jsStringLiteral(text), literal);
    // The engine reads back exactly the text.
    QJSEngine engine;
    const QJSValue value = engine.evaluate(QStringLiteral("(") + literal + QStringLiteral(")"));
    QVERIFY(!value.isError());
    QCOMPARE(value.toString(), text);
    // And it is valid JSON too.
    QJSValue parsed = engine.evaluate(QStringLiteral("JSON.parse(%1)").arg(jsStringLiteral(literal)));
    // The literal was quoted a second time above, so the script hands JSON.parse the literal with
    // its quotes, not the bare text.
    QCOMPARE(parsed.toString(), text);
  }
};

QTEST_GUILESS_MAIN(TestJsLiteral)
#include "tst_js_literal.moc"
