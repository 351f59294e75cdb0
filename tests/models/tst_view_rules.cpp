/*
 * Checks the rules that decide which notes a view shows, in which order and with which date, and
 * what a new or rescheduled note is given. The helpers build times in the zone in effect and store
 * them in notes as UTC text; the tests then pass a fixed now, or replace the clock where a
 * function reads it. main() sets the zone first, then creates a TestViewRules with the offset
 * expected for it, and initTestCase() confirms that the two agree before the other tests run.
 */
#include <QtTest>
#include <ctime>

#include "app/models/new_note_context.h"
#include "app/models/note.h"
#include "app/models/note_scope.h"
#include "app/models/note_sort.h"
#include "app/models/quick_filter.h"
#include "app/models/reschedule_due.h"
#include "app/util/time_utils.h"

namespace {

// Qt::LocalTime resolves against the process zone, so the same arguments give a different instant
// in each run: midnight on 31 January 2026 is 00:00 UTC in the first and 11:00 UTC on the 30th in
// the second.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
  return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

QString iso(const QDateTime& time) { return isoFromInstant(time); }

// Without a due time dueAtIso stays as a new Note has it, which is how the rows express an undated
// note.
Note task(const QString& status, const std::optional<QDateTime>& due) {
  Note note;
  note.id = "n";
  note.status = status;
  if (due) note.dueAtIso = iso(*due);
  return note;
}

// Sets the text and the parsed time together, as no fromJson() runs here to keep them in step.
// Without an update time both stay unset.
Note timed(const QString& id, const std::optional<QDateTime>& updated, bool pinned = false) {
  Note note;
  note.id = id;
  note.pinned = pinned;
  if (updated) {
    note.updatedAtIso = iso(*updated);
    note.updatedAt = parseLocalInstant(note.updatedAtIso);
  }
  return note;
}


}  // namespace

// Everything here reads local time: the suite runs once per zone (see main).
class TestViewRules : public QObject {
  Q_OBJECT

 public:
  explicit TestViewRules(int expectedOffset) : _expectedOffset(expectedOffset) {}

 private:
  // Seconds east of UTC on 31 January 2026: 0 or 46800.
  int _expectedOffset;

 private slots:
  // The zone of this run is in effect (January is summer time in Auckland, UTC+13).
  void initTestCase() { QCOMPARE(local(2026, 1, 31, 12).offsetFromUtc(), _expectedOffset); }

  // Qt Test calls this after each test row. The empty function drops a replaced clock, so a time
  // fixed by one test can't reach the next.
  void cleanup() { setClockForTesting({}); }

  void dueToday_data() {
    QTest::addColumn<Note>("note");
    QTest::addColumn<bool>("matches");
    // Overdue tasks count as due today as well.
    QTest::newRow("yesterday") << task("todo", local(2026, 1, 30, 9)) << true;
    QTest::newRow("today at 23:59:59") << task("doing", local(2026, 1, 31, 23, 59, 59)) << true;
    QTest::newRow("today at midnight") << task("waiting", local(2026, 1, 31, 0, 0, 0)) << true;
    // The limit is the next local midnight, itself excluded. In Auckland this due time is
    // 2026-01-31T11:00Z, so comparing UTC dates would wrongly let it in.
    QTest::newRow("tomorrow at 00:00:00") << task("todo", local(2026, 2, 1, 0, 0, 0)) << false;
    QTest::newRow("done") << task("done", local(2026, 1, 30)) << false;
    QTest::newRow("no status") << task("", local(2026, 1, 30)) << false;
    QTest::newRow("no due time") << task("todo", std::nullopt) << false;
    Note bad = task("todo", std::nullopt);
    // Text that can't be parsed counts as no due time, so the note is left out instead of raising
    // an error.
    bad.dueAtIso = "soon";
    QTest::newRow("due text not a time") << bad << false;
  }
  void dueToday() {
    QFETCH(Note, note);
    QFETCH(bool, matches);
    // The time of day in now must not matter: a task due at 23:59:59 already matches at 08:30.
    QCOMPARE(QuickFilter(QuickFilter::dueToday).matches(note, local(2026, 1, 31, 8, 30)), matches);
    // Late at night of the same local day gives the same answer.
    QCOMPARE(QuickFilter(QuickFilter::dueToday).matches(note, local(2026, 1, 31, 23, 59, 58)), matches);
  }

  void otherFilters() {
    const QDateTime now = local(2026, 1, 31, 12);
    // One note is changed step by step, so the order of the lines counts: later checks build on
    // the fields set before them.
    Note note;
    QVERIFY(QuickFilter(QuickFilter::untagged).matches(note, now));
    // A note with just this tag still counts as untagged; adding work ends that.
    note.tags = {"source:web-clip"};
    QVERIFY(QuickFilter(QuickFilter::untagged).matches(note, now));
    note.tags = {"source:web-clip", "work"};
    QVERIFY(!QuickFilter(QuickFilter::untagged).matches(note, now));
    QVERIFY(!QuickFilter(QuickFilter::canopy).matches(note, now));
    note.pinned = true;
    QVERIFY(QuickFilter(QuickFilter::canopy).matches(note, now));
    QVERIFY(!QuickFilter(QuickFilter::published).matches(note, now));
    note.published = true;
    QVERIFY(QuickFilter(QuickFilter::published).matches(note, now));
    QVERIFY(!QuickFilter(QuickFilter::trash).matches(note, now));
    // The inbox filter goes by status. The note is still pinned and published from the steps
    // above, which makes no difference.
    note.status = "inbox";
    QVERIFY(QuickFilter(QuickFilter::inbox).matches(note, now));
    note.status = "todo";
    QVERIFY(!QuickFilter(QuickFilter::inbox).matches(note, now));
  }

  void scopes() {
    // No status and an empty status both make a plain note. A finished task stays in the tasks
    // scope, although isActiveTask() is false for done.
    Note plain, empty, done;
    empty.status = "";
    done.status = "done";
    for (const Note& n : {plain, empty, done}) QVERIFY(NoteScope(NoteScope::all).includes(n));
    QVERIFY(NoteScope(NoteScope::notes).includes(plain));
    QVERIFY(NoteScope(NoteScope::notes).includes(empty));
    QVERIFY(!NoteScope(NoteScope::notes).includes(done));
    QVERIFY(!NoteScope(NoteScope::tasks).includes(plain));
    QVERIFY(!NoteScope(NoteScope::tasks).includes(empty));
    QVERIFY(NoteScope(NoteScope::tasks).includes(done));
  }

  void newNoteContexts() {
    // newNoteContextFor() takes no time argument, so the clock has to be replaced before the
    // calls.
    setClockForTesting([] { return local(2026, 1, 31, 23, 30); });
    const QString endOfToday = iso(local(2026, 1, 31, 23, 59, 59));
    QCOMPARE(newNoteContextFor(QuickFilter::dueToday, NoteScope::notes, QString("")),
             (NewNoteContext{std::nullopt, QString("todo"), endOfToday, false, false}));
    // Holds in both runs because the offsets are whole hours: 23:59:59 in Auckland is 10:59:59
    // UTC.
    QVERIFY(endOfToday.endsWith(":59:59.000Z"));
    // Filter and scope combine here: pinned comes from canopy, the inbox status from the tasks
    // scope, and the tag is passed on.
    QCOMPARE(newNoteContextFor(QuickFilter::canopy, NoteScope::tasks, QString("work")),
             (NewNoteContext{QString("work"), QString("inbox"), std::nullopt, true, false}));
    QCOMPARE(newNoteContextFor(QuickFilter::inbox, NoteScope::all, std::nullopt),
             (NewNoteContext{std::nullopt, QString("inbox"), std::nullopt, false, false}));
    QCOMPARE(newNoteContextFor(QuickFilter::published, NoteScope::all, std::nullopt),
             (NewNoteContext{std::nullopt, std::nullopt, std::nullopt, false, true}));
    QCOMPARE(newNoteContextFor(std::nullopt, NoteScope::tasks, QString("a/b")),
             (NewNoteContext{QString("a/b"), QString("inbox"), std::nullopt, false, false}));
    // Neither untagged nor the notes scope presets a field, so the result equals a default
    // NewNoteContext.
    QCOMPARE(newNoteContextFor(QuickFilter::untagged, NoteScope::notes, std::nullopt), NewNoteContext{});
  }

  // The rows fit a code of field times two, plus one for ascending: 5 is 2 * 2 + 1 and 7 is 3 * 2
  // + 1. Out-of-range fields are clamped, 9 to the last and negative codes to the first, yet odd
  // or even still gives the direction. In C++ -1 % 2 is -1, so testing the remainder for 1 would
  // get that row wrong.
  void sortCodes_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("ascending");
    QTest::newRow("0") << 0 << int(SortField::updated) << false;
    QTest::newRow("5") << 5 << int(SortField::title) << true;
    QTest::newRow("7") << 7 << int(SortField::dueDate) << true;
    QTest::newRow("9 clamped") << 9 << int(SortField::dueDate) << true;
    QTest::newRow("-1") << -1 << int(SortField::updated) << true;
    QTest::newRow("-4") << -4 << int(SortField::updated) << false;
  }
  void sortCodes() {
    QFETCH(int, code);
    QFETCH(int, field);
    QFETCH(bool, ascending);
    const NoteSort sort = NoteSort::decode(code);
    QCOMPARE(sort, (NoteSort{SortField(field), ascending}));
    // Starts from the decoded sort, not from the code, because clamping loses the original: 9
    // decodes to the same sort as 7.
    QCOMPARE(NoteSort::decode(sort.encode()), sort);
  }

  // Choosing the current field again flips its direction. Choosing another starts with that
  // field's own default, descending for created and ascending for the due date.
  void sortSelection() {
    QCOMPARE((NoteSort{SortField::title, true}).select(SortField::title), (NoteSort{SortField::title, false}));
    QCOMPARE((NoteSort{SortField::title, true}).select(SortField::created), (NoteSort{SortField::created, false}));
    QCOMPARE((NoteSort{}).select(SortField::dueDate), (NoteSort{SortField::dueDate, true}));
    QCOMPARE((NoteSort{}).toggled(), (NoteSort{SortField::updated, true}));
    QCOMPARE(NoteSort{}, NoteSort::decode(0));
  }

  // Expected order of ids for a sort, by compareNotesBySort and by sortNotes alike.
  void ordering_data() {
    QTest::addColumn<QList<Note>>("notes");
    QTest::addColumn<NoteSort>("sort");
    QTest::addColumn<QStringList>("order");
    // Pinned notes lead in both directions. A note without an update time ranks as the oldest:
    // last when descending, first when ascending.
    const QList<Note> times = {timed("old", local(2025, 12, 31, 23, 59)), timed("none", std::nullopt),
                               timed("new", local(2026, 1, 1, 0, 0)), timed("pinned-old", local(2020, 1, 1), true)};
    QTest::newRow("updated descending") << times << NoteSort{SortField::updated, false}
                                        << QStringList{"pinned-old", "new", "old", "none"};
    QTest::newRow("updated ascending") << times << NoteSort{SortField::updated, true}
                                       << QStringList{"pinned-old", "none", "old", "new"};

    // Unlike a missing update time, a missing due time puts a note after the dated ones in both
    // directions; pinning still lifts it to the top.
    Note a = task("todo", local(2026, 3, 1)), b = task("todo", local(2026, 2, 1)), c = task("", std::nullopt);
    Note d = task("", std::nullopt);
    a.id = "march", b.id = "feb", c.id = "undated", d.id = "pinned-undated", d.pinned = true;
    for (const bool asc : {true, false})
      QTest::newRow(asc ? "due ascending" : "due descending")
          << QList<Note>{c, a, d, b} << NoteSort{SortField::dueDate, asc}
          << (asc ? QStringList{"pinned-undated", "feb", "march", "undated"}
                  : QStringList{"pinned-undated", "march", "feb", "undated"});

    // By character code apple would come after Cherry, so this order fails if titles are compared
    // with their case.
    Note t1, t2, t3;
    t1.id = "Banana", t1.title = "Banana";
    t2.id = "apple", t2.title = "apple";
    t3.id = "Cherry", t3.title = "Cherry";
    QTest::newRow("title ascending") << QList<Note>{t1, t3, t2} << NoteSort{SortField::title, true}
                                     << QStringList{"apple", "Banana", "Cherry"};
  }
  void ordering() {
    QFETCH(QList<Note>, notes);
    QFETCH(NoteSort, sort);
    QFETCH(QStringList, order);
    QList<Note> byCompare = notes;
    // std::sort needs a strict order, so equal notes must compare as 0 and give false here. It
    // isn't stable either, which is why the rows contain no ties.
    std::sort(byCompare.begin(), byCompare.end(),
              [&](const Note& x, const Note& y) { return compareNotesBySort(x, y, sort) < 0; });
    QList<Note> bySort = notes;
    sortNotes(bySort, sort);
    QStringList ids1, ids2;
    for (const Note& n : byCompare) ids1 << n.id;
    for (const Note& n : bySort) ids2 << n.id;
    QCOMPARE(ids1, order);
    QCOMPARE(ids2, order);
  }

  // A title sort has no date of its own and shows the update time, as does a due date sort while
  // no due time is set. The times are then removed one after the other to reach the later
  // fallbacks.
  void cardDates() {
    Note note = timed("n", local(2026, 1, 2));
    note.createdAtIso = iso(local(2026, 1, 1));
    note.createdAt = parseLocalInstant(note.createdAtIso);
    QCOMPARE(cardDate(note, SortField::updated), note.updatedAt);
    QCOMPARE(cardDate(note, SortField::title), note.updatedAt);
    QCOMPARE(cardDate(note, SortField::created), note.createdAt);
    QCOMPARE(cardDate(note, SortField::dueDate), note.updatedAt);
    note.dueAtIso = iso(local(2026, 5, 5, 17));
    QCOMPARE(cardDate(note, SortField::dueDate), note.dueAt());
    QCOMPARE(cardDate(note, SortField::dueDate)->time(), QTime(17, 0));
    // With the update time gone the creation time steps in; the due time set above is not used for
    // this field.
    note.updatedAt.reset();
    QCOMPARE(cardDate(note, SortField::updated), note.createdAt);
    note.createdAt.reset();
    QCOMPARE(cardDate(note, SortField::created), std::nullopt);
  }

  void reschedule_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<RescheduleTarget>("target");
    QTest::addColumn<QDate>("day");
    QTest::newRow("today late") << local(2026, 1, 31, 23, 59, 59) << RescheduleTarget::today << QDate(2026, 1, 31);
    QTest::newRow("tomorrow over the month") << local(2026, 1, 31, 0, 0, 1) << RescheduleTarget::tomorrow << QDate(2026, 2, 1);
    QTest::newRow("in 3 days over the year") << local(2026, 12, 30, 12) << RescheduleTarget::in3Days << QDate(2027, 1, 2);
    QTest::newRow("in a week") << local(2026, 2, 25, 8) << RescheduleTarget::inWeek << QDate(2026, 3, 4);
    // Surplus days run over into the next month: 31 February is 3 days past the 28th, hence 3
    // March, and in leap year 2028 2 days past the 29th, hence 2 March. QDate::addMonths() would
    // stop at the end of February instead.
    QTest::newRow("in a month, Jan 31") << local(2026, 1, 31, 9) << RescheduleTarget::inMonth << QDate(2026, 3, 3);
    QTest::newRow("in a month, Jan 31 leap") << local(2028, 1, 31, 9) << RescheduleTarget::inMonth << QDate(2028, 3, 2);
    QTest::newRow("in a month, December") << local(2026, 12, 15, 9) << RescheduleTarget::inMonth << QDate(2027, 1, 15);
    QTest::newRow("in a month, Dec 31") << local(2026, 12, 31, 9) << RescheduleTarget::inMonth << QDate(2027, 1, 31);
  }
  void reschedule() {
    QFETCH(QDateTime, now);
    QFETCH(RescheduleTarget, target);
    QFETCH(QDate, day);
    const QString due = rescheduleDueIso(target, now);
    // The due time is the last second of the target day in local time, whatever the time of day in
    // now.
    QCOMPARE(due, iso(QDateTime(day, QTime(23, 59, 59), Qt::LocalTime)));
    QVERIFY(due.endsWith(".000Z"));
    // Without a time argument the clock is read, and both forms must agree. The lambda captures
    // now by value because it stays installed until cleanup(), after this function has returned.
    setClockForTesting([now] { return now; });
    QCOMPARE(rescheduleDueIso(target), due);
  }
};

// Runs the suite under UTC and under a zone far from it, where local midnight is the
// previous day in UTC.
int main(int argc, char** argv) {
  // One application object serves both runs, as Qt allows a single instance at a time.
  QCoreApplication app(argc, argv);
  int failures = 0;
  for (const auto& [zone, offset] : {std::pair{"UTC", 0}, std::pair{"Pacific/Auckland", 13 * 3600}}) {
    // The order matters: tzset() reads TZ, and the test builds its dates only after that. Without
    // the call the second run could keep the zone of the first.
    qputenv("TZ", zone);
    tzset();
    qInfo("time zone %s", zone);
    TestViewRules test(offset);
    // qExec() returns the number of failed tests, so the sum makes the process fail if either zone
    // does.
    failures += QTest::qExec(&test, argc, argv);
  }
  return failures;
}

#include "tst_view_rules.moc"
