#include <QtTest>

#include "app/models/note.h"
#include "app/util/note_row_text.h"

namespace {
Note noteWith(const QString& title, const std::optional<QString>& body) {
  Note n;
  n.id = "N1";
  n.title = title;
  n.body = body;
  return n;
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
    QTest::newRow("match near the start") << "# T\n0123456789Needle end" << " needle "
                                          << "0123456789Needle end";
    QTest::newRow("white space runs become one blank") << "# T\nsome\n\n  spaced   words" << "spaced"
                                                       << "some spaced words";
    QTest::newRow("only in the title: the snippet") << "# Needle title\nplain **text**" << "needle"
                                                    << "plain text";
    QTest::newRow("no query: the snippet") << "# T\n- item one" << "" << "item one";
    QTest::newRow("title only: draft") << "# Just a title\n" << "" << "Draft";
    QTest::newRow("blank body: draft") << "   \n" << "x" << "Draft";
  }
  void preview() {
    QFETCH(QString, body);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    QCOMPARE(noteRowPreview(noteWith("T", body), query), expected);
  }

  void publishedWithoutText() {
    Note n = noteWith("T", std::nullopt);
    n.published = true;
    QCOMPARE(noteRowSnippet(n), QStringLiteral("Published note"));
  }

  void untitled() {
    const Note n = noteWith("", QString("\n"));
    QCOMPARE(noteRowTitle(n), QStringLiteral("(untitled)"));
    QCOMPARE(noteRowSemanticLabel(n, false, "just now", QDateTime::currentDateTime()),
             QStringLiteral("Untitled note, just now"));
  }

  void semanticLabel_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("dueInDays");  // 99: no due time
    QTest::addColumn<QString>("expected");
    QTest::newRow("published pinned shared task") << "todo" << 1
                                                  << "Plan, To-do, due Tomorrow, in Canopy, published, shared, 3h ago";
    QTest::newRow("overdue") << "doing" << -2 << "Plan, Doing, overdue, in Canopy, published, shared, 3h ago";
    QTest::newRow("no due") << "waiting" << 99 << "Plan, Waiting, in Canopy, published, shared, 3h ago";
  }
  void semanticLabel() {
    QFETCH(QString, status);
    QFETCH(int, dueInDays);
    QFETCH(QString, expected);
    const QDateTime now(QDate(2025, 6, 10), QTime(12, 0));
    Note n = noteWith("Plan", QString("# Plan"));
    n.status = status;
    n.pinned = true;
    n.published = true;
    if (dueInDays != 99) n.dueAtIso = now.addDays(dueInDays).toUTC().toString(Qt::ISODateWithMs);
    QCOMPARE(noteRowSemanticLabel(n, true, "3h ago", now), expected);
  }
};

QTEST_GUILESS_MAIN(TestNoteRowText)
#include "tst_note_row_text.moc"
