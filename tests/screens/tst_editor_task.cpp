// test-options: WEBENGINE SERIAL TIMEOUT 600 LIBS corvel_app_harness Qt6::WebEngineWidgets
// The task strip and the task menu of the open note as the application assembles them:
// what each choice writes to the store, the reminders it schedules, and the pickers.
#include <QCalendarWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/task_strip.h"
#include "app/services/reminders.h"
#include "app/state/editor_core.h"
#include "app/state/workspace_controller.h"
#include "app/util/time_utils.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/task_status_pill.h"
#include "platform/stand_ins.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/fixed_zone.h"
#include "support/recording_notifications.h"
#include "support/sqlite_fixture.h"
#include "support/test_wait.h"

namespace {
using Text = std::optional<QString>;

QDate today() { return QDate::currentDate(); }
QString localIso(const QDate& day, const QTime& time = QTime(0, 0)) {
  return isoFromInstant(QDateTime(day, time, Qt::LocalTime));
}
Text orNone(const QString& text) { return text.isEmpty() ? Text() : Text(text); }
}  // namespace

class TestEditorTask : public QObject {
  Q_OBJECT

  // Declared before the app: the reminders keep using it until the process ends.
  RecordingNotifications notifications;
  std::unique_ptr<AppHarness> app;
  int serial = 0;

  EditorPane* pane() const { return app->editor(); }
  ModalLayer* topLayer() const { return ModalLayer::topmost(app->window()); }
  bool settled() const {
    return TestWait::until([&] { return topLayer() && topLayer()->isSettled(); }, 5000);
  }
  ActionsCard* menu() const { return settled() ? qobject_cast<ActionsCard*>(topLayer()->content()) : nullptr; }
  // The menu's rows, a checked one marked with " ✓".
  QStringList menuLabels() const {
    QStringList out;
    if (ActionsCard* card = menu())
      for (PopupRow* row : card->rows())
        out << row->action().label + (row->action().trailing == AppIcon::check ? QStringLiteral(" ✓") : QString());
    return out;
  }
  bool choose(const QString& label) const {
    if (ActionsCard* card = menu())
      for (PopupRow* row : card->rows())
        if (row->action().label == label) {
          QTest::mouseClick(row, Qt::LeftButton);
          return true;
        }
    return false;
  }
  template <typename W>
  W* picker() const {
    if (!TestWait::until([&] { return settled() && topLayer()->content()->findChild<W*>(); }, 5000)) return nullptr;
    return topLayer()->content()->findChild<W*>();
  }
  bool press(const QString& text) const {
    for (QPushButton* b : topLayer()->content()->findChildren<QPushButton*>())
      if (b->text() == text) {
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
      }
    return false;
  }
  bool closed() const {
    return TestWait::until([&] { return !topLayer(); }, 5000);
  }

  // A stored note with these task fields, open in the editor.
  Note open(const Text& status, const Text& due = {}, const Text& reminder = {}, qint64 priority = 0) {
    const Note note = app->store()->upsertNoteLocal(QStringLiteral("# Task %1\n\nbody").arg(++serial), {});
    if (status) app->store()->setNoteTaskLocal(note.id, status, due, reminder, priority);
    Reminders::instance().reconcile(app->store());
    if (!app->openNote(note.id) || !app->waitEditorLoaded()) qWarning("the note did not open");
    return *app->store()->getNote(note.id);
  }
  Note stored(const QString& id) const { return *app->store()->getNote(id); }
  // The times of the notifications scheduled for the note.
  QList<QDateTime> scheduledFor(const QString& id) const {
    QList<QDateTime> out;
    for (const auto& r : notifications.scheduled)
      if (r.payload == id) out << r.at;
    return out;
  }

 private slots:
  void initTestCase() {
    // East of UTC: a local midnight is the previous day in UTC.
    useFixedLocalZone();
    StandIns::setNotifications(&notifications);
    app = std::make_unique<AppHarness>();
    QVERIFY(app->startToEditor());
  }
  void cleanupTestCase() { app.reset(); }
  void cleanup() {
    if (topLayer()) topLayer()->finish(std::nullopt);
    QVERIFY(closed());
  }

  // The status rows and the clearing rows, on a task with a due date, a reminder and a
  // priority: the store row, the pane and the reminder schedule follow.
  void rowsWriteTheTask_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("keepsDue");
    QTest::addColumn<bool>("keepsReminder");
    QTest::addColumn<qint64>("priority");
    QTest::addColumn<QString>("scheduled");  // reminder, due or none
    QTest::newRow("Inbox clears both dates") << "todo" << "Inbox" << "inbox" << false << false << qint64(2) << "none";
    QTest::newRow("To-do keeps them") << "waiting" << "To-do" << "todo" << true << true << qint64(2) << "reminder";
    QTest::newRow("Done plans no reminder") << "doing" << "Done" << "done" << true << true << qint64(2) << "none";
    QTest::newRow("Clear due date") << "todo" << "Clear due date" << "todo" << false << true << qint64(2)
                                    << "reminder";
    QTest::newRow("Clear reminder falls back on the due date")
        << "todo" << "Clear reminder" << "todo" << true << false << qint64(2) << "due";
    QTest::newRow("Not a task clears all") << "doing" << "Not a task" << "" << false << false << qint64(0) << "none";
  }
  void rowsWriteTheTask() {
    QFETCH(QString, from);
    QFETCH(QString, row);
    QFETCH(QString, status);
    QFETCH(bool, keepsDue);
    QFETCH(bool, keepsReminder);
    QFETCH(qint64, priority);
    QFETCH(QString, scheduled);
    const QString due = localIso(today().addDays(12));
    const QString reminder = localIso(today().addDays(10), QTime(8, 0));
    const Note note = open(from, due, reminder, 2);
    QTRY_COMPARE(scheduledFor(note.id), QList<QDateTime>{*parseInstant(reminder)});

    pane()->showTaskMenu(pane()->taskStrip());
    QVERIFY(choose(row));
    const Text wantDue = keepsDue ? Text(due) : Text();
    const Text wantReminder = keepsReminder ? Text(reminder) : Text();
    QTRY_COMPARE(stored(note.id).status, orNone(status));
    const Note after = stored(note.id);
    QCOMPARE(after.dueAtIso, wantDue);
    QCOMPARE(after.reminderAtIso, wantReminder);
    QCOMPARE(after.priority, priority);
    QCOMPARE(app->core()->status(), orNone(status));
    QCOMPARE(app->core()->dueAtIso(), wantDue);
    QCOMPARE(app->core()->reminderAtIso(), wantReminder);
    QCOMPARE(app->core()->priority(), priority);
    QList<QDateTime> plan;
    if (scheduled == "reminder") plan << *parseInstant(reminder);
    if (scheduled == "due") plan << *parseInstant(due);
    QTRY_COMPARE(scheduledFor(note.id), plan);
    QCOMPARE(pane()->taskStrip()->isVisible(), !status.isEmpty());
  }

  // A due date picked in the day picker: stored as local midnight in UTC, and the note
  // leaves the inbox (or becomes a task), while other statuses stay.
  void dueDateRowStoresTheDay_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("status");
    QTest::newRow("a plain note becomes a task") << "" << "todo";
    QTest::newRow("the inbox becomes To-do") << "inbox" << "todo";
    QTest::newRow("waiting stays waiting") << "waiting" << "waiting";
  }
  void dueDateRowStoresTheDay() {
    QFETCH(QString, from);
    QFETCH(QString, status);
    const Note note = open(orNone(from));
    pane()->showTaskMenu(nullptr);
    QVERIFY(menuLabels().contains("Set due date…"));
    QVERIFY(!menuLabels().contains("Clear due date"));
    QVERIFY(choose("Set due date…"));
    auto* calendar = picker<QCalendarWidget>();
    QVERIFY(calendar);
    QCOMPARE(calendar->selectedDate(), today());
    const QDate day = today().addDays(3);
    calendar->setSelectedDate(day);
    QVERIFY(press("OK"));
    QTRY_COMPARE(stored(note.id).status, Text(status));
    // +05:30: the local midnight is 18:30 UTC on the day before.
    QCOMPARE(stored(note.id).dueAtIso, Text(day.addDays(-1).toString(Qt::ISODate) + "T18:30:00.000Z"));
    QCOMPARE(app->core()->dueAtIso(), stored(note.id).dueAtIso);
    QTRY_COMPARE(scheduledFor(note.id), QList<QDateTime>{QDateTime(day, QTime(0, 0), Qt::LocalTime).toUTC()});
    QTRY_VERIFY(pane()->taskStrip()->isVisible());
    QCOMPARE(pane()->taskStrip()->pill()->status(), status);
    QCOMPARE(pane()->taskStrip()->pill()->due()->date(), day);
  }

  // A reminder: the day, then the time, which starts at 09:00 whatever the old reminder's
  // time; a dismissed time picker writes nothing.
  void reminderRowStoresDayAndTime_data() {
    QTest::addColumn<bool>("pickTime");
    QTest::newRow("picked") << true;
    QTest::newRow("time picker dismissed") << false;
  }
  void reminderRowStoresDayAndTime() {
    QFETCH(bool, pickTime);
    const QDate old = today().addDays(5);
    const QString reminder = localIso(old, QTime(18, 30));
    const Note note = open(QStringLiteral("doing"), {}, reminder);
    pane()->showTaskMenu(pane()->taskStrip());
    QVERIFY(menuLabels().contains("Clear reminder"));
    QVERIFY(choose("Change reminder…"));
    auto* calendar = picker<QCalendarWidget>();
    QVERIFY(calendar);
    QCOMPARE(calendar->selectedDate(), old);
    calendar->setSelectedDate(old.addDays(1));
    QVERIFY(press("OK"));
    auto* time = picker<QTimeEdit>();
    QVERIFY(time);
    QCOMPARE(time->time(), QTime(9, 0));
    if (!pickTime) {
      QVERIFY(press("Cancel"));
      QVERIFY(closed());
      QCOMPARE(stored(note.id).reminderAtIso, Text(reminder));
      return;
    }
    time->setTime(QTime(10, 15));
    QVERIFY(press("OK"));
    const QString want = localIso(old.addDays(1), QTime(10, 15));
    QTRY_COMPARE(stored(note.id).reminderAtIso, Text(want));
    QCOMPARE(stored(note.id).status, Text("doing"));
    QTRY_COMPARE(scheduledFor(note.id), QList<QDateTime>{*parseInstant(want)});
  }

  // The day picker opens on the stored day's local date; on today when it cannot be read,
  // and on the nearest day of its range when the stored day lies outside. Cancelled, it
  // writes nothing.
  void dayPickerOpensOnTheStoredDay_data() {
    QTest::addColumn<QString>("due");
    QTest::addColumn<QDate>("initial");
    QTest::newRow("in range") << localIso(today().addDays(20), QTime(23, 50)) << today().addDays(20);
    QTest::newRow("unreadable") << "next tuesday" << today();
    QTest::newRow("long ago") << "2001-05-06T10:00:00.000Z" << QDate(today().year() - 1, 1, 1);
    QTest::newRow("far ahead") << "2099-05-06T10:00:00.000Z" << QDate(today().year() + 5, 1, 1);
  }
  void dayPickerOpensOnTheStoredDay() {
    QFETCH(QString, due);
    QFETCH(QDate, initial);
    const Note note = open(QStringLiteral("todo"), due);
    pane()->showTaskMenu(pane()->taskStrip());
    QVERIFY(choose("Change due date…"));
    auto* calendar = picker<QCalendarWidget>();
    QVERIFY(calendar);
    QCOMPARE(calendar->selectedDate(), initial);
    QCOMPARE(calendar->minimumDate(), QDate(today().year() - 1, 1, 1));
    QCOMPARE(calendar->maximumDate(), QDate(today().year() + 5, 1, 1));
    QVERIFY(press("Cancel"));
    QVERIFY(closed());
    QCOMPARE(stored(note.id).dueAtIso, Text(due));
    QCOMPARE(stored(note.id).status, Text("todo"));
  }

  // The strip shows while the note is a task, with its status and due day, and a click
  // on it opens the menu: the statuses with the current one checked, then the date rows
  // that apply.
  void stripShowsForTasksAndOpensTheMenu() {
    open(std::nullopt);
    QVERIFY(!pane()->taskStrip()->isVisible());

    const QDate due = today().addDays(1);
    open(QStringLiteral("doing"), localIso(due));
    TaskStrip* strip = pane()->taskStrip();
    QTRY_VERIFY(strip->isVisible());
    QCOMPARE(strip->pill()->status(), QString("doing"));
    QCOMPARE(strip->pill()->due()->date(), due);
    QCOMPARE(strip->pill()->dueText(), Text("Tomorrow"));
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->chipRect().center());
    QCOMPARE(menuLabels(), (QStringList{"Inbox", "To-do", "Doing ✓", "Waiting", "Done", "Cancelled",
                                        "Change due date…", "Clear due date", "Set reminder…", "Not a task"}));
    QVERIFY(menu()->rows().last()->action().destructive);
    // Dismissed, the menu changes nothing.
    QTest::keyClick(menu(), Qt::Key_Escape);
    QVERIFY(closed());
    QCOMPARE(app->core()->status(), Text("doing"));
  }

  // A write the store refuses leaves the task as it was, on screen too, and says so.
  void aRefusedWriteKeepsTheTask() {
    const QString due = localIso(today().addDays(4));
    const Note note = open(QStringLiteral("todo"), due);
    SqliteFixture db(app->store()->filePath());
    db.exec("CREATE TRIGGER refuse_task BEFORE UPDATE OF status ON notes BEGIN SELECT RAISE(ABORT, 'refused'); END");
    pane()->showTaskMenu(pane()->taskStrip());
    QVERIFY(choose("Done"));
    QTRY_COMPARE(pane()->messageText(), QString("Could not save the task."));
    db.exec("DROP TRIGGER refuse_task");
    QCOMPARE(stored(note.id).status, Text("todo"));
    QCOMPARE(app->core()->status(), Text("todo"));
    QCOMPARE(app->core()->dueAtIso(), Text(due));
    QCOMPARE(pane()->taskStrip()->pill()->status(), QString("todo"));
  }

  // After a choice in the menu the keyboard is the note's again: what is typed next lands
  // in it, however quickly the menu's focus came and went.
  void typingAfterTheMenuLandsInTheNote() {
    open(QStringLiteral("todo"));
    const QStringList rows{"Doing", "Waiting", "To-do", "Doing", "Waiting", "To-do"};
    for (int i = 0; i < rows.size(); ++i) {
      pane()->showTaskMenu(pane()->taskStrip());
      QVERIFY(choose(rows[i]));
      QVERIFY(closed());
      QTRY_COMPARE(app->core()->status(), Text(rows[i] == "To-do" ? "todo" : rows[i].toLower()));
      const QString word = QStringLiteral("w%1x").arg(i);
      app->type(word);
      QTRY_VERIFY2(app->core()->markdown().contains(word), qPrintable(word));
      QTRY_VERIFY(app->workspace().editorFocused());
    }
  }

  // "Make a task" on a note being composed stores it first; a blank one stays unsaved.
  void aComposedNoteIsSavedFirst() {
    QVERIFY(app->composeNew());
    bool blankDone = false;
    app->core()->setTask(QStringLiteral("todo"), std::nullopt, std::nullopt, std::nullopt, [&] { blankDone = true; });
    QTRY_VERIFY(blankDone);
    QVERIFY(!app->core()->noteId());
    QVERIFY(!app->core()->status());

    QVERIFY(app->composeNew());
    app->type(QStringLiteral("Groceries for the week"));
    QTRY_COMPARE(app->core()->markdown().contains("Groceries"), true);
    bool done = false;
    app->core()->setTask(QStringLiteral("todo"), std::nullopt, std::nullopt, std::nullopt, [&] { done = true; });
    QTRY_VERIFY(done);
    const std::optional<Note> note = app->noteContaining(QStringLiteral("Groceries for the week"));
    QVERIFY(note);
    QCOMPARE(note->status, Text("todo"));
    QCOMPARE(app->core()->noteId(), Text(note->id));
    QTRY_VERIFY(pane()->taskStrip()->isVisible());
  }
};

CORVEL_APP_TEST_MAIN(TestEditorTask)
#include "tst_editor_task.moc"
