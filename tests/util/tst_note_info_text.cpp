/*
 * Checks the texts built from a note's body, its dates and its index state. Qt Test runs each slot
 * that has a `_data` partner once per row of that table, and QFETCH reads the row's columns by
 * name and type. The local zone is fixed before the first of these slots, because the date rows
 * spell out clock times.
 */
#include <QtTest>

#include "app/models/note_index_summary.h"
#include "app/util/note_info_text.h"
#include "support/fixed_zone.h"

class TestNoteInfoText : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this once, ahead of the other slots. The "from UTC" row needs it: 8:35 UTC is
  // expected as 2:05 PM, which holds only in a zone 5:30 ahead.
  void initTestCase() { useFixedLocalZone(); }

  void counts_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("characters");
    QTest::addColumn<QString>("reading");
    QTest::newRow("empty") << "" << 0 << 0 << "under a minute";
    QTest::newRow("blank") << " \n\t " << 0 << 4 << "under a minute";
    QTest::newRow("tabs and line breaks") << "one\ttwo\n\nthree" << 3 << 14 << "under a minute";
    // The emoji takes two UTF-16 units, so the string's size is 5, but the expected count is 4. It
    // also counts as a word of its own.
    QTest::newRow("emoji is one character") << "hi 😀" << 2 << 4 << "under a minute";
    QTest::newRow("200 words") << QString("w ").repeated(200) << 200 << 400 << "under a minute";
    // One word past 200 goes straight from "under a minute" to "2 min".
    QTest::newRow("201 words") << QString("w ").repeated(201) << 201 << 402 << "2 min";
  }
  void counts() {
    QFETCH(QString, body);
    QFETCH(int, words);
    QFETCH(int, characters);
    QFETCH(QString, reading);
    QCOMPARE(noteWordCount(body), words);
    QCOMPARE(noteCharacterCount(body), characters);
    QCOMPARE(readingTimeText(noteReadingMinutes(words)), reading);
  }

  void dateTimes_data() {
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<QString>("text");
    QTest::newRow("afternoon") << QDateTime(QDate(2025, 3, 3), QTime(14, 5), Qt::LocalTime) << "Mar 3, 2025 at 2:05 PM";
    QTest::newRow("after midnight") << QDateTime(QDate(2025, 12, 24), QTime(0, 7), Qt::LocalTime)
                                    << "Dec 24, 2025 at 12:07 AM";
    QTest::newRow("noon") << QDateTime(QDate(2025, 1, 9), QTime(12, 7), Qt::LocalTime) << "Jan 9, 2025 at 12:07 PM";
    QTest::newRow("from UTC") << QDateTime(QDate(2025, 3, 3), QTime(8, 35), Qt::UTC) << "Mar 3, 2025 at 2:05 PM";
  }
  void dateTimes() {
    QFETCH(QDateTime, local);
    QFETCH(QString, text);
    QCOMPARE(infoDateTimeText(local), text);
  }

  void others() {
    QCOMPARE(infoDateTimeText(std::nullopt), QStringLiteral("—"));
    QCOMPARE(linkedFromText(0), QStringLiteral("None · click to open"));
    QCOMPARE(linkedFromText(1), QStringLiteral("1 note"));
    QCOMPARE(linkedFromText(3), QStringLiteral("3 notes"));
    QCOMPARE(shortIdText("01HZX3K9QJ8V2M4T6W7Y9ABCDE"), QStringLiteral("#9ABCDE"));
  }

  void indexSummary_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("semantic");
    QTest::addColumn<QString>("files");  // "" no attachments
    QTest::newRow("embedded, no chunks") << QByteArray(R"({"embedding":{"state":"embedded","chunks":0}})") << "up to date" << "";
    // The fraction is dropped, not rounded: 12.7 reads as 12.
    QTest::newRow("embedded, chunks") << QByteArray(R"({"embedding":{"state":"embedded","chunks":12.7}})")
                                      << "up to date · 12 chunks" << "";
    QTest::newRow("embedded, one chunk") << QByteArray(R"({"embedding":{"state":"embedded","chunks":1}})")
                                         << "up to date · 1 chunk" << "";
    QTest::newRow("pending") << QByteArray(R"({"embedding":{"state":"pending"}})") << "indexing…" << "";
    QTest::newRow("no embedding") << QByteArray(R"({})") << "off" << "";
    // The pending entry counts in the total of 3 but is neither extracted nor failed.
    QTest::newRow("attachments") << QByteArray(
        R"({"attachments":[{"status":"done"},{"status":"error"},{"status":"pending"}]})")
                                 << "off" << "1 of 3 extracted · 1 failed";
    // Values of the wrong type must not throw: a numeric state reads as "off", and both malformed
    // attachments still count in the total.
    QTest::newRow("odd types") << QByteArray(R"({"embedding":{"state":5,"chunks":"x"},"attachments":[7,{"status":1}]})")
                               << "off" << "0 of 2 extracted";
    QTest::newRow("embedding not an object") << QByteArray(R"({"embedding":"embedded","attachments":{}})") << "off" << "";
  }
  void indexSummary() {
    QFETCH(QByteArray, json);
    QFETCH(QString, semantic);
    QFETCH(QString, files);
    const NoteIndexSummary s = NoteIndexSummary::fromJson(nlohmann::ordered_json::parse(json.toStdString()));
    QCOMPARE(s.semanticIndexText(false), semantic);
    // The file text is asked for only when there are attachments, so rows without any expect "".
    QCOMPARE(s.attachments > 0 ? s.fileTextText(false) : QString(), files);
    // With true the answer is the same for every row, whatever state the JSON gave.
    QCOMPARE(s.semanticIndexText(true), QStringLiteral("queued…"));
  }
};

QTEST_APPLESS_MAIN(TestNoteInfoText)
#include "tst_note_info_text.moc"
