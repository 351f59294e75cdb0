/*
 * Compares the SQL function contains_literal() with SQLite's own LIKE on an in-memory database.
 * One prepared statement computes both answers for the same text, and both() binds a pair of texts
 * to it and returns the two results. Fixed rows also state the expected answer, random short texts
 * only require that the two agree, and the last tests cover NUL characters and SQL NULL, where
 * LIKE is no model or is not asked. The function must be registered before the statement is
 * prepared.
 */
#include <sqlite3.h>

#include <QRandomGenerator>
#include <QtTest>
#include <string>

#include "app/data/literal_search.h"

// contains_literal() must find exactly what LIKE '%...%' ESCAPE '\' found before it, on the
// store's connection settings (no ICU: ASCII letters fold, nothing else does).
class TestLiteralSearch : public QObject {
  Q_OBJECT

  sqlite3* _db = nullptr;
  // Shared by the comparing tests, from initTestCase() to cleanupTestCase(). Parameter 1 is the
  // text for both answers, 2 the LIKE pattern and 3 the plain needle.
  sqlite3_stmt* _both = nullptr;

  // Builds the pattern that makes LIKE search for the literal anywhere: 10% becomes %10\%%.
  static std::string likePattern(const std::string& literal) {
    std::string pattern = "%";
    for (char c : literal) {
      // The escape character needs escaping itself, or LIKE would read c\d as an escaped "d".
      if (c == '\\' || c == '%' || c == '_') pattern += '\\';
      pattern += c;
    }
    return pattern + '%';
  }

  // LIKE's answer and contains_literal's, for one pair of texts.
  std::pair<int, int> both(const std::string& haystack, const std::string& needle) {
    const std::string pattern = likePattern(needle);
    // The previous call left the statement on its result row, and SQLite refuses new bindings
    // until it is reset.
    sqlite3_reset(_both);
    // Lengths are passed explicitly so that a NUL byte does not end the text. An empty std::string
    // still has a non-null data(), so it is bound as empty text and not as SQL NULL.
    sqlite3_bind_text(_both, 1, haystack.data(), int(haystack.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(_both, 2, pattern.data(), int(pattern.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(_both, 3, needle.data(), int(needle.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(_both) != SQLITE_ROW) qFatal("%s", sqlite3_errmsg(_db));
    return {sqlite3_column_int(_both, 0), sqlite3_column_int(_both, 1)};
  }

 private slots:
  void initTestCase() {
    QCOMPARE(sqlite3_open(":memory:", &_db), SQLITE_OK);
    registerLiteralSearch(_db);
    // The C++ literal '\\' reaches SQL as a single backslash, the escape character likePattern()
    // writes.
    QCOMPARE(sqlite3_prepare_v2(_db, "SELECT ?1 LIKE ?2 ESCAPE '\\', contains_literal(?1, ?3)", -1, &_both, nullptr),
             SQLITE_OK);
  }
  void cleanupTestCase() {
    // sqlite3_close() refuses to close a connection that still has unfinalized statements.
    sqlite3_finalize(_both);
    sqlite3_close(_db);
  }

  void sameAsLike_data() {
    QTest::addColumn<QByteArray>("haystack");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<bool>("found");
    const QByteArray filler(50 * 1024, 'x');
    // Gives "meetinx " 7000 times, 56000 bytes in all. Each word agrees with "meeting" for six
    // letters and fails on the seventh, so a search keeps starting comparisons that come to
    // nothing.
    const QByteArray nearMisses = QByteArray("meetinG ").repeated(7000).replace("G ", "x ");
    QTest::newRow("same case") << QByteArray("a meeting today") << QByteArray("meeting") << true;
    QTest::newRow("upper in the text") << QByteArray("A MEETING today") << QByteArray("meeting") << true;
    QTest::newRow("upper in the query") << QByteArray("a meeting") << QByteArray("MeEtInG") << true;
    QTest::newRow("absent") << QByteArray("a meetin g") << QByteArray("meeting") << false;
    QTest::newRow("at the start") << QByteArray("meeting at noon") << QByteArray("meeting") << true;
    QTest::newRow("at the end") << QByteArray("the meeting") << QByteArray("meeting") << true;
    QTest::newRow("whole text") << QByteArray("meeting") << QByteArray("MEETING") << true;
    QTest::newRow("longer than the text") << QByteArray("meet") << QByteArray("meeting") << false;
    QTest::newRow("empty query") << QByteArray("anything") << QByteArray() << true;
    QTest::newRow("empty query, empty text") << QByteArray() << QByteArray() << true;
    QTest::newRow("empty text") << QByteArray() << QByteArray("a") << false;
    QTest::newRow("one letter") << QByteArray("xyZ") << QByteArray("z") << true;
    QTest::newRow("percent is literal") << QByteArray("rate 105") << QByteArray("10%") << false;
    QTest::newRow("percent found") << QByteArray("rate 10% up") << QByteArray("10%") << true;
    QTest::newRow("underscore is literal") << QByteArray("axb") << QByteArray("a_b") << false;
    QTest::newRow("underscore found") << QByteArray("an a_b") << QByteArray("A_B") << true;
    QTest::newRow("backslash is literal") << QByteArray("cd") << QByteArray("c\\d") << false;
    QTest::newRow("backslash found") << QByteArray("c\\d") << QByteArray("c\\d") << true;
    // The needle \% becomes the pattern %\\\%%: an escaped backslash, then an escaped percent
    // sign.
    QTest::newRow("backslash before percent") << QByteArray("a\\%b") << QByteArray("\\%") << true;
    // Only letters fold: '@' and '`', '[' and '{' differ by the same bit as 'A' and 'a'.
    QTest::newRow("at sign is no backtick") << QByteArray("x@y") << QByteArray("`") << false;
    QTest::newRow("bracket is no brace") << QByteArray("x[y") << QByteArray("x{y") << false;
    QTest::newRow("accent, same case") << QByteArray("déjà vu") << QByteArray("déjà") << true;
    // In UTF-8, É is C3 89 and é is C3 A9, which differ by the same bit as "A" and "a". Folding
    // that bit on every byte would wrongly find this one.
    QTest::newRow("accent, other case") << QByteArray("DÉJÀ VU") << QByteArray("déjà") << false;
    QTest::newRow("sharp s") << QByteArray("STRASSE") << QByteArray("straße") << false;
    QTest::newRow("ascii folds beside non-ascii") << QByteArray("Ünd MEHR") << QByteArray("Ünd mehr") << true;
    QTest::newRow("emoji") << QByteArray("go 🚀 now") << QByteArray("🚀") << true;
    QTest::newRow("end of a 50 KB body") << filler + "Meeting" << QByteArray("meeting") << true;
    QTest::newRow("upper case in a 50 KB body") << filler + "A MEETING." + filler << QByteArray("meeting") << true;
    QTest::newRow("start of a 50 KB body") << "meeting" + filler << QByteArray("MEETING") << true;
    QTest::newRow("middle of a 50 KB body") << filler + "quixotic" + filler << QByteArray("Quixotic") << true;
    QTest::newRow("50 KB of near misses") << nearMisses << QByteArray("meeting") << false;
    QTest::newRow("50 KB, found after near misses") << nearMisses + "meetinG" << QByteArray("meeting") << true;
    QTest::newRow("long query") << filler + QByteArray(100, 'Q') + "!" << QByteArray(100, 'q') + "!" << true;
    // The first 100 bytes match when case is ignored and only the last differs, so a comparison
    // that stops short of the needle's end would report a match.
    QTest::newRow("long query, one byte off") << filler + QByteArray(100, 'Q') + "?" << QByteArray(100, 'q') + "!"
                                              << false;
  }
  void sameAsLike() {
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, needle);
    QFETCH(bool, found);
    const auto [like, literal] = both(haystack.toStdString(), needle.toStdString());
    // LIKE is held to the expected answer first, so a wrong row shows up here and a wrong matcher
    // on the next line.
    QCOMPARE(like, found ? 1 : 0);
    QCOMPARE(literal, like);
  }

  // Short texts of the characters that matter, at every alignment of the vector loop.
  void sameAsLikeOnRandomTexts() {
    // Strings and not chars, because ä and Ä take two bytes each. That also shifts what follows by
    // odd amounts.
    const std::string alphabet[] = {"a", "A", "b", "B", "%", "_", "\\", "@", "`", "ä", "Ä", "x"};
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(14);
    auto text = [&](int length) {
      std::string s;
      for (int i = 0; i < length; ++i) s += alphabet[random.bounded(int(std::size(alphabet)))];
      return s;
    };
    for (int round = 0; round < 3000; ++round) {
      const std::string haystack = text(random.bounded(60));
      // One to three entries, as the upper bound is exclusive. The haystack above has 0 to 59 and
      // may be empty.
      const std::string needle = text(random.bounded(1, 4));
      const auto [like, literal] = both(haystack, needle);
      // Both texts go in with one arg() call. The alphabet has no digits, so a "%" in them cannot
      // form a place marker for the later calls.
      if (like != literal) QFAIL(qPrintable(QStringLiteral("\"%1\" in \"%2\": LIKE %3, contains_literal %4")
                                                .arg(QString::fromStdString(needle), QString::fromStdString(haystack))
                                                .arg(like)
                                                .arg(literal)));
    }
  }

  // LIKE reads a text only up to a NUL character; the matcher reads all of it, so a note
  // with one still finds what follows.
  void textAfterNulIsSearched() {
    // The length is needed: 6 + 1 + 5 = 12 bytes. Without it the string would end at the NUL.
    const std::string haystack("before\0after", 12);
    QVERIFY(containsLiteral(haystack, "AFTER"));
    QVERIFY(!containsLiteral(haystack, "before after"));
    const auto [like, literal] = both(haystack, "after");
    QCOMPARE(like, 0);
    QCOMPARE(literal, 1);
  }

  void nullGivesNull() {
    sqlite3_stmt* stmt = nullptr;
    // IS NULL is tested in SQL because sqlite3_column_int() turns NULL into 0, which would look
    // like "not found".
    QCOMPARE(sqlite3_prepare_v2(_db, "SELECT contains_literal(NULL, 'a') IS NULL, contains_literal('a', NULL) IS NULL",
                                -1, &stmt, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(stmt, 0), 1);
    QCOMPARE(sqlite3_column_int(stmt, 1), 1);
    sqlite3_finalize(stmt);
  }
};

QTEST_GUILESS_MAIN(TestLiteralSearch)
#include "tst_literal_search.moc"
