// The plain-text view of notes too large for the editor page: what it is given comes back
// character for character, also with an edit, also while it still loads in blocks.
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QtTest>

#include "app/screens/editor/plain_note_view.h"
#include "support/test_wait.h"

namespace {

QString manyLines(int count, const QString& line) {
  QString text;
  for (int i = 0; i < count; ++i) text += line + QLatin1Char('\n');
  return text;
}

}  // namespace

class TestPlainNoteView : public QObject {
  Q_OBJECT

 private slots:
  // Texts the view could bend (spaces it might normalise, ends of lines, characters
  // beyond the basic plane), given back as they were once loaded, and with a character
  // typed at a place in them; the text while loading is the whole text too.
  void keepsEveryCharacter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("no line break at the end") << QStringLiteral("# Title\nlast line") << 3;
    QTest::newRow("blank lines at both ends") << QStringLiteral("\n\n# Title\n\n\n") << 1;
    QTest::newRow("spaces, tabs, non-breaking spaces")
        << QStringLiteral("a\u00a0b  \t\n  indented\u00a0\n\t\ttabs \n") << 5;
    QTest::newRow("beyond the basic plane, line separator, zero-width")
        << QStringLiteral("emoji \U0001F600 \u2028 joiner\u200d mark\ufeff\n\u4e2d\u6587") << 7;
    QTest::newRow("many blocks") << manyLines(40000, QStringLiteral("Line of text with #tag and [[link]]")) << 100000;
  }
  void keepsEveryCharacter() {
    QFETCH(QString, text);
    QFETCH(int, at);
    PlainNoteView view;
    view.resize(600, 400);
    view.show();
    int edits = 0;
    connect(&view, &PlainNoteView::edited, &view, [&] { ++edits; });
    view.load(text, QStringLiteral("why"));
    QCOMPARE(view.text(), text);
    QVERIFY(TestWait::until([&] { return !view.loading(); }, 30000));
    QCOMPARE(view.text(), text);
    QCOMPARE(edits, 0);
    QVERIFY(!view.readOnly());

    QTextCursor cursor(view.editor()->document());
    cursor.setPosition(std::min<int>(at, text.size()));
    cursor.insertText(QStringLiteral("Z"));
    QString expected = text;
    expected.insert(std::min<int>(at, text.size()), QLatin1Char('Z'));
    QCOMPARE(view.text(), expected);
    QCOMPARE(edits, 1);
  }

  // Typed while the note is still going in: the keys stay where they were typed and the
  // rest of the note follows after them.
  void typingWhileLoading() {
    const QString text = manyLines(20000, QStringLiteral("Line of text"));
    PlainNoteView view;
    view.resize(600, 400);
    view.show();
    view.load(text, QStringLiteral("why"));
    QVERIFY(view.loading());
    view.editor()->setFocus();
    view.editor()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(view.editor(), QStringLiteral("typed "));
    QVERIFY(TestWait::until([&] { return !view.loading(); }, 30000));
    QCOMPARE(view.text(), QStringLiteral("typed ") + text);
  }

  // Carriage returns and paragraph separators would become plain line breaks: such a text
  // is shown read-only, and the line says so.
  void readOnlyWhereItWouldChangeTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("lone CR") << QStringLiteral("a\rb");
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b");
  }
  void readOnlyWhereItWouldChangeTheText() {
    QFETCH(QString, text);
    PlainNoteView view;
    view.load(text, QStringLiteral("why."));
    QVERIFY(TestWait::until([&] { return !view.loading(); }, 5000));
    QVERIFY(view.readOnly());
    QVERIFY(view.why().contains(QStringLiteral("read-only")));
    // A text that it keeps, loaded next, is editable again.
    view.load(QStringLiteral("plain"), QStringLiteral("why."));
    QVERIFY(!view.readOnly());
    QCOMPARE(view.why(), QStringLiteral("why."));
  }
};

QTEST_MAIN(TestPlainNoteView)
#include "tst_plain_note_view.moc"
