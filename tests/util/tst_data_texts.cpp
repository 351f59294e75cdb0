/*
 * Pins the exact wording of humanBytes and of the CountTexts functions. Most tests are pairs: Qt
 * Test calls the slot ending in _data first to fill a table, then runs the slot of the same name
 * once for each row. QFETCH reads a column by name, and its type has to match the one given to
 * addColumn.
 */
#include <QtTest>

#include "app/util/count_texts.h"
#include "app/util/human_bytes.h"

// The byte counts and the import summaries the data screens show.
class TestDataTexts : public QObject {
  Q_OBJECT
 private slots:
  void humanBytesFormats_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // A negative size is shown as zero, without a minus sign.
    QTest::newRow("negative") << qint64(-5) << "0 B";
    QTest::newRow("zero") << qint64(0) << "0 B";
    QTest::newRow("512") << qint64(512) << "512 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1 KB") << qint64(1024) << "1.0 KB";
    QTest::newRow("1.5 KB") << qint64(1536) << "1.5 KB";
    QTest::newRow("5000") << qint64(5000) << "4.9 KB";
    // 102359 / 1024 is 99.96, still below 100, so it keeps one decimal, and rounding to that
    // decimal gives 100.0.
    QTest::newRow("99.96 KB rounds up") << qint64(102359) << "100.0 KB";
    // From 100 up the decimal goes: 150000 / 1024 = 146.48 is shown as 146.
    QTest::newRow("146 KB") << qint64(150000) << "146 KB";
    QTest::newRow("10 MB") << qint64(10485760) << "10.0 MB";
    QTest::newRow("30 MB") << qint64(30) * 1024 * 1024 << "30.0 MB";
    // The shift needs its parentheses: without them << would add 2 and 30 to the row as two
    // separate values.
    QTest::newRow("2 GB") << (qint64(2) << 30) << "2.0 GB";
    QTest::newRow("1024 TB stays in TB") << (qint64(1024) << 40) << "1024 TB";
  }
  void humanBytesFormats() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(humanBytes(bytes), text);
  }

  void packInstallLines_data() {
    QTest::addColumn<QList<qint64>>("counts");  // created, updated, skipped, conflicts
    QTest::addColumn<QString>("line");
    // A count of zero or less drops its part of the line, and with no part left the line becomes a
    // plain sentence.
    QTest::newRow("nothing counted") << QList<qint64>{0, 0, 0, 0} << "Installed tools.";
    QTest::newRow("new and kept") << QList<qint64>{3, 0, 0, 1} << "tools: 3 new, 1 kept yours.";
    QTest::newRow("all four in order") << QList<qint64>{1, 2, 3, 4}
                                       << "tools: 1 new, 2 updated, 3 already current, 4 kept yours.";
    QTest::newRow("negative counts nothing") << QList<qint64>{-1, 0, 2, 0} << "tools: 2 already current.";
  }
  void packInstallLines() {
    QFETCH(QList<qint64>, counts);
    QFETCH(QString, line);
    QCOMPARE(CountTexts::packInstallLine(QStringLiteral("tools"), counts[0], counts[1], counts[2], counts[3]), line);
  }

  void pluralTakesTheSingularForOneOnly_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << "note" << "0 notes";
    QTest::newRow("one") << qint64(1) << "link" << "1 link";
    QTest::newRow("two") << qint64(2) << "tag" << "2 tags";
    // The singular is for the number 1 itself, not for numbers that end in 1.
    QTest::newRow("twenty-one") << qint64(21) << "file" << "21 files";
  }
  void pluralTakesTheSingularForOneOnly() {
    QFETCH(qint64, count);
    QFETCH(QString, word);
    QFETCH(QString, text);
    QCOMPARE(CountTexts::plural(count, word), text);
  }

  void mergeSummaryTakesSingularForOne() {
    QCOMPARE(CountTexts::mergeSummary(0, 0), QStringLiteral("Added 0 notes and 0 attachments. Nothing was removed."));
    QCOMPARE(CountTexts::mergeSummary(1, 1), QStringLiteral("Added 1 note and 1 attachment. Nothing was removed."));
    QCOMPARE(CountTexts::mergeSummary(12, 2), QStringLiteral("Added 12 notes and 2 attachments. Nothing was removed."));
  }
};

QTEST_GUILESS_MAIN(TestDataTexts)
#include "tst_data_texts.moc"
