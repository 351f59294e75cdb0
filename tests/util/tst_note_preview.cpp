/*
 * Checks how a note's body is cut down to a title-less rest, a plain one-line snippet and runs of
 * highlighted text. The snippet is tested in two ways: against texts written out by hand, and
 * against regexSnippet, a second implementation whose result is the expected value. A change to
 * the snippet's rules therefore has to be made in both places. Highlight results are lists of
 * runs, which need the metatype and the toString below to serve as table columns and to be printed
 * on failure.
 */
#include <QRegularExpression>
#include <QtTest>

#include "app/util/note_preview.h"

using Runs = QList<HighlightRun>;
// Lets the list be a column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(Runs)

namespace QTest {
// Gives QCOMPARE a readable form of both lists when they differ: {"AB", true}, {"C", false} prints
// as "[AB] <C>", and an empty plain run shows as "<>". Qt Test frees the result with delete[],
// hence the qstrdup copy.
template <>
char* toString(const Runs& runs) {
  QStringList parts;
  for (const auto& r : runs) parts << (r.match ? QStringLiteral("[%1]") : QStringLiteral("<%1>")).arg(r.text);
  return qstrdup(parts.join(QLatin1Char(' ')).toUtf8().constData());
}
}  // namespace QTest

namespace {

// Without this option \s and \d would take ASCII characters only, and rows such as "other digits"
// would compare different rules.
QRegularExpression unicode(const QString& pattern) {
  return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// The snippet's rules as regular expressions, the form they were first written in: the
// scanner must give the same text for every input.
QString regexSnippet(const QString& markdown, int maxLen) {
  // The lazy *? ends at the first closing fence. A greedy one would swallow the text between two
  // code blocks, such as the b in "a b c" below.
  static const QRegularExpression fence = unicode(QStringLiteral("```[\\s\\S]*?```"));
  static const QRegularExpression image = unicode(QStringLiteral("!\\[[^\\]]*\\]\\([^)]*\\)"));
  static const QRegularExpression link = unicode(QStringLiteral("\\[([^\\]]*)\\]\\([^)]*\\)"));
  static const QRegularExpression heading = unicode(QStringLiteral("^#{1,6}\\s+"));
  static const QRegularExpression quote = unicode(QStringLiteral("^>\\s+"));
  static const QRegularExpression bullet = unicode(QStringLiteral("^[-*+]\\s+"));
  static const QRegularExpression number = unicode(QStringLiteral("^\\d+\\.\\s+"));
  static const QRegularExpression marks = unicode(QStringLiteral("[*_`~]"));
  static const QRegularExpression spaces = unicode(QStringLiteral("\\s+"));
  QString text = markdown;
  text.replace(fence, QStringLiteral(" "));
  // Images must go before links: the link pattern also fits the "[shot](a.png)" part of an image
  // and would leave "!shot" behind.
  text.replace(image, QStringLiteral(" "));
  text.replace(link, QStringLiteral("\\1"));
  QStringList kept;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    // Trimming before the markers are tried means that a line "- " becomes "-", which has no blank
    // after it and so stays as text.
    QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    // Each marker is tried once, in this order, on what the one before it left. "> - word" loses
    // the quote, then the bullet, and gives "word"; "- # text" keeps its "#", since headings were
    // tried before the bullet went.
    for (const QRegularExpression* marker : {&heading, &quote, &bullet, &number}) {
      const auto m = marker->match(line);
      if (m.hasMatch()) line.remove(0, m.capturedLength());
    }
    kept << line;
  }
  QString out = kept.join(QLatin1Char(' '));
  // Marks go only after the line markers, as a leading "*" must still be seen as a bullet. Blanks
  // are collapsed after that, because removing a mark can bring two together: "a * b" becomes "a
  // b", then "a b".
  out.remove(marks);
  out.replace(spaces, QStringLiteral(" "));
  out = out.trimmed();
  // The limit counts UTF-16 units and leaves out the ellipsis, so a cut text can be maxLen + 1
  // long.
  if (out.size() <= maxLen) return out;
  // left() returns the whole string for a negative length, so the limit is raised to 0 first.
  QString cut = out.left(qMax(0, maxLen));
  // A cut inside a surrogate pair drops the leading half too. With limit 3, "ab" and an emoji give
  // "ab…".
  if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
  while (!cut.isEmpty() && cut.back().isSpace()) cut.chop(1);
  return cut + QChar(0x2026);
}

QString fromCodePoint(char32_t c) { return QString::fromUcs4(&c, 1); }

}  // namespace

class TestNotePreview : public QObject {
  Q_OBJECT

 private slots:
  void bodyAfterTitle_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("rest");
    // Blank lines before the title go with it, but the one after it stays, so the rest starts with
    // a line break.
    QTest::newRow("blank first line") << "  \n# Title\n\nText" << "\nText";
    QTest::newRow("indentation kept") << "Title\n  - a\n\n  b" << "  - a\n\n  b";
    QTest::newRow("title only") << "Title" << "";
    QTest::newRow("only blanks") << " \n\t\n" << "";
    QTest::newRow("empty") << "" << "";
  }
  void bodyAfterTitle() {
    QFETCH(QString, body);
    QFETCH(QString, rest);
    // The :: is needed because the slot has the same name and hides the free function.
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

  void snippetAsTheRegularExpressions_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<int>("maxLen");
    // Rows hold no expected text, since regexSnippet works it out when the test runs.
    const auto row = [](const char* name, const QString& markdown, int maxLen = 140) {
      QTest::newRow(name) << markdown << maxLen;
    };
    row("unclosed fence", "a ```one\n```two``` b ``` c");
    // The fence takes the first four backticks, the y and three more. The one left over is then
    // removed as a mark, giving "x z".
    row("four backticks", "x ````y```` z");
    // The fence is replaced first and takes the first ")" with it, so the link's target runs on to
    // the last ")" and only "a" remains.
    row("fence across links", "[a](```b)``` c](d)");
    row("image inside a link", "[a![b](c)](d) e");
    row("image without target", "![a] (b) ![c](d");
    row("label spans lines", "[one\ntwo](x)\n[three](y\nz) end");
    row("bracket in label", "[a [b](x) and ]( c)");
    row("no closing bracket", "[a [b (x)");
    row("no closing paren after a match", "[a](b) [c](d");
    row("empty parts", "[](x)![]()[a]() b");
    row("seven hashes", "####### seven\n###### six\n#no");
    row("markers in order", "# > - 1. text\n- # text\n1) x\n12.\tdone");
    row("markers need a blank", "#x\n>y\n-z\n3.w");
    row("only markers", "#\n> \n- \n1.");
    row("marks everywhere", "*_`~\n** a __ b ~~\n`` `c`");
    row("blanks of all kinds", QStringLiteral("a\u00a0\u2003b\u3000\u2028c\u0085d\u180ee\tf\vg\fh\ri"));
    row("blank markers", QStringLiteral("#\u00a0x\n>\u3000y\n-\u180ez\n1.\u2029w"));
    row("other digits", QStringLiteral("\u0663\u0664. arabic\n\uff11. wide\n\U0001D7CE. maths\n\u00b2. sup"));
    row("line ends", "a\r\nb\r\n\r\n  c  ");
    row("cut inside blanks", "aaaa      bbbb", 5);
    // Here the cut falls between two pairs, so the first emoji must stay whole.
    row("cut on a pair", QStringLiteral("ab\U0001F600\U0001F600"), 4);
    row("long and cut", QString("word ").repeated(40), 90);
    row("empty", "");
  }
  void snippetAsTheRegularExpressions() {
    QFETCH(QString, markdown);
    QFETCH(int, maxLen);
    QCOMPARE(markdownSnippet(markdown, maxLen), regexSnippet(markdown, maxLen));
  }

  // Every character that the patterns' blank or digit class takes, or the scanner's, is
  // tried where each class decides: the two must agree on all of them.
  void snippetClassesAsTheRegularExpressions() {
    QString all;
    QList<char32_t> points;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
      // Surrogates are not characters by themselves and would spoil the string that the patterns
      // search.
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      if (QChar::isSpace(c) || QChar::isDigit(c) || c == 0x180E) points << c;
      all += fromCodePoint(c);
    }
    // Adds what the patterns take to what QChar takes, so a character known to only one side is
    // tried as well. Those known to both are tried twice.
    for (const auto& pattern : {QStringLiteral("\\s"), QStringLiteral("\\d")}) {
      QRegularExpressionMatchIterator it = unicode(pattern).globalMatch(all);
      while (it.hasNext()) points << it.next().captured().toUcs4().first();
    }
    // Guards against a pass that proves nothing because the search found few characters.
    QVERIFY(points.size() > 600);
    for (const char32_t c : std::as_const(points)) {
      const QString ch = fromCodePoint(c);
      // The five texts put the character after a heading mark, inside a number, at a line's start,
      // after a bullet and as a run between letters.
      for (const QString& markdown :
           {"#" + ch + "x", "1" + ch + ". x", ch + ch + ". x", "-" + ch + "y", "a" + ch + ch + "b"})
        QCOMPARE(markdownSnippet(markdown, 140), regexSnippet(markdown, 140));
    }
  }

  void highlight_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<Runs>("runs");
    // A text that ends in a match gets an empty plain run at the end, while one that starts with a
    // match gets none in front.
    QTest::newRow("two matches") << "ABCab" << "ab"
                                 << Runs{{"AB", true}, {"C", false}, {"ab", true}, {"", false}};
    QTest::newRow("blank query") << "Text" << "   " << Runs{{"Text", false}};
    QTest::newRow("query trimmed") << "a cat" << " cat " << Runs{{"a ", false}, {"cat", true}, {"", false}};
    // The search goes on after the end of a match, so "aaaa" holds two matches, not three.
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
