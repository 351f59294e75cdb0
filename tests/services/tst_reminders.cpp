/*
 * Checks how notes become device notifications: planReminders turns a list of notes and an instant
 * into an ordered plan, and Reminders::reconcile hands such a plan to a notification service. The
 * planning tests work on notes built in memory; the reconcile tests fill a real store and compare
 * what a recording service was told, call by call. Both run at a fixed noon UTC in a fixed local
 * zone, set once before the first test, so expected instants are plain offsets from kNow. Tests
 * with a store share one database name, so the file is deleted after each of them.
 */
#include <QtTest>

#include "app/data/local_store.h"
#include "app/data/local_store_rows.h"
#include "app/services/reminders.h"
#include "app/util/time_utils.h"
#include "support/fixed_zone.h"
#include "support/library_dir.h"
#include "support/recording_notifications.h"
#include "support/sqlite_fixture.h"
#include "support/test_wait.h"

namespace {
// The clock set in initTestCase returns this same value, so a plan made here with kNow and one
// made inside reconcile, which is given no instant, agree on what is past.
const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// The due time comes before the reminder, so a task with a reminder alone passes std::nullopt
// first, as the "mid" row does.
Note task(const QString& id, const QString& status, std::optional<QString> due, std::optional<QString> reminder = {},
          const QString& title = "Title") {
  Note n;
  n.id = id;
  n.title = title;
  n.status = status;
  n.dueAtIso = due;
  n.reminderAtIso = reminder;
  return n;
}
// inHours(3) is 15:00 UTC and inHours(-1) is 11:00 UTC, already past.
QString inHours(int hours) { return isoFromInstant(kNow.addSecs(3600 * hours)); }
bool finishes(const QFuture<void>& f) { return TestWait::until([&] { return f.isFinished(); }); }
}  // namespace

class TestReminders : public QObject {
  Q_OBJECT

  TemporaryLibraryDir libraryDir;

  // Each tuple is body, status and reminder. The due time stays unset, so the planned instant of
  // these tasks can only come from the reminder.
  std::shared_ptr<LocalStore> storeWithTasks(const QList<std::tuple<QString, QString, QString>>& tasks) {
    auto store = LocalStore::open("corvel.db");
    for (const auto& [body, status, reminder] : tasks) {
      const Note n = store->upsertNoteLocal(body, {});
      store->setNoteTaskLocal(n.id, status, std::nullopt, reminder);
    }
    return store;
  }

 private slots:
  void initTestCase() {
    useFixedLocalZone();
    setClockForTesting([] { return kNow; });
  }
  void cleanupTestCase() { setClockForTesting({}); }
  // Runs after each test and each data row, when the test's own store pointer is already gone.
  // Without it the next test would open a store that still holds the earlier tasks.
  void cleanup() { LocalStore::deleteDatabaseFile("corvel.db"); }

  // The ids are compared in order, so each row checks both which notes are planned and how they
  // are sorted.
  void planning_data() {
    QTest::addColumn<QList<Note>>("notes");
    QTest::addColumn<QStringList>("plannedIds");
    QTest::newRow("reminder before due") << QList<Note>{task("a", "todo", inHours(5), inHours(2))} << QStringList{"a"};
    // A reminder that is set is the only instant considered: at 11:00 it is past, and the due time
    // at 17:00 does not stand in for it.
    QTest::newRow("past reminder hides future due")
        << QList<Note>{task("a", "todo", inHours(5), inHours(-1))} << QStringList{};
    QTest::newRow("due alone") << QList<Note>{task("a", "waiting", inHours(1))} << QStringList{"a"};
    // An empty status and an absent one are different values, yet neither makes a task to
    // announce.
    QTest::newRow("closed tasks and plain notes")
        << QList<Note>{task("d", "done", inHours(1)), task("c", "cancelled", inHours(1)), task("e", "", inHours(1)),
                       [] { Note n = task("n", "", inHours(1)); n.status.reset(); return n; }()}
        << QStringList{};
    QTest::newRow("unknown status counts") << QList<Note>{task("u", "someday", inHours(1))} << QStringList{"u"};
    QTest::newRow("no times") << QList<Note>{task("a", "todo", std::nullopt)} << QStringList{};
    // The instant must be strictly later than now.
    QTest::newRow("exactly now") << QList<Note>{task("a", "todo", isoFromInstant(kNow))} << QStringList{};
    QTest::newRow("unparsable skips only that note")
        << QList<Note>{task("bad", "todo", QString("next tuesday")), task("ok", "todo", inHours(3))}
        << QStringList{"ok"};
    // Each task brings its instant from whichever field it has: soon is due at 13:00, mid has a
    // reminder at 16:00, late is due at 21:00.
    QTest::newRow("earliest first")
        << QList<Note>{task("late", "todo", inHours(9)), task("soon", "doing", inHours(1)),
                       task("mid", "inbox", std::nullopt, inHours(4))}
        << QStringList{"soon", "mid", "late"};
    // Local +05:30: 18:00 local is 12:30 UTC, after now; 17:00 local is 11:30 UTC, before.
    QTest::newRow("text without zone is local")
        << QList<Note>{task("after", "todo", QString("2025-06-01T18:00:00")),
                       task("before", "todo", QString("2025-06-01T17:00:00"))}
        << QStringList{"after"};
  }
  void planning() {
    QFETCH(QList<Note>, notes);
    QFETCH(QStringList, plannedIds);
    QStringList ids;
    for (const PlannedReminder& r : planReminders(notes, kNow)) ids << r.noteId;
    QCOMPARE(ids, plannedIds);
  }

  void planKeepsThe48Soonest() {
    QList<Note> notes;
    // Added from n50 down to n1, so that cutting the list before sorting it would keep n50 to n3
    // and fail the checks on both ends.
    for (int i = 50; i >= 1; --i) notes << task(QString("n%1").arg(i), "todo", inHours(i));
    const auto plan = planReminders(notes, kNow);
    QCOMPARE(plan.size(), 48);
    QCOMPARE(plan.first().noteId, QString("n1"));
    QCOMPARE(plan.last().noteId, QString("n48"));
    QCOMPARE(plan.first().at, kNow.addSecs(3600));
    // QDateTime compares instants whatever their zone, so the line above would also pass for a
    // local time; the UTC form needs a check of its own.
    QCOMPARE(plan.first().at.timeSpec(), Qt::UTC);
  }

  void emptyTitleIsAnnounced() {
    const auto plan = planReminders({task("a", "todo", inHours(1), {}, "")}, kNow);
    QCOMPARE(plan.first().title, QString("Task reminder"));
  }

  void reconcileSchedulesTheExactNotifications() {
    RecordingNotifications service;
    Reminders reminders(&service);
    auto store = storeWithTasks({{"# Call Ana", "todo", inHours(3)},
                                 {"# Pay rent", "doing", inHours(1)},
                                 {"# Done already", "done", inHours(2)}});
    QVERIFY(reminders.init().isFinished());
    QVERIFY(reminders.isInitialized());
    QVERIFY(finishes(reminders.reconcile(store)));
    // The clearing has to come before the first schedule, or it would take the new notifications
    // away too. The done task gets no number, so the ids 0 and 1 follow the plan without a gap.
    QCOMPARE(service.calls, QStringList({"initialize", "launchPayload", "requestPermission", "cancelAll",
                                         "schedule 0", "schedule 1"}));
    const QList<Note> notes = store->listNotes();
    auto idOf = [&](const QString& title) {
      for (const Note& n : notes)
        if (n.title == title) return n.id;
      return QString();
    };
    // Stored as 15:00 then 13:00, scheduled the other way round: the id is the place in the plan,
    // not in the store.
    QCOMPARE(service.scheduled,
             (QList<LocalNotifications::Request>{{0, "Task reminder", "Pay rent", kNow.addSecs(3600), idOf("Pay rent")},
                                                 {1, "Task reminder", "Call Ana", kNow.addSecs(3 * 3600), idOf("Call Ana")}}));

    // Permission is asked once per process; a plan without reminders still clears.
    service.calls.clear();
    // The third task was done from the start, so this leaves the plan empty.
    store->setNoteTaskLocal(idOf("Pay rent"), QString("done"));
    store->setNoteTaskLocal(idOf("Call Ana"), QString("done"));
    QVERIFY(finishes(reminders.reconcile(store)));
    QCOMPARE(service.calls, QStringList({"cancelAll"}));
    // Clearing the call log left this list alone, so it is empty because of the second reconcile.
    QVERIFY(service.scheduled.isEmpty());
  }

  // The reconcile reads the tasks alone; what it schedules is the plan of every live note.
  void reconcilePlansFromTheTasksAlone() {
    auto store = LocalStore::open("corvel.db");
    auto add = [&](const QString& body, std::optional<QString> status, std::optional<QString> due,
                   std::optional<QString> reminder) {
      const QString id = store->upsertNoteLocal(body, {}).id;
      // Without a status the note stays plain and the two times are ignored; an empty status is
      // still written.
      if (status) store->setNoteTaskLocal(id, status, due, reminder);
      return id;
    };
    add("# Plain note\n" + QString(4000, u'x'), std::nullopt, std::nullopt, std::nullopt);
    add("# Soon", "todo", inHours(9), inHours(1));
    add("# Due only", "doing", inHours(2), std::nullopt);
    add("# Past reminder, future due", "todo", inHours(5), inHours(-1));
    add("# Past due", "todo", inHours(-2), std::nullopt);
    add("# Done", "done", inHours(3), inHours(3));
    add("# Cancelled", "cancelled", inHours(3), std::nullopt);
    add("# No status", "", inHours(3), std::nullopt);
    add("# Unknown status", "someday", std::nullopt, inHours(4));
    add("# Unparsable", "todo", QString("next tuesday"), std::nullopt);
    add("", "todo", inHours(6), std::nullopt);  // announced by the default title
    add("# Task without times", "todo", std::nullopt, std::nullopt);
    // Open and due at 15:00, so only the deletion keeps it out of the plan.
    store->deleteNoteLocal(add("# Deleted", "todo", inHours(3), std::nullopt));
    // Equal instants keep the list's order: pinned first, then the newest.
    add("# Same time, older", "todo", inHours(7), std::nullopt);
    const QString pinned = add("# Same time, pinned", "todo", inHours(7), std::nullopt);
    add("# Same time, newest", "todo", inHours(7), std::nullopt);
    store->setNotePinnedLocal(pinned, true);

    QList<LocalNotifications::Request> expected;
    // The expectation comes from the full note list, so the comparison below holds the narrower
    // read of reconcile to the same result.
    const QList<PlannedReminder> plan = planReminders(store->listNotes(), kNow);
    for (int i = 0; i < plan.size(); ++i)
      expected << LocalNotifications::Request{i, "Task reminder", plan[i].title, plan[i].at, plan[i].noteId};
    // Soon at 13:00, due only at 14:00, unknown status at 16:00, the empty body at 18:00 and three
    // at 19:00. The count keeps two equally empty lists from passing.
    QCOMPARE(plan.size(), 7);

    RecordingNotifications service;
    Reminders reminders(&service);
    reminders.init();
    QVERIFY(finishes(reminders.reconcile(store)));
    QCOMPARE(service.scheduled, expected);

    // What it reads comes from the tasks' own index, not from the notes' rows (and bodies).
    SqliteFixture file(store->filePath());
    // The first row of SQLite's query plan, or an empty string if there is none, which fails the
    // check. A covering index answers the query by itself, so reading one more column that the
    // index lacks would fail here.
    const QString used = file.rows(QByteArray("EXPLAIN QUERY PLAN ") + local_store_rows::kReminderTasksRead)
                              .value(0)
                              .join(u' ');
    QVERIFY2(used.contains("USING COVERING INDEX idx_notes_reminders"), qPrintable(used));
  }

  void nothingBeforeInitOrAfterFailedInit() {
    auto store = storeWithTasks({{"# A", "todo", inHours(1)}});
    RecordingNotifications service;
    Reminders reminders(&service);
    reminders.reconcile(store);
    QVERIFY(service.calls.isEmpty());

    service.failInitialize = true;
    QVERIFY(reminders.init().isFinished());
    QVERIFY(!reminders.isInitialized());
    reminders.reconcile(store);
    // A failed start stops before the launch payload is read, and the reconcile after it adds no
    // call. The future of init finishes all the same, so isInitialized is what tells the two
    // outcomes apart.
    QCOMPARE(service.calls, QStringList({"initialize"}));
  }

  void schedulingFailureIsLogged() {
    auto store = storeWithTasks({{"# A", "todo", inHours(1)}, {"# B", "todo", inHours(2)}});
    RecordingNotifications service;
    service.failScheduleFromId = 1;
    Reminders reminders(&service);
    reminders.init();
    // Has to stand before the reconcile. QtTest fails the test if the announced message never
    // comes, so this line is the check that the failure is logged.
    QTest::ignoreMessage(QtDebugMsg, "reminders: reconcile failed: scheduling refused");
    QVERIFY(finishes(reminders.reconcile(store)));
    // Id 0 was accepted before id 1 was refused, and it stays scheduled.
    QCOMPARE(service.scheduled.size(), 1);
  }

  void tapsOpenTheirNote() {
    RecordingNotifications service;
    Reminders reminders(&service);
    QStringList opened;
    reminders.onOpenNote = [&](const QString& id) { opened << id; };
    reminders.init();
    // An empty payload names no note and must not reach the handler.
    service.tap("");
    service.tap("01NOTE");
    QCOMPARE(opened, QStringList({"01NOTE"}));
  }

  void launchingTapOpensOnceStartUpHasTheHandler() {
    RecordingNotifications service;
    service.launch = QString("01LAUNCH");
    Reminders reminders(&service);
    QStringList opened;
    reminders.init();
    reminders.onOpenNote = [&](const QString& id) { opened << id; };  // set after init's step
    // No turn of the event loop has passed yet, so setting the handler does not deliver the launch
    // id by itself.
    QVERIFY(opened.isEmpty());
    QTRY_COMPARE(opened, QStringList({"01LAUNCH"}));
    // Leaves time for a second delivery, which the count below would show.
    TestWait::run(20);
    QCOMPARE(opened.size(), 1);
  }

  // Three requests make two runs: the first starts at once, and the other two share one run after
  // it. Each held schedule needs its own release, so two runs of two tasks take four.
  void reconcilesRunOneAtATime() {
    auto store = storeWithTasks({{"# A", "todo", inHours(1)}, {"# B", "todo", inHours(2)}});
    RecordingNotifications service;
    service.holdSchedules = true;
    Reminders reminders(&service);
    reminders.init();
    auto first = reminders.reconcile(store);
    auto second = reminders.reconcile(store);
    auto third = reminders.reconcile(store);
    QTRY_COMPARE(service.calls.count("schedule 0"), 1);
    QCOMPARE(service.calls.count("cancelAll"), 1);
    service.release();  // first run: schedule 0 done
    // The first run has only moved on to its second schedule, so the waiting run must not have
    // cleared anything yet.
    QCOMPARE(service.calls.count("cancelAll"), 1);
    service.release();  // first run finished; the waiting one starts once
    QVERIFY(first.isFinished());
    QVERIFY(!second.isFinished());
    QTRY_COMPARE(service.calls.count("schedule 0"), 2);
    QCOMPARE(service.calls.count("cancelAll"), 2);
    service.release();
    service.release();
    QVERIFY(finishes(second) && finishes(third));
    QCOMPARE(service.calls.count("cancelAll"), 2);
    QCOMPARE(service.calls.count("schedule 0"), 2);
    // Two and not four, as the second run cleared what the first had scheduled.
    QCOMPARE(service.scheduled.size(), 2);
  }
};

QTEST_GUILESS_MAIN(TestReminders)
#include "tst_reminders.moc"
