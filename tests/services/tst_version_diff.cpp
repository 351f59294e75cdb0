#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include "app/services/version_diff.h"
#include "support/test_wait.h"

namespace {

QString joined(const QList<DiffSegment>& segments, bool oldSide) {
  QString out;
  for (const DiffSegment& s : segments)
    if (oldSide ? s.op <= 0 : s.op >= 0) out += s.text;
  return out;
}

// Texts made of words, blanks and line breaks, edited at random: what a note's versions look like.
QString randomText(QRandomGenerator& rng, int words) {
  static const QStringList vocabulary = {
      "the", "note", "tag", "task", "done", "idea", "#work", "- [ ]", "**bold**", "über", "naïve",
      "a", "to", "of", "sync", "garden", "tree", "1.", "->", "—", "x", "lorem", "ipsum", "dolor"};
  QString out;
  for (int i = 0; i < words; ++i) {
    out += vocabulary[rng.bounded(int(vocabulary.size()))];
    const int gap = rng.bounded(10);
    out += gap == 0 ? QStringLiteral("\n") : (gap == 1 ? QStringLiteral("\n\n") : QStringLiteral(" "));
  }
  return out;
}

QString edited(QRandomGenerator& rng, QString text, int edits) {
  for (int i = 0; i < edits && !text.isEmpty(); ++i) {
    const int at = rng.bounded(int(text.size()));
    const int length = rng.bounded(std::min<int>(40, int(text.size()) - at) + 1);
    switch (rng.bounded(3)) {
      case 0: text.remove(at, length); break;
      case 1: text.insert(at, randomText(rng, 1 + rng.bounded(8))); break;
      default: text.replace(at, length, randomText(rng, 1 + rng.bounded(4))); break;
    }
  }
  return text;
}

QString edited(QRandomGenerator& rng, QString text) { return edited(rng, std::move(text), 1 + rng.bounded(6)); }

using Pairs = QList<QPair<QString, QString>>;

// The reference script beside this test: through the source folder that the test run names
// (a compiler cache may hand the test a relative source path), else found as test data.
QString referenceScript() {
  const QString fromSource = qEnvironmentVariable("CORVEL_SOURCE_DIR") + QStringLiteral("/tests/services/dmp_reference.py");
  if (qEnvironmentVariableIsSet("CORVEL_SOURCE_DIR") && QFile::exists(fromSource)) return fromSource;
  return QFINDTESTDATA("services/dmp_reference.py");
}

// What the reference implementation answers for each pair, run with these arguments
// (time limit, clock step). The reference now and then leaves an empty piece between two
// equalities; the same diff without it is what we answer.
QList<QList<DiffSegment>> referenceDiffs(const QString& script, const Pairs& pairs, const QStringList& arguments) {
  QList<QList<DiffSegment>> out;
  const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
  if (python.isEmpty() || script.isEmpty()) return out;
  QJsonArray input;
  for (const auto& [o, n] : pairs) input.append(QJsonArray{o, n});
  QProcess process;
  process.start(python, QStringList{script} + arguments);
  if (!process.waitForStarted()) return out;
  process.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
  process.closeWriteChannel();
  if (!process.waitForFinished(120000) || process.exitCode() != 0) {
    qWarning() << process.readAllStandardError();
    return out;
  }
  for (const auto& diff : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
    QList<DiffSegment> expected;
    for (const auto& d : diff.toArray()) {
      const DiffSegment s{d[0].toInt(), d[1].toString()};
      if (s.text.isEmpty()) continue;
      if (!expected.isEmpty() && expected.back().op == s.op) {
        expected.back().text += s.text;
      } else {
        expected.append(s);
      }
    }
    out.append(expected);
  }
  return out;
}

QString described(const QList<DiffSegment>& segments) {
  QStringList parts;
  for (const auto& s : segments) parts << s.toString();
  return parts.join(' ');
}

// Notes of about 4.7 KB with a couple of hundred edits: diffs that take a good part of a
// second, more on a busy machine.
Pairs heavyPairs(int count) {
  QRandomGenerator rng(20261216);
  Pairs pairs;
  for (int i = 0; i < count; ++i) {
    const QString base = randomText(rng, 800);
    pairs.append({base, edited(rng, base, 230)});
  }
  return pairs;
}

}  // namespace

class TestVersionDiff : public QObject {
  Q_OBJECT

 private slots:
  void segments_data() {
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QList<DiffSegment>>("expected");
    QTest::newRow("equal") << "same text" << "same text" << QList<DiffSegment>{{0, "same text"}};
    QTest::newRow("both empty") << "" << "" << QList<DiffSegment>{};
    QTest::newRow("empty old") << "" << "all new" << QList<DiffSegment>{{1, "all new"}};
    QTest::newRow("empty new") << "all gone" << "" << QList<DiffSegment>{{-1, "all gone"}};
    QTest::newRow("one word") << "The quick brown fox jumps." << "The quick red fox jumps."
                              << QList<DiffSegment>{{0, "The quick "}, {-1, "brown"}, {1, "red"}, {0, " fox jumps."}};
    // The second half of an emoji changed: no segment holds half a character.
    QTest::newRow("surrogate low half") << QString::fromUtf8("a 😀 b") << QString::fromUtf8("a 😃 b")
                                        << QList<DiffSegment>{{0, "a "}, {-1, QString::fromUtf8("😀")},
                                                              {1, QString::fromUtf8("😃")}, {0, " b"}};
    QTest::newRow("surrogate high half")
        << (QString("x") + QChar(0xD83D) + QChar(0xDE00)) << (QString("x") + QChar(0xD83C) + QChar(0xDE00))
        << QList<DiffSegment>{{0, "x"}, {-1, QString(QChar(0xD83D)) + QChar(0xDE00)},
                              {1, QString(QChar(0xD83C)) + QChar(0xDE00)}};
  }

  void segments() {
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QList<DiffSegment>, expected);
    const QList<DiffSegment> got = diffSegments(oldText, newText);
    QCOMPARE(got, expected);
    QCOMPARE(joined(got, true), oldText);
    QCOMPARE(joined(got, false), newText);
  }

  void valueSemantics() {
    const DiffSegment a{1, "x"};
    QCOMPARE(a, (DiffSegment{1, "x"}));
    QVERIFY(a != (DiffSegment{0, "x"}));
    QCOMPARE(qHash(a), qHash(DiffSegment{1, "x"}));
    QCOMPARE(DiffSegment({-1, "gone"}).toString(), QStringLiteral("(-1, gone)"));
  }

  // The same diffs as the reference implementation, case for case. Both run without a
  // time limit, so a busy machine gives the same answers.
  void matchesReferenceOnRandomPairs() {
    QRandomGenerator rng(20260315);
    Pairs pairs;
    for (int i = 0; i < 300; ++i) {
      const QString base = randomText(rng, 3 + rng.bounded(i % 3 == 0 ? 300 : 30));
      pairs.append({base, edited(rng, base)});
    }
    pairs.append(qMakePair(QString(), QStringLiteral("x")));
    pairs.append(qMakePair(QStringLiteral("abc\n"), QStringLiteral("abc\n")));
    const QList<QList<DiffSegment>> reference = referenceDiffs(referenceScript(), pairs, {"0"});
    if (reference.isEmpty()) QSKIP("no reference implementation under /usr/bin/python3");
    QCOMPARE(reference.size(), pairs.size());
    for (int i = 0; i < pairs.size(); ++i) {
      const QList<DiffSegment> got = diffSegments(pairs[i].first, pairs[i].second, DiffLimits{0, 0});
      if (got != reference[i])
        QFAIL(qPrintable(QStringLiteral("pair %1\n got %2\n ref %3").arg(i).arg(described(got), described(reference[i]))));
      QCOMPARE(joined(got, true), pairs[i].first);
      QCOMPARE(joined(got, false), pairs[i].second);
    }
  }

  // The time limit, on a clock that moves a fixed step at every reading: the limit ends at
  // the same point of the work here and in the reference, however loaded the machine.
  void timeLimitMatchesReference() {
    const QString script = referenceScript();
    const Pairs pairs = heavyPairs(3);
    QList<QList<DiffSegment>> atOnce, partWay;
    for (const int stepMs : {2000, 1}) {
      const QList<QList<DiffSegment>> reference = referenceDiffs(script, pairs, {"1", QString::number(stepMs)});
      if (reference.isEmpty()) QSKIP("no reference implementation under /usr/bin/python3");
      QCOMPARE(reference.size(), pairs.size());
      for (int i = 0; i < pairs.size(); ++i) {
        const QList<DiffSegment> got = diffSegments(pairs[i].first, pairs[i].second, DiffLimits{1.0, stepMs});
        if (got != reference[i])
          QFAIL(qPrintable(QStringLiteral("step %1, pair %2\n got %3\n ref %4")
                               .arg(stepMs)
                               .arg(i)
                               .arg(described(got), described(reference[i]))));
        QCOMPARE(joined(got, true), pairs[i].first);
        QCOMPARE(joined(got, false), pairs[i].second);
        (stepMs == 2000 ? atOnce : partWay).append(got);
      }
    }
    // A limit passed at once leaves one deletion and one insertion between the common
    // ends; a later one lets the diff go further.
    for (const QList<DiffSegment>& diff : std::as_const(atOnce)) QVERIFY2(diff.size() <= 4, qPrintable(described(diff)));
    QVERIFY(std::any_of(partWay.begin(), partWay.end(), [](const QList<DiffSegment>& d) { return d.size() > 4; }));
  }

  // A long diff runs on its own thread: the window's events go on meanwhile.
  void aLongDiffLeavesTheEventLoopFree() {
    const Pairs pairs = heavyPairs(1);
    QFuture<QList<DiffSegment>> diff = diffSegmentsInBackground(pairs[0].first, pairs[0].second);
    bool finishedBeforeTimer = true;
    bool timerRan = false;
    QTimer::singleShot(0, this, [&] {
      finishedBeforeTimer = diff.isFinished();
      timerRan = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(timerRan && diff.isFinished(), 120000);
    QVERIFY(!finishedBeforeTimer);
    const QList<DiffSegment> got = diff.result();
    QCOMPARE(joined(got, true), pairs[0].first);
    QCOMPARE(joined(got, false), pairs[0].second);
  }

  void styledText() {
    const DiffColors colors{QColor("#111111"), std::nullopt, QColor("#2F8F57"), QColor("#B00020")};
    const StyledText styled = diffText({{0, "keep "}, {-1, "old"}, {1, "new"}}, colors);
    QCOMPARE(styled.runs.size(), 3);
    const QTextCharFormat equal = styled.runs[0].format;
    QCOMPARE(equal.fontPointSize(), 12.5);
    QVERIFY(equal.fontFixedPitch());
    QCOMPARE(equal.foreground().color(), QColor("#111111"));  // no variant: on-surface
    QVERIFY(!equal.fontStrikeOut());

    const QTextCharFormat deleted = styled.runs[1].format;
    QCOMPARE(deleted.foreground().color(), QColor("#B00020"));
    QVERIFY(deleted.fontStrikeOut());
    QCOMPARE(deleted.background().color().rgb(), QColor("#B00020").rgb());
    QCOMPARE(deleted.background().color().alpha(), 26);  // 10 %

    const QTextCharFormat inserted = styled.runs[2].format;
    QCOMPARE(inserted.foreground().color(), QColor("#111111"));
    QCOMPARE(inserted.background().color().rgb(), QColor("#2F8F57").rgb());
    QCOMPARE(inserted.background().color().alpha(), 41);  // 16 %

    const StyledText variant = diffText({{0, "a"}}, {QColor("#111111"), QColor("#555555"), QColor("#2F8F57"), QColor("#B00020")});
    QCOMPARE(variant.runs[0].format.foreground().color(), QColor("#555555"));

    QTextDocument document;
    styled.writeTo(&document);
    QCOMPARE(document.toPlainText(), QStringLiteral("keep oldnew"));
  }
};

QTEST_GUILESS_MAIN(TestVersionDiff)
#include "tst_version_diff.moc"
