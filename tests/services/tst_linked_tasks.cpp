/*
 * Checks how note links in a body become task states for a page, and how notes are created and
 * toggled from such links. Ids are picked out of the text, looked up in a local store and sent to
 * the page as one setLinkedTasks script, which RecordingPage keeps instead of running. The
 * creation and toggle tests call the service and then read the note back from the store. Each test
 * gets a store of its own from init, so ids and states do not carry over.
 */
#include <QtTest>

#include "app/data/local_store.h"
#include "app/services/linked_tasks.h"
#include "support/store_fixture.h"

namespace {

// Answers at once with an empty value, so a caller's callback has run by the time pushLinkedTasks
// returns and no test has to wait. The callback may be empty.
class RecordingPage : public ScriptPage {
 public:
  QStringList scripts;
  void runScript(const QString& script, Result done) override {
    scripts.append(script);
    if (done) done(QVariant());
  }
};

QString link(const QString& id) { return QStringLiteral("corvel://note/") + id; }

}  // namespace

class TestLinkedTasks : public QObject {
  Q_OBJECT

  std::unique_ptr<StoreFixture> _fixture;
  // Borrowed from _fixture, which owns the store; cleanup clears it before the fixture goes.
  LocalStore* _store = nullptr;

  // Takes two steps because a freshly upserted note has no status and is not a task until one is
  // set.
  QString task(const QString& status) {
    const QString id = _store->upsertNoteLocal("# " + status, {}).id;
    _store->setNoteTaskLocal(id, status);
    return id;
  }

 private slots:
  void init() {
    _fixture = std::make_unique<StoreFixture>();
    _store = _fixture->store.get();
  }
  void cleanup() {
    _store = nullptr;
    _fixture.reset();
  }

  // Ids come in order of first appearance and once each. The link prefix must be in lower case,
  // and the id is the run of letters and digits after it, so "abc123-tail" gives "abc123" and a
  // link with nothing behind it gives no id.
  void linkIds() {
    const QString body = "see corvel://note/ABC and [x](corvel://note/ABC) corvel://note/ABC\n"
                         "CORVEL://NOTE/UPPER Corvel://note/Mixed corvel://note/abc123-tail corvel://note/ corvel://note/Z9";
    QCOMPARE(noteLinkIdsInBody(body), (QStringList{"ABC", "abc123", "Z9"}));
    QCOMPARE(noteLinkIdsInBody(""), QStringList());
  }

  void pushedStates() {
    const QString done = task("done"), cancelled = task("cancelled"), todo = task("todo");
    const QString plain = _store->upsertNoteLocal("# plain", {}).id;
    const QString gone = task("waiting");
    _store->deleteNoteLocal(gone);  // soft-deleted: still known to getNote
    const QString body = link(todo) + " " + link(done) + " " + link(todo) + " " + link(plain) + " " + link(cancelled) +
                         " " + link("MISSING") + " " + link(gone) + " CORVEL://NOTE/" + done;
    RecordingPage page;
    bool answered = false;
    pushLinkedTasks(&page, *_store, body, [&](const QVariant&) { answered = true; });
    QVERIFY(answered);
    QCOMPARE(page.scripts.size(), 1);
    const QString json = QString(R"([{"id":"%1","done":false},{"id":"%2","done":true},{"id":"%3","done":false},)"
                                 R"({"id":"%4","done":false}])")
                             .arg(todo, done, cancelled, gone);
    // The JSON travels inside a quoted script argument, so its quotes are escaped. The copy is
    // needed because replace changes the string in place.
    QCOMPARE(page.scripts.first(), "setLinkedTasks(\"" + QString(json).replace("\"", "\\\"") + "\")");
  }

  // A body without links still sends "[]", which tells the page that no linked tasks remain. A
  // null page is accepted and ignored.
  void emptyListIsSentAndNoPageIsFine() {
    RecordingPage page;
    pushLinkedTasks(&page, *_store, "no links here");
    QCOMPARE(page.scripts, QStringList{R"(setLinkedTasks("[]"))"});
    pushLinkedTasks(nullptr, *_store, link("X"));
  }

  void createNotes() {
    const QVariantMap linked = createLinkedNote(*_store, "   ", {"work"});
    QCOMPARE(linked.value("title").toString(), QString("Untitled"));
    const auto note = _store->getNote(linked.value("id").toString());
    QVERIFY(note);
    QCOMPARE(note->body, QString("# Untitled"));
    QCOMPARE(note->title, QString("Untitled"));
    QCOMPARE(note->tags, QStringList{"work"});
    QVERIFY(!note->status);

    const QVariantMap sub = createSubtaskNote(*_store, "  Buy seeds ", {});
    QCOMPARE(sub.keys(), (QStringList{"id", "title"}));
    QCOMPARE(sub.value("title").toString(), QString("Buy seeds"));
    const auto subtask = _store->getNote(sub.value("id").toString());
    QCOMPARE(subtask->body, QString("# Buy seeds"));
    QCOMPARE(subtask->status, QString("todo"));
    QCOMPARE(subtask->dueAtIso, std::nullopt);
    QCOMPARE(subtask->priority, 0);
  }

  void toggleKeepsTheRest() {
    const QString id = _store->upsertNoteLocal("# t", {}).id;
    _store->setNoteTaskLocal(id, "waiting", QString("2026-03-01T10:00:00.000Z"), QString("2026-03-01T09:00:00.000Z"), 2);
    const QString before = *_store->getNote(id)->updatedAtIso;
    toggleLinkedTaskStatus(*_store, id, true);
    auto note = _store->getNote(id);
    QCOMPARE(note->status, QString("done"));
    QCOMPARE(note->dueAtIso, QString("2026-03-01T10:00:00.000Z"));
    QCOMPARE(note->reminderAtIso, QString("2026-03-01T09:00:00.000Z"));
    QCOMPARE(note->priority, 2);
    // ISO times in one fixed UTC format sort as text, so comparing strings is enough to show that
    // the note was touched.
    QVERIFY(*note->updatedAtIso > before);
    toggleLinkedTaskStatus(*_store, id, false);
    QCOMPARE(_store->getNote(id)->status, QString("todo"));
    toggleLinkedTaskStatus(*_store, "NOSUCHNOTE", true);  // ignored
    QVERIFY(!_store->getNote("NOSUCHNOTE"));
  }
};

QTEST_GUILESS_MAIN(TestLinkedTasks)
#include "tst_linked_tasks.moc"
