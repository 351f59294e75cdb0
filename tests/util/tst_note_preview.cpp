#include <QtTest>

#include "app/util/note_preview.h"

using Runs = QList<HighlightRun>;
Q_DECLARE_METATYPE(Runs)

namespace QTest {
template <>
char* toString(const Runs& runs) {
  QStringList parts;
  for (const auto& r : runs) parts << (r.match ? QStringLiteral("[%1]") : QStringLiteral("<%1>")).arg(r.text);
  return qstrdup(parts.join(QLatin1Char(' ')).toUtf8().constData());
}
}  // namespace QTest

class TestNotePreview : public QObject {
  Q_OBJECT

 private slots:
  void bodyAfterTitle_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("rest");
    QTest::newRow("blank first line") << "  \n# Title\n\nText" << "\nText";
    QTest::newRow("indentation kept") << "Title\n  - a\n\n  b" << "  - a\n\n  b";
    QTest::newRow("title only") << "Title" << "";
    QTest::newRow("only blanks") << " \n\t\n" << "";
    QTest::newRow("empty") << "" << "";
  }
  void bodyAfterTitle() {
    QFETCH(QString, body);
    QFETCH(QString, rest);
    QCOMPARE(::bodyAfterTitle(body), rest);
  }

  void snippet_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<QString>("snippet");
    QTest::newRow("only a code block") << "```js\nlet x = 1;\n```" << 140 << "";
    QTest::newRow("code block shortest match")
        << "a\n```\none\n```\nb\n```\ntwo\n```\nc" << 140 << "a b c";
    QTest::newRow("image and link") << "See ![shot](a.png) and [the site](https://x.y) now" << 140
                                    << "See and the site now";
    QTest::newRow("heading once") << "# ## word" << 140 << "## word";
    QTest::newRow("quote then bullet") << "> - word" << 140 << "word";
    QTest::newRow("numbered") << "1. first\n2.second" << 140 << "first 2.second";
    QTest::newRow("hash tag stays") << "#ideas for later" << 140 << "#ideas for later";
    QTest::newRow("emphasis marks") << "**bold** _it_ `code` ~~gone~~" << 140 << "bold it code gone";
    QTest::newRow("marker leaves empty line") << "Title\n- \n+ x" << 140 << "Title - x";
    QTest::newRow("whitespace runs") << "a\t\tb\n\n\n  c" << 140 << "a b c";
    QTest::newRow("exactly 140") << QString(140, QLatin1Char('x')) << 140 << QString(140, QLatin1Char('x'));
    QTest::newRow("141 cut") << QString(141, QLatin1Char('x')) << 140
                             << QString(140, QLatin1Char('x')) + QChar(0x2026);
    QTest::newRow("cut trims trailing blank") << QStringLiteral("abcd efgh") << 5 << QStringLiteral("abcd…");
    QTest::newRow("map hint length") << QStringLiteral("one two three") << 7 << QStringLiteral("one two…");
    QTest::newRow("no half surrogate") << QStringLiteral("ab\U0001F600cd") << 3 << QStringLiteral("ab…");
  }
  void snippet() {
    QFETCH(QString, markdown);
    QFETCH(int, maxLen);
    QFETCH(QString, snippet);
    QCOMPARE(markdownSnippet(markdown, maxLen), snippet);
  }

  void highlight_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<Runs>("runs");
    QTest::newRow("two matches") << "ABCab" << "ab"
                                 << Runs{{"AB", true}, {"C", false}, {"ab", true}, {"", false}};
    QTest::newRow("blank query") << "Text" << "   " << Runs{{"Text", false}};
    QTest::newRow("query trimmed") << "a cat" << " cat " << Runs{{"a ", false}, {"cat", true}, {"", false}};
    QTest::newRow("no overlap") << "aaaa" << "aa" << Runs{{"aa", true}, {"aa", true}, {"", false}};
    QTest::newRow("no match") << "hello" << "xyz" << Runs{{"hello", false}};
    QTest::newRow("non-ascii case") << QStringLiteral("Äpfel und äpfel") << QStringLiteral("äpfel")
                                    << Runs{{QStringLiteral("Äpfel"), true},
                                            {" und ", false},
                                            {QStringLiteral("äpfel"), true},
                                            {"", false}};
    // The upper-case form of ß is longer; positions still follow the text itself.
    QTest::newRow("length-changing letters")
        << QStringLiteral("Straße STRASSE") << QStringLiteral("straße")
        << Runs{{QStringLiteral("Straße"), true}, {QStringLiteral(" STRASSE"), false}};
  }
  void highlight() {
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(Runs, runs);
    QCOMPARE(highlightRuns(text, query), runs);
  }
};

QTEST_GUILESS_MAIN(TestNotePreview)
#include "tst_note_preview.moc"
