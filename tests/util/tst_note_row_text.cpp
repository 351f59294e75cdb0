/*
 * Checks the title, snippet, preview and spoken label that a note's row shows. Short bodies are
 * compared with texts written out by hand. Long ones are compared with wholeBodyPreview, which
 * works on the entire body and so gives the result that the preview must match wherever the match
 * lies. The notes come from noteWith and are filled in further where a test needs it. Text is
 * expected without bidirectional controls, while the note itself keeps them.
 */
#include <QRegularExpression>
#include <QtTest>

#include "app/models/note.h"
#include "app/util/note_preview.h"
#include "app/util/note_row_text.h"
#include "app/util/shown_text.h"

namespace {
// A body of nullopt is not the same as an empty one; publishedWithoutText depends on that.
Note noteWith(const QString& title, const std::optional<QString>& body) {
  Note n;
  n.id = "N1";
  n.title = title;
  n.body = body;
  return n;
}

// The preview as it was made from the whole body at once, shown without bidirectional
// controls: a long body's must read the same.
QString wholeBodyPreview(const Note& note, const QString& query) {
  const QString q = query.trimmed();
  static const QRegularExpression spaces(QStringLiteral("\\s+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  // Reads the body without a check, so callers must pass a note that has one.
  QString text = bodyAfterTitle(*note.body);
  // White space is collapsed before the search, so the query "two words" also finds words that a
  // line break separates.
  text.replace(spaces, QStringLiteral(" "));
  text = text.trimmed();
  const qsizetype p = text.toLower().indexOf(q.toLower());
  // The title line is already gone here, so a query found only in the title ends up with the
  // snippet.
  if (p < 0) return noteRowSnippet(note);
  // The window reaches 60 units to each side of the match and is clamped to the text. In the first
  // preview row the match is at 200 in 306 units, so it runs from 140 to 266 and is cut on both
  // sides.
  const qsizetype start = qBound<qsizetype>(0, p - 60, text.size());
  const qsizetype end = qBound<qsizetype>(0, p + q.size() + 60, text.size());
  QString out = text.mid(start, end - start);
  // An ellipsis marks only a side where text was really left out.
  if (start > 0) out.prepend(QChar(0x2026));
  if (end < text.size()) out.append(QChar(0x2026));
  // Controls are removed last, so they still count towards the 60 units.
  return withoutBidiControls(out);
}

// About `size` characters of prose with runs of white space, line breaks, accents, Greek and
// a character outside the basic plane, the same for every run.
QString longBody(int size) {
  const QStringList words = {"alpha",   "beta\n\n",    "Grüße",   "  gamma", "ΣΊΣΥΦΟΣ",
                             "delta\t", "\U0001F600x", "epsilon", "\n- item"};
  QString body = "# Long title\n";
  // As 7 and 9 have no common factor, the step visits all nine words before it repeats. Every
  // fifth word is followed by a line break among blanks, and the body ends up at least `size`
  // units long.
  for (int i = 0; body.size() < size; ++i) body += words[(i * 7) % words.size()] + (i % 5 ? " " : "   \n  ");
  return body;
}
}  // namespace

class TestNoteRowText : public QObject {
  Q_OBJECT

 private slots:
  void preview_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");
    const QString filler = QString(200, 'a');
    const QString tail = QString(100, 'b');
    QTest::newRow("match deep in a long body")
        << "# T\n" + filler + "needle" + tail << "needle"
        << QChar(0x2026) + QString(60, 'a') + "needle" + QString(60, 'b') + QChar(0x2026);
    // Both ends of the text lie within 60 units of the match, so no ellipsis appears. The query's
    // blanks and its case do not matter.
    QTest::newRow("match near the start") << "# T\n0123456789Needle end"
                                          << " needle "
                                          << "0123456789Needle end";
    QTest::newRow("white space runs become one blank") << "# T\nsome\n\n  spaced   words"
                                                       << "spaced"
                                                       << "some spaced words";
    QTest::newRow("only in the title: the snippet") << "# Needle title\nplain **text**"
                                                    << "needle"
                                                    << "plain text";
    QTest::newRow("no query: the snippet") << "# T\n- item one"
                                           << ""
                                           << "item one";
    QTest::newRow("title only: draft") << "# Just a title\n"
                                       << ""
                                       << "Draft";
    // A body without text reads "Draft" even when there is a query.
    QTest::newRow("blank body: draft") << "   \n"
                                       << "x"
                                       << "Draft";
  }
  void preview() {
    QFETCH(QString, body);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    QCOMPARE(noteRowPreview(noteWith("T", body), query), expected);
  }

  // A long body is looked at in prefixes: wherever the match falls (at a prefix's end, past
  // it, across a line break, only in the title), the preview is the one of the whole body.
  void previewOfALongBody_data() {
    QTest::addColumn<int>("at");  // where the inserted text goes; -1: nowhere
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("query");
    QTest::newRow("deep in the body") << 40000 << "needle"
                                      << "needle";
    QTest::newRow("at the start") << 20 << "Needle"
                                  << "nEEdle";
    // The places lie around 1024, 2048 and 4096, counted in the raw body with its title line. At
    // 1020 the six letters cover 1020 to 1025 and so straddle 1024.
    for (int at : {950, 1000, 1020, 1024, 1030, 1090, 2040, 2100, 4090})
      QTest::addRow("near a prefix end, at %d", at) << at << "needle"
                                                    << "needle";
    QTest::newRow("only in the title") << -1 << QString() << "long title";
    QTest::newRow("nowhere") << -1 << QString() << "absent";
    QTest::newRow("a query with a blank, across a line break") << 3000 << "two\n   words"
                                                               << "two words";
    QTest::newRow("a query with a blank, after wide white space") << 1015 << "two      \n\n words"
                                                                  << "two words";
    // The 300 blanks collapse into one, so the 60 units shown before the match reach back across
    // far more of the raw body.
    QTest::newRow("white space before the match") << 1000 << QString(300, ' ') + "needle"
                                                  << "needle";
    QTest::newRow("white space after the match") << 1000 << "needle" + QString(300, '\n') << "needle";
    QTest::newRow("a character that lowers into two") << 5000 << QString(QChar(0x130)) + "needle"
                                                      << "needle";
    QTest::newRow("beyond the basic plane") << 1500 << "\U0001F600needle"
                                            << "needle";
    QTest::newRow("a common word of the body") << -1 << QString() << "gamma";
  }
  void previewOfALongBody() {
    QFETCH(int, at);
    QFETCH(QString, inserted);
    QFETCH(QString, query);
    QString body = longBody(50000);
    if (at >= 0) body.insert(at, inserted);
    const Note note = noteWith("Long title", body);
    const QString expected = wholeBodyPreview(note, query);
    // Makes sure that the inserted text is in the expected preview. If the search had missed it,
    // both sides could fall back to the same snippet and the comparison would prove nothing.
    if (at >= 0) QVERIFY(expected.contains(query.split(' ').first(), Qt::CaseInsensitive));
    QCOMPARE(noteRowPreview(note, query), expected);
  }

  // The collapse of white space agrees with the expression it stands for on every
  // character of the basic plane, runs of it and single ones.
  void previewCollapsesWhiteSpaceAsTheExpression() {
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
      if (QChar::isSurrogate(c)) continue;
      const QString ch = QString(QChar(char16_t(c)));
      // The character stands twice before the match and once after it, so a run and a single one
      // are both tried.
      const Note note = noteWith("T", "# T\nword" + ch + ch + "needle" + ch + "end");
      const QString preview = noteRowPreview(note, "needle");
      // Compared by hand instead of with QCOMPARE, so that the message can name the code point in
      // hex. QFAIL leaves the slot at the first difference.
      if (preview != wholeBodyPreview(note, "needle"))
        QFAIL(qPrintable(QStringLiteral("U+%1: %2").arg(quint32(c), 4, 16, QLatin1Char('0')).arg(preview)));
    }
  }

  void publishedWithoutText() {
    Note n = noteWith("T", std::nullopt);
    n.published = true;
    QCOMPARE(noteRowSnippet(n), QStringLiteral("Published note"));
  }

  // The row shows "(untitled)" in parentheses, while the spoken label says "Untitled note".
  void untitled() {
    const Note n = noteWith("", QString("\n"));
    QCOMPARE(noteRowTitle(n), QStringLiteral("(untitled)"));
    QCOMPARE(noteRowSemanticLabel(n, false, "just now", QDateTime::currentDateTime()),
             QStringLiteral("Untitled note, just now"));
  }

  // The explicit bidirectional controls would turn the letters of a row around ("Links
  // \u202Eevil\u202C title" reads "Links live title"): rows show the text without them,
  // the note keeps them. Marks and joiners stay.
  void bidiControlsAreNotShown_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("override") << QString::fromUtf16(u"Links \u202Eevil\u202C title") << "Links evil title";
    const char16_t controls[] = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
    for (char16_t c : controls)
      QTest::addRow("U+%04X", unsigned(c)) << QStringLiteral("a") + QChar(c) + QStringLiteral("b") << "ab";
    // U+200D joins two emoji into one picture, so removing it would change what is seen.
    QTest::newRow("marks and joiners stay") << QString::fromUtf16(u"x\u200Ey\u200Fz \U0001F469\u200D\U0001F4BB")
                                            << QString::fromUtf16(u"x\u200Ey\u200Fz \U0001F469\u200D\U0001F4BB");
    // U+2065 and U+206A are the direct neighbours of the range U+2066 to U+2069, so a bound that
    // is off by one fails here.
    QTest::newRow("around the range stay") << QString::fromUtf16(u"a\u2065b\u206Ac\u2010d") << QString::fromUtf16(u"a\u2065b\u206Ac\u2010d");
  }
  void bidiControlsAreNotShown() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(withoutBidiControls(text), shown);
    // The text is both the title and part of the body, so one note covers the title, the snippet
    // and the preview.
    const Note n = noteWith(text, "# " + text + "\n\nsaid " + text + " twice");
    QCOMPARE(noteRowTitle(n), shown);
    QCOMPARE(noteRowSnippet(n), "said " + shown + " twice");
    QCOMPARE(noteRowPreview(n, "said"), "said " + shown + " twice");
    // Only the shown text is filtered; the stored title must come through unchanged.
    QCOMPARE(n.title, text);
  }

  void semanticLabel_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("dueInDays");  // 99: no due time
    QTest::addColumn<QString>("expected");
    QTest::newRow("published pinned shared task")
        << "todo" << 1 << "Plan, To-do, due Tomorrow, in Canopy, published, shared, 3h ago";
    // A due time in the past reads "overdue" in place of a day.
    QTest::newRow("overdue") << "doing" << -2 << "Plan, Doing, overdue, in Canopy, published, shared, 3h ago";
    QTest::newRow("no due") << "waiting" << 99 << "Plan, Waiting, in Canopy, published, shared, 3h ago";
  }
  void semanticLabel() {
    QFETCH(QString, status);
    QFETCH(int, dueInDays);
    QFETCH(QString, expected);
    // A fixed time keeps "Tomorrow" and "overdue" independent of the day on which the test runs.
    const QDateTime now(QDate(2025, 6, 10), QTime(12, 0));
    Note n = noteWith("Plan", QString("# Plan"));
    n.status = status;
    n.pinned = true;
    n.published = true;
    // The due time is stored as UTC text, so the label has to turn it back into local time before
    // it can name a day. With 99 the field stays as noteWith left it, and the label has no due
    // part.
    if (dueInDays != 99) n.dueAtIso = now.addDays(dueInDays).toUTC().toString(Qt::ISODateWithMs);
    QCOMPARE(noteRowSemanticLabel(n, true, "3h ago", now), expected);
  }
};

QTEST_GUILESS_MAIN(TestNoteRowText)
#include "tst_note_row_text.moc"
