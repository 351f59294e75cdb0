#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include "app/services/app_prefs.h"
#include "app/state/note_list_core.h"
#include "app/state/store_row_source.h"
#include "support/note_list_test_env.h"
#include "support/private_config_dir.h"
#include "support/test_wait.h"

using Response = TestHttpServer::Response;

namespace {
QByteArray serverNote(const QString& id, const QString& body) { return serverNoteJson(id, body, body); }

const Note& noteOf(const Note& note) { return note; }
const Note& noteOf(const SharedNote& note) { return *note; }

template <typename Notes>
QStringList idsOf(const Notes& notes) {
  QStringList out;
  for (const auto& n : notes) out << noteOf(n).id;
  return out;
}

template <typename Notes>
QStringList titlesOf(const Notes& notes) {
  QStringList out;
  for (const auto& n : notes) out << noteOf(n).title;
  return out;
}
}  // namespace

// The core over the test environment, with its notices recorded.
struct ListEnv : NoteListTestEnv {
  int reconciles = 0;
  QList<Notice> notices;
  std::unique_ptr<NoteListCore> core;

  explicit ListEnv(qint64 heldWholeMax = NoteListCore::kHeldWholeMax) {
    NoteListCore::Collaborators c;
    c.heldWholeMax = heldWholeMax;
    c.client = &api.client;
    c.store = fx.store;
    c.workspace = &ws;
    c.engine = &engine;
    c.reconcileReminders = [this] { ++reconciles; };
    c.prefs = &api.prefs;
    core = std::make_unique<NoteListCore>(c);
    core->setSearchDebounceMs(60);
  }
  NoticeSink sink() {
    return [this](const Notice& n) { notices << n; };
  }
  void start() {
    core->start();
    QTRY_VERIFY(!core->loading());
  }
};

class TestNoteListCore : public QObject {
  Q_OBJECT

 private slots:
  // The fixture points the documents folder at a fresh directory; test mode would
  // put every row on one shared folder.
  void initTestCase() {}
  void init() { AppPrefs::setConfirmTrash(true); }

  // Which loaded notes show and in which order, from the stored sort and switch.
  void visibleOrder_data() {
    QTest::addColumn<int>("storedSort");  // -1: nothing stored
    QTest::addColumn<bool>("hideCompleted");
    QTest::addColumn<QStringList>("titles");
    // Written in the order Alpha, Cherry, Banana, Done task, Inbox task; Pinned last but pinned.
    QTest::newRow("default: updated descending") << -1 << false
                                                 << QStringList{"Pinned", "Cancelled", "Inbox task", "Done task",
                                                                "Banana", "Cherry", "Alpha"};
    QTest::newRow("1: updated ascending") << 1 << false
                                          << QStringList{"Pinned", "Alpha", "Cherry", "Banana", "Done task",
                                                         "Inbox task", "Cancelled"};
    QTest::newRow("5: title ascending") << 5 << false
                                        << QStringList{"Pinned", "Alpha", "Banana", "Cancelled", "Cherry",
                                                       "Done task", "Inbox task"};
    QTest::newRow("4: title descending, completed hidden")
        << 4 << true << QStringList{"Pinned", "Inbox task", "Cherry", "Banana", "Alpha"};
    QTest::newRow("7: due ascending, without due last") << 7 << false
                                                        << QStringList{"Pinned", "Inbox task", "Done task",
                                                                       "Cancelled", "Banana", "Cherry", "Alpha"};
  }
  void visibleOrder() {
    QFETCH(int, storedSort);
    QFETCH(bool, hideCompleted);
    QFETCH(QStringList, titles);
    ListEnv env;
    env.add("Alpha");
    env.add("Cherry");
    env.add("Banana");
    const Note done = env.add("Done task");
    env.store().setNoteTaskLocal(done.id, "done", "2025-03-02T10:00:00.000Z");
    const Note inbox = env.add("Inbox task");
    env.store().setNoteTaskLocal(inbox.id, "inbox", "2025-03-01T10:00:00.000Z");
    const Note cancelled = env.add("Cancelled");
    env.store().setNoteTaskLocal(cancelled.id, "cancelled", "2025-03-03T10:00:00.000Z");
    const Note pinned = env.add("Pinned");
    env.store().setNotePinnedLocal(pinned.id, true);
    if (storedSort >= 0) env.api.prefs.setInt("corvel.noteSort", storedSort);
    if (hideCompleted) env.api.prefs.setBool("corvel.hideCompleted", true);
    env.start();
    QCOMPARE(titlesOf(env.core->visibleNotes()), titles);
  }

  // Scope, tag and quick filter apply to the loaded list; sort changes need no load.
  void rulesOverTheList() {
    ListEnv env;
    env.add("Work plan", {"Work/Q1"});
    env.add("Home", {"home"});
    const Note task = env.add("Work task", {"work"});
    env.store().setNoteTaskLocal(task.id, "todo");
    env.start();
    env.ws.selectTag("work");
    QCOMPARE(titlesOf(env.core->visibleNotes()), (QStringList{"Work task", "Work plan"}));
    env.ws.selectScope(NoteScope::tasks);
    QCOMPARE(titlesOf(env.core->visibleNotes()), (QStringList{"Work task"}));
    env.ws.selectScope(NoteScope::all);
    env.ws.selectFilter(QuickFilter::untagged);
    QVERIFY(env.core->visibleNotes().isEmpty());
    QCOMPARE(env.core->emptyListMessage(), QStringLiteral("No notes yet. Click \uFF0B to write one."));

    env.ws.selectFilter(std::nullopt);
    const int searches = env.api.server.requests().size();
    env.core->chooseSortField(SortField::title);
    QCOMPARE(titlesOf(env.core->visibleNotes()), (QStringList{"Home", "Work plan", "Work task"}));
    QCOMPARE(env.api.prefs.getInt("corvel.noteSort"), std::optional<qint64>(5));
    env.core->chooseSortField(SortField::title);  // the field in force reverses
    QCOMPARE(env.api.prefs.getInt("corvel.noteSort"), std::optional<qint64>(4));
    env.core->setHideCompleted(true);
    QCOMPARE(env.api.prefs.getBool("corvel.hideCompleted"), std::optional<bool>(true));
    QCOMPARE(env.api.server.requests().size(), searches);
  }

  void emptyMessages() {
    ListEnv env;
    env.start();
    QCOMPARE(env.core->emptyListMessage(), QStringLiteral("No notes yet. Click \uFF0B to write one."));
    env.ws.selectTag("work/q1");
    QCOMPARE(env.core->emptyListMessage(), QStringLiteral("No notes tagged \"work/q1\"."));
    env.ws.selectTag(std::nullopt);
    env.api.server.routeJson("GET", "/api/notes/search", "[]");
    env.core->onSearchChanged("  zebra ");
    QTRY_COMPARE(env.core->query(), QStringLiteral("zebra"));
    QCOMPARE(env.core->emptyListMessage(), QStringLiteral("No matches for \"zebra\"."));
  }

  // Typing with a tag active: one server search for the last text, after the pause, and
  // the tag is gone; blanks alone keep the tag.
  void debouncedSearchClearsTag() {
    ListEnv env;
    env.add("plan on the device", {"work"});
    env.api.server.route("GET", "/api/notes/search", [](const TestHttpServer::Request&) {
      return Response::json("[" + serverNote("S1", "Server plan") + "]");
    });
    env.start();
    env.ws.selectTag("work");
    env.core->onSearchChanged("   ");
    TestWait::run(120);
    QCOMPARE(env.ws.activeTag(), std::optional<QString>("work"));
    QVERIFY(env.api.server.requestsTo("/api/notes/search").isEmpty());

    for (const char* text : {"p", "pl", "pla", "plan"}) {
      env.core->onSearchChanged(text);
      TestWait::run(10);
    }
    QVERIFY(env.api.server.requestsTo("/api/notes/search").isEmpty());
    QTRY_COMPARE(idsOf(env.core->loadedNotes()), QStringList{"S1"});
    const auto searches = env.api.server.requestsTo("/api/notes/search");
    QCOMPARE(searches.size(), 1);
    QCOMPARE(searches[0].rawQuery, QByteArray("q=plan&mode=hybrid"));
    QCOMPARE(env.ws.activeTag(), std::nullopt);
    QCOMPARE(env.core->query(), QStringLiteral("plan"));
    QCOMPARE(env.core->searchText(), QStringLiteral("plan"));
    QVERIFY(!env.core->searchOffline());

    // A revision move searches again with the same query.
    env.ws.bumpRevision();
    QTRY_COMPARE(env.api.server.requestsTo("/api/notes/search").size(), 2);
    QCOMPARE(env.core->query(), QStringLiteral("plan"));

    // Another tag empties the field and the query before it loads.
    QSignalSpy cleared(env.core.get(), &NoteListCore::searchTextCleared);
    env.ws.selectTag("work");
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(env.core->query(), QString());
    QCOMPARE(titlesOf(env.core->visibleNotes()), QStringList{"plan on the device"});
  }

  void offlineFallback() {
    ListEnv env;
    env.add("Offline plan");
    env.add("Something else");
    int status = 503;
    env.api.server.route("GET", "/api/notes/search", [&status](const TestHttpServer::Request&) {
      return status == 200 ? Response::json("[" + serverNote("S1", "Server plan") + "]")
                           : Response::json(QByteArray(R"({"error":"down"})"), status);
    });
    env.start();
    env.core->onSearchChanged("plan");
    QTRY_VERIFY(env.core->searchOffline());
    QCOMPARE(titlesOf(env.core->loadedNotes()), QStringList{"Offline plan"});
    QVERIFY(env.core->showOfflineMarker());

    status = 401;  // a refused token falls back the same way
    env.ws.bumpRevision();
    QTRY_COMPARE(env.api.server.requestsTo("/api/notes/search").size(), 2);
    QTRY_VERIFY(env.core->searchOffline());

    status = 200;
    env.ws.bumpRevision();
    QTRY_VERIFY(!env.core->searchOffline());
    QCOMPARE(titlesOf(env.core->loadedNotes()), QStringList{"Server plan"});
    QVERIFY(!env.core->showOfflineMarker());

    env.core->clearSearch();
    QCOMPARE(env.core->loadedNotes().size(), 2);
    QVERIFY(!env.core->showOfflineMarker());
  }

  void unconfiguredSearchesTheDevice() {
    ListEnv env;
    QVERIFY(finish(env.api.client.saveConfig(QString(), QString())));
    env.add("Device plan");
    env.start();
    env.core->onSearchChanged("plan");
    QTRY_VERIFY(env.core->searchOffline());
    QCOMPARE(titlesOf(env.core->loadedNotes()), QStringList{"Device plan"});
    QVERIFY(!env.core->showOfflineMarker());
    QVERIFY(env.api.server.requests().isEmpty());
  }

  // A slow answer to an older query never replaces the answer to a newer one.
  void newerQueryWins() {
    ListEnv env;
    env.api.server.route("GET", "/api/notes/search", [](const TestHttpServer::Request& r) {
      const QString q = r.query.queryItemValue("q");
      Response resp = Response::json("[" + serverNote("S-" + q, q) + "]");
      if (q == "slow") resp.delayMs = 400;
      return resp;
    });
    env.start();
    env.core->onSearchChanged("slow");
    QTRY_COMPARE(env.api.server.requestsTo("/api/notes/search").size(), 1);
    env.core->onSearchChanged("fast");
    QTRY_COMPARE(idsOf(env.core->loadedNotes()), QStringList{"S-fast"});
    TestWait::run(500);
    QCOMPARE(idsOf(env.core->loadedNotes()), QStringList{"S-fast"});
    QCOMPARE(env.core->query(), QStringLiteral("fast"));
  }

  // A device search with more hits than the first page shows them as they come, in the
  // store's order; a newer query overtaking one that is still handing hits over never
  // shows a mix of both, and the end shows every hit of the newest query.
  void streamedHitsNeverMix() {
    ListEnv env;
    QVERIFY(finish(env.api.client.saveConfig(QString(), QString())));
    const int each = NoteListCore::kFirstPage + 150;
    QList<Note> many;
    for (int i = 0; i < 2 * each; ++i) {
      Note n;
      n.id = QStringLiteral("N%1").arg(i, 4, 10, QChar('0'));
      n.title = QStringLiteral("%1 %2").arg(i % 2 ? "alpha" : "beta").arg(i);
      n.body = n.title;
      n.updatedAtIso = isoFromInstant(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i));
      many << n;
    }
    env.store().mergeRemoteNotesBatch(many);
    env.start();
    QStringList mixed;
    connect(env.core.get(), &NoteListCore::listChanged, this, [&] {
      const QString query = env.core->query();
      if (query.isEmpty()) return;
      for (const SharedNote& note : env.core->visibleNotes())
        if (!note->title.startsWith(query)) mixed << query + ": " + note->title;
    });
    for (const char* query : {"alpha", "beta", "alpha", "beta"}) {
      env.core->onSearchChanged(QString::fromLatin1(query));
      TestWait::run(70);
    }
    QTRY_COMPARE(env.core->loadedNotes().size(), qsizetype(each));
    TestWait::run(100);
    QCOMPARE(mixed, QStringList());
    QCOMPARE(env.core->query(), QStringLiteral("beta"));
    QStringList expected;
    for (const Note& note : env.store().listNoteSummaries())
      if (note.title.startsWith(QStringLiteral("beta"))) expected << note.id;
    QCOMPARE(idsOf(env.core->visibleNotes()), expected);
  }

  // After writes of every kind the list read again only where notes changed equals a
  // list read in full; also when the writes came while a search showed.
  void changedRowsOnlyMatchAFullLoad_data() {
    QTest::addColumn<bool>("duringSearch");
    QTest::newRow("list shown") << false;
    QTest::newRow("search shown") << true;
  }
  void changedRowsOnlyMatchAFullLoad() {
    QFETCH(bool, duringSearch);
    ListEnv env;
    const Note edited = env.add("Edited");
    const Note pinned = env.add("Pinned");
    const Note trashed = env.add("Trashed");
    const Note renamed = env.add("Tagged", {"work"});
    env.store().markNotesClean(env.store().dirtyNotePayloads());
    Note remoteGone;
    remoteGone.id = "G1";
    remoteGone.title = "Gone remotely";
    remoteGone.updatedAtIso = "2024-01-01T00:00:00.000Z";
    env.store().mergeRemoteNotesBatch({remoteGone});
    env.store().replaceTagMirror({LocalStore::Json::parse(R"({"id":"t1","parent_id":null,"name":"work","path":"work"})")});
    env.start();
    QCOMPARE(env.core->loadedNotes().size(), 5);
    if (duringSearch) {
      env.core->onSearchChanged("Edited");
      QTRY_COMPARE(titlesOf(env.core->loadedNotes()), QStringList{"Edited"});
    }

    env.store().upsertNoteLocal("Edited again", {}, {edited.id});
    env.store().setNotePinnedLocal(pinned.id, true);
    env.store().deleteNoteLocal(trashed.id);
    Note arrived;
    arrived.id = "R1";
    arrived.title = "Arrived";
    arrived.updatedAtIso = "2030-01-01T00:00:00.000Z";
    env.store().mergeRemoteNotesBatch({arrived});
    env.store().mergeRemoteNotesDeleteBatch({"G1"}, nowIso());
    // A rename from the server rewrites the tags without a new update time.
    env.store().upsertTagsBatch({LocalStore::Json::parse(R"({"id":"t1","parent_id":null,"name":"job","path":"job"})")});
    if (duringSearch)
      env.core->clearSearch();
    else
      env.ws.bumpRevision();

    auto shape = [](const auto& notes) {
      QStringList out;
      for (const auto& each : notes) {
        const Note& n = noteOf(each);
        out << QStringLiteral("%1|%2|%3|%4").arg(n.id, n.title, n.tags.join(','), n.pinned ? "pinned" : "");
      }
      out.sort();
      return out;
    };
    QTRY_COMPARE(shape(env.core->loadedNotes()), shape(env.store().listNoteSummaries()));
    // Written notes take the place the store lists them at.
    QCOMPARE(idsOf(env.core->loadedNotes()), idsOf(env.store().listNoteSummaries()));
    QVERIFY(shape(env.core->loadedNotes()).contains(renamed.id + "|Tagged|job|"));
    QCOMPARE(env.core->loadedNotes().size(), 4);
  }

  // A long list shows its top at once and the rest as a worker reads it, in chunks; a
  // note written meanwhile is in the list once it is complete.
  void topOfALongListFirst() {
    ListEnv env;
    QList<Note> many;
    for (int i = 0; i < NoteListCore::kFirstPage + NoteListCore::kRestChunk + 30; ++i) {
      Note n;
      n.id = QStringLiteral("N%1").arg(i, 4, 10, QChar('0'));
      n.title = n.id;
      n.updatedAtIso = isoFromInstant(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i));
      many << n;
    }
    env.store().mergeRemoteNotesBatch(many);
    env.core->start();
    QCOMPARE(env.core->loadedNotes().size(), NoteListCore::kFirstPage);
    QCOMPARE(env.core->visibleNotes().first()->id, QStringLiteral("N%1").arg(many.size() - 1, 4, 10, QChar('0')));
    QSignalSpy changed(env.core.get(), &NoteListCore::listChanged);
    const Note written = env.add("Written during the load");
    QTRY_COMPARE(env.core->loadedNotes().size(), many.size() + 1);
    QVERIFY(changed.size() >= 2);  // the chunks, then the written note
    QCOMPARE(idsOf(env.core->loadedNotes()), idsOf(env.store().listNoteSummaries()));
    QCOMPARE(env.core->loadedNotes().first()->id, written.id);
  }

  // A list longer than the core holds whole shows by place: the store's order and no note
  // held but a few pages of rows; the selection moves, written notes take their places, and
  // another order or a search shows whole lists again.
  void longListHeldByPlace() {
    ListEnv env(100);
    QList<Note> many;
    for (int i = 0; i < 300; ++i) {
      Note n;
      n.id = QStringLiteral("N%1").arg(i, 4, 10, QChar('0'));
      n.title = QStringLiteral("Row %1").arg(i);
      n.updatedAtIso = isoFromInstant(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i / 2));
      if (i % 7 == 3) n.status = QStringLiteral("todo");
      n.pinned = i == 5;
      many << n;
    }
    env.store().mergeRemoteNotesBatch(many);
    env.core->start();
    QTRY_VERIFY(env.core->shownRows());
    auto rows = std::dynamic_pointer_cast<const StoreRowSource>(env.core->shownRows());
    QVERIFY(rows);
    QVERIFY(env.core->loadedNotes().isEmpty());
    QVERIFY(env.core->visibleNotes().isEmpty());
    QCOMPARE(env.core->shownCount(), qsizetype(300));
    const QList<Note> listed = env.store().listNoteSummaries();
    QStringList shown;
    for (qsizetype r = 0; r < rows->size(); ++r) {
      shown << rows->idAt(r);
      QCOMPARE(rows->isTaskAt(r), listed.at(r).status.has_value());
      QVERIFY(rows->heldNotes() <= StoreRowSource::kPage * StoreRowSource::kHeldPages);
    }
    QCOMPARE(shown, idsOf(listed));
    QCOMPARE(rows->rowOf(listed.at(123).id), qsizetype(123));

    env.core->selectAdjacent(1);
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(listed.first().id));
    env.core->selectAdjacent(1);
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(listed.at(1).id));
    env.ws.composeNew();
    env.core->selectAdjacent(-1);
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(listed.last().id));
    env.core->selectAdjacent(1);  // past the end: stays
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(listed.last().id));

    // A note written and one pinned go where the store lists them; one trashed leaves.
    const Note written = env.add("Written now");
    env.store().setNotePinnedLocal(listed.at(200).id, true);
    env.core->deleteNote(listed.at(50), env.sink());
    QTRY_COMPARE(env.core->shownCount(), qsizetype(300));
    rows = std::dynamic_pointer_cast<const StoreRowSource>(env.core->shownRows());
    QVERIFY(rows);
    shown.clear();
    for (qsizetype r = 0; r < rows->size(); ++r) shown << rows->idAt(r);
    QCOMPARE(shown, idsOf(env.store().listNoteSummaries()));
    QCOMPARE(shown.indexOf(listed.at(200).id), 0);  // pinned now, and the newest write
    QVERIFY(!shown.contains(listed.at(50).id));
    QVERIFY(env.core->loadedNotes().isEmpty());

    // Another order is held by place too; back in the store's order, its rows show again.
    env.core->chooseSortField(SortField::title);
    // The pinned notes' keys may come first, the whole view after them.
    QTRY_VERIFY(env.core->shownRows() && env.core->shownRows() != rows);
    QTRY_COMPARE(env.core->shownCount(), qsizetype(300));
    QCOMPARE(env.core->shownRows()->noteAt(2)->title, QStringLiteral("Row 0"));
    QVERIFY(env.core->loadedNotes().isEmpty() && env.core->visibleNotes().isEmpty());
    env.core->setSort(NoteSort{});
    QTRY_VERIFY(env.core->shownRows() == rows);
    QVERIFY(env.core->loadedNotes().isEmpty());

    // A search shows its hits; its end shows the rows again.
    env.core->onSearchChanged("Row 12");
    QTRY_COMPARE(env.core->query(), QStringLiteral("Row 12"));
    QTRY_VERIFY(!env.core->shownRows() && env.core->visibleNotes().size() == 11);
    env.core->clearSearch();
    QTRY_VERIFY(env.core->shownRows());
    QCOMPARE(env.core->shownCount(), qsizetype(300));
    QCOMPARE(env.core->shownRows()->idAt(2), written.id);  // after the two pinned
  }

  // Every order and rule shows the same notes in the same order held by place as held whole,
  // ties included; whether the rules were in force from the start or chosen after it. The
  // selection walks the rows, and notes written since go to their places in the view's order.
  // A long list held whole takes its new order on a worker: until it comes the list shown
  // before stays, then it is the order a short list has, ties in the store's order.
  void longListHeldWholeOrderedElsewhere_data() {
    QTest::addColumn<int>("sort");  // NoteSort::encode
    QTest::addColumn<QString>("tag");
    QTest::newRow("by title") << 5 << QString();
    QTest::newRow("by title descending") << 4 << QString();
    QTest::newRow("under a tag, oldest first") << 1 << QStringLiteral("work");
  }
  void longListHeldWholeOrderedElsewhere() {
    QFETCH(int, sort);
    QFETCH(QString, tag);
    const int count = int(NoteListCore::kOrderedHereMax) + 300;
    const QDateTime start(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
    QList<Note> notes;
    for (int i = 0; i < count; ++i) {
      Note n;
      n.id = QStringLiteral("L%1").arg(i, 5, 10, QChar('0'));
      // Titles equal but for case in pairs, times shared in pairs.
      const QString title = QStringLiteral("note %1").arg((i * 7919) % (count / 2));
      n.title = i % 2 ? title : title.toUpper();
      n.updatedAtIso = isoFromInstant(start.addSecs(60 * ((i * 31) % count / 2)));
      n.tags = i % 3 == 0 ? QStringList{"work"} : QStringList{};
      n.pinned = i % 97 == 5;
      notes << n;
    }
    ListEnv env;
    env.store().mergeRemoteNotesBatch(notes);
    env.start();
    QTRY_COMPARE(env.core->loadedNotes().size(), count);
    QVERIFY(!env.core->shownRows());
    const QList<SharedNote> listed = env.core->visibleNotes();
    const QStringList before = idsOf(listed);

    if (!tag.isEmpty()) env.ws.selectTag(tag);
    env.core->setSort(NoteSort::decode(sort));
    QCOMPARE(idsOf(env.core->visibleNotes()), before);
    QVERIFY(env.core->reordering());
    QTRY_VERIFY(!env.core->reordering());

    const NoteSort order = NoteSort::decode(sort);
    QList<SharedNote> expected;
    for (const SharedNote& note : listed)
      if (tag.isEmpty() || note->tags.contains(tag)) expected << note;
    std::stable_sort(expected.begin(), expected.end(), [&](const SharedNote& a, const SharedNote& b) {
      if (a->pinned != b->pinned) return a->pinned;
      const int c = order.field == SortField::title ? a->title.toLower().compare(b->title.toLower())
                                                    : QString::compare(*a->updatedAtIso, *b->updatedAtIso);
      return order.ascending ? c < 0 : c > 0;
    });
    QCOMPARE(idsOf(env.core->visibleNotes()), idsOf(expected));
  }

  void viewsByPlaceMatchTheWholeList_data() {
    QTest::addColumn<int>("sort");  // NoteSort::encode
    QTest::addColumn<bool>("hideCompleted");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("filter");  // -1: none
    QTest::addColumn<int>("scope");
    const int none = -1;
    for (int sort = 0; sort < 8; ++sort)
      QTest::addRow("sort %d", sort) << sort << false << QString() << none << int(NoteScope::all);
    QTest::newRow("under a tag") << 0 << false << QStringLiteral("work") << none << int(NoteScope::all);
    QTest::newRow("under a tag, by title") << 5 << false << QStringLiteral("Work") << none << int(NoteScope::all);
    QTest::newRow("completed hidden, by due date") << 7 << true << QString() << none << int(NoteScope::all);
    QTest::newRow("tasks, by due date descending") << 6 << false << QString() << none << int(NoteScope::tasks);
    QTest::newRow("plain notes, oldest first") << 1 << false << QString() << none << int(NoteScope::notes);
    for (QuickFilter filter : QuickFilter::values)
      if (QuickFilter::Value(filter) != QuickFilter::trash)
        QTest::addRow("quick filter %d, created ascending", int(filter))
            << 3 << false << QString() << int(filter) << int(NoteScope::all);
  }
  void viewsByPlaceMatchTheWholeList() {
    QFETCH(int, sort);
    QFETCH(bool, hideCompleted);
    QFETCH(QString, tag);
    QFETCH(int, filter);
    QFETCH(int, scope);
    // More notes than the first page, so that the start holds them by place. Ties in every key: times shared by pairs, titles differing in case only, due times
    // shared or absent.
    const QDateTime start(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
    const QDateTime today = currentUtc();
    const QStringList statuses = {"todo", "done", "inbox", "cancelled"};
    const QStringList tagSets[] = {{}, {"work"}, {"Work/q1"}, {"home"}, {"work", "home"}, {"area:x"}};
    QList<Note> notes;
    for (int i = 0; i < 150; ++i) {
      Note n;
      n.id = QStringLiteral("N%1").arg((i * 37) % 150, 3, 10, QChar('0'));
      n.title = (i % 3 == 0 ? QStringLiteral("Same") : i % 3 == 1 ? QStringLiteral("same") : QStringLiteral("Row %1").arg(i % 11));
      n.updatedAtIso = isoFromInstant(start.addSecs(60 * (i / 2)));
      n.createdAtIso = isoFromInstant(start.addDays(-(i % 7)));
      n.tags = tagSets[i % 6];
      n.pinned = i % 17 == 2;
      n.published = i % 5 == 1;
      if (i % 4 != 0) {
        n.status = statuses[i % 4 == 3 ? (i / 4) % 4 : 0];
        if (i % 3 != 0) n.dueAtIso = isoFromInstant(today.addDays((i % 5) - 2));
      }
      notes << n;
    }
    auto apply = [&](ListEnv& env) {
      env.ws.selectTag(tag.isEmpty() ? std::nullopt : std::optional<QString>(tag));
      env.ws.selectFilter(filter < 0 ? std::nullopt : std::optional<QuickFilter>(QuickFilter::Value(filter)));
      env.ws.selectScope(NoteScope::Value(scope));
      env.core->setSort(NoteSort::decode(sort));
      env.core->setHideCompleted(hideCompleted);
    };
    auto placedIds = [](ListEnv& env) {
      QStringList ids;
      const auto rows = env.core->shownRows();
      for (qsizetype r = 0; rows && r < rows->size(); ++r) ids << rows->idAt(r);
      return ids;
    };
    ListEnv whole;
    whole.store().mergeRemoteNotesBatch(notes);
    whole.start();
    QTRY_COMPARE(whole.core->loadedNotes().size(), notes.size());
    apply(whole);
    QVERIFY(!whole.core->shownRows());
    const QStringList expected = idsOf(whole.core->visibleNotes());
    QVERIFY(!expected.isEmpty());

    // Chosen after the start, and in force from it (the stored sort, the workspace's rules).
    ListEnv chosen(20), fromStart(20);
    for (ListEnv* env : {&chosen, &fromStart}) env->store().mergeRemoteNotesBatch(notes);
    chosen.core->start();
    QTRY_VERIFY(chosen.core->shownRows());
    apply(chosen);
    fromStart.api.prefs.setInt("corvel.noteSort", sort);
    fromStart.api.prefs.setBool("corvel.hideCompleted", hideCompleted);
    fromStart.ws.selectTag(tag.isEmpty() ? std::nullopt : std::optional<QString>(tag));
    fromStart.ws.selectFilter(filter < 0 ? std::nullopt : std::optional<QuickFilter>(QuickFilter::Value(filter)));
    fromStart.ws.selectScope(NoteScope::Value(scope));
    fromStart.core->start();
    for (ListEnv* env : {&chosen, &fromStart}) {
      QTRY_COMPARE(placedIds(*env), expected);
      QVERIFY(env->core->loadedNotes().isEmpty());
      QCOMPARE(env->core->shownCount(), expected.size());
    }

    chosen.core->selectAdjacent(1);
    chosen.core->selectAdjacent(1);
    QCOMPARE(chosen.ws.selectedNoteId(), std::optional<QString>(expected.value(std::min<qsizetype>(1, expected.size() - 1))));
    chosen.core->selectAdjacent(-1);
    QCOMPARE(chosen.ws.selectedNoteId(), std::optional<QString>(expected.first()));
    chosen.ws.composeNew();
    chosen.core->selectAdjacent(-1);
    QCOMPARE(chosen.ws.selectedNoteId(), std::optional<QString>(expected.last()));

    // Notes written go where the whole list puts them: one shown written again, one that
    // comes into the view or leaves it, one trashed, one new.
    Note arrived;
    arrived.id = QStringLiteral("N900");
    arrived.title = QStringLiteral("Row 4");
    arrived.tags = {"work/q1"};
    arrived.updatedAtIso = isoFromInstant(start.addSecs(60 * 30 + 1));
    arrived.createdAtIso = isoFromInstant(start.addDays(-3));
    for (ListEnv* env : {&whole, &chosen}) {
      env->store().upsertNoteLocal("same\nagain", {"work"}, {.id = expected.first()});
      env->store().setNoteTaskLocal(QStringLiteral("N010"), "todo", isoFromInstant(today));
      env->store().setNotePinnedLocal(QStringLiteral("N020"), true);
      env->core->deleteNote(*env->store().getNote(expected.last()), env->sink());
      env->store().mergeRemoteNotesBatch({arrived});
      env->ws.bumpRevision();
    }
    QTRY_VERIFY(idsOf(whole.core->loadedNotes()).contains(QStringLiteral("N900")));
    const QStringList written = idsOf(whole.core->visibleNotes());
    QVERIFY(written != expected);
    QTRY_COMPARE(placedIds(chosen), written);
  }

  // In a library held by place a common word's hits are held by place too: the first page
  // as notes, the rest by their keys, in the list's order; the selection walks them.
  void commonWordHitsByPlace() {
    ListEnv env(100);
    QVERIFY(finish(env.api.client.saveConfig(QString(), QString())));
    QList<Note> many;
    for (int i = 0; i < 400; ++i) {
      Note n;
      n.id = QStringLiteral("N%1").arg(i, 4, 10, QChar('0'));
      n.title = QStringLiteral("Row %1").arg(i);
      n.body = i % 4 == 0 ? QStringLiteral("Nothing here") : QStringLiteral("The meeting of row %1").arg(i);
      n.updatedAtIso = isoFromInstant(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i));
      many << n;
    }
    env.store().mergeRemoteNotesBatch(many);
    env.core->start();
    QTRY_VERIFY(env.core->shownRows() && !env.core->searchIndexProgress());
    const QStringList expected = idsOf(env.store().searchNoteSummaries("meeting"));
    QCOMPARE(expected.size(), 300);

    env.core->onSearchChanged("meeting");
    QTRY_VERIFY(env.core->query() == "meeting" && env.core->shownCount() == 300 && env.core->shownRows());
    QTRY_VERIFY(env.core->loadedNotes().isEmpty());
    auto rows = std::dynamic_pointer_cast<const StoreRowSource>(env.core->shownRows());
    QVERIFY(rows);
    QStringList shown;
    for (qsizetype r = 0; r < rows->size(); ++r) {
      shown << rows->idAt(r);
      QVERIFY(rows->heldNotes() <= NoteListCore::kFirstPage + StoreRowSource::kPage * StoreRowSource::kHeldPages);
    }
    QCOMPARE(shown, expected);
    QVERIFY(env.core->searchOffline());
    env.core->selectAdjacent(-1);
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(expected.last()));
    env.core->selectAdjacent(-1);
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(expected.at(298)));

    env.core->clearSearch();
    QTRY_COMPARE(env.core->shownCount(), qsizetype(400));
    QVERIFY(env.core->shownRows());
  }

  void selectAdjacent() {
    ListEnv env;
    const Note a = env.add("A");
    const Note b = env.add("B");
    const Note c = env.add("C");
    env.start();  // shown: C, B, A
    env.core->selectAdjacent(1);
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(c.id));
    env.core->selectAdjacent(1);
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(b.id));
    env.core->selectAdjacent(1);
    env.core->selectAdjacent(1);  // past the end: stays
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(a.id));
    env.ws.composeNew();
    env.core->selectAdjacent(-1);
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(a.id));

    bool searchFocused = true;
    env.core->setSearchFocused([&] { return searchFocused; });
    env.core->selectAdjacent(-1);
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(a.id));
    searchFocused = false;
    env.ws.selectFilter(QuickFilter::trash);
    env.core->selectAdjacent(-1);
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(a.id));
  }

  // Moving a note to the trash marks it deleted and dirty, drops its row at once, starts a
  // new note when it was open, and the push that follows carries "deleted": true.
  void deleteNotePushesDeletion() {
    ListEnv env;
    const Note keep = env.add("Keep");
    const Note gone = env.add("Gone");
    env.store().markNotesClean(env.store().dirtyNotePayloads());
    env.start();
    env.ws.selectNote(gone.id);
    const int revision = env.ws.dataRevision();
    QVERIFY(finish(env.core->deleteNote(gone, env.sink())));
    QCOMPARE(idsOf(env.core->loadedNotes()), QStringList{keep.id});
    QVERIFY(env.ws.composingNew());
    QCOMPARE(env.ws.dataRevision(), revision + 1);
    QCOMPARE(env.notices.size(), 1);
    QCOMPARE(env.notices[0].text, QStringLiteral("Moved to Trash"));
    QCOMPARE(env.notices[0].durationMs, 4000);
    const QString sql = QStringLiteral("SELECT deleted, dirty FROM notes WHERE id = '%1'").arg(gone.id);
    QCOMPARE(env.fx.raw().rows(sql.toUtf8().constData()), (QList<QStringList>{{"1", "1"}}));

    QTRY_COMPARE(env.feed.pushes.size(), 1);
    const QJsonArray pushed = env.feed.pushes[0].value("notes").toArray();
    QCOMPARE(pushed.size(), 1);
    QCOMPARE(pushed[0].toObject().value("id").toString(), gone.id);
    QCOMPARE(pushed[0].toObject().value("deleted").toBool(), true);
  }

  void rescheduleWithUndo() {
    ListEnv env;
    AppPrefs::setRescheduleTarget(RescheduleTarget::tomorrow);
    const Note plain = env.add("Task");
    env.store().setNoteTaskLocal(plain.id, "inbox", "2024-12-01T10:00:00.000Z", "2024-12-01T09:00:00.000Z", 2);
    env.start();
    const Note task = *env.store().getNote(plain.id);
    QVERIFY(finish(env.core->rescheduleNote(task, env.sink())));

    const Note moved = *env.store().getNote(task.id);
    QCOMPARE(moved.status, std::optional<QString>("todo"));
    const QDateTime due = *moved.dueAt();
    QCOMPARE(due.date(), currentUtc().toLocalTime().date().addDays(1));
    QCOMPARE(due.time(), QTime(23, 59, 59));
    QCOMPARE(moved.reminderAtIso, task.reminderAtIso);
    QCOMPARE(moved.priority, qint64(2));
    QCOMPARE(env.reconciles, 1);
    QCOMPARE(idsOf(env.core->loadedNotes()), QStringList{task.id});
    QCOMPARE(env.notices.size(), 1);
    QCOMPARE(env.notices[0].text, QStringLiteral("Rescheduled to tomorrow"));
    QCOMPARE(env.notices[0].durationMs, 0);
    QCOMPARE(env.notices[0].actionLabel, QStringLiteral("Undo"));

    const int revision = env.ws.dataRevision();
    env.notices[0].action();
    const Note undone = *env.store().getNote(task.id);
    QCOMPARE(undone.status, std::optional<QString>("inbox"));
    QCOMPARE(undone.dueAtIso, task.dueAtIso);
    QCOMPARE(undone.reminderAtIso, task.reminderAtIso);
    QCOMPARE(env.ws.dataRevision(), revision + 1);
  }

  void togglePinMovesToTop() {
    ListEnv env;
    const Note first = env.add("First");
    env.add("Second");
    env.add("Third");
    env.start();
    QVERIFY(finish(env.core->togglePinNote(first)));
    QCOMPARE(titlesOf(env.core->visibleNotes()), (QStringList{"First", "Third", "Second"}));
    QVERIFY(env.core->visibleNotes()[0]->pinned);
    QVERIFY(finish(env.core->togglePinNote(*env.core->visibleNotes()[0])));
    QVERIFY(!env.store().getNote(first.id)->pinned);
    QVERIFY(env.notices.isEmpty());
  }

  void trashListRestorePurge() {
    ListEnv env;
    env.api.server.route("GET", "/api/notes/trash", [](const TestHttpServer::Request&) {
      return Response::json("[" + serverNote("T1", "Old") + "," + serverNote("T2", "Older") + "]");
    });
    env.api.server.route("POST", "/api/notes/T1/restore",
                         [](const TestHttpServer::Request&) { return Response::json(serverNote("T1", "Old")); });
    env.api.server.route("DELETE", "/api/notes/T2/purge",
                         [](const TestHttpServer::Request&) { return Response::json(QByteArray("{}")); });
    env.start();
    env.ws.selectFilter(QuickFilter::trash);
    QTRY_COMPARE(idsOf(env.core->trash().notes()), (QStringList{"T1", "T2"}));
    QVERIFY(!env.core->trash().loading());

    const Note t1 = env.core->trash().notes()[0];
    const Note t2 = env.core->trash().notes()[1];
    env.core->trash().remove(t1);
    QCOMPARE(idsOf(env.core->trash().notes()), QStringList{"T2"});
    const int revision = env.ws.dataRevision();
    QVERIFY(finish(env.core->trash().restore(t1, env.sink())));
    QCOMPARE(env.notices.last().text, QStringLiteral("Note restored"));
    QVERIFY(env.ws.dataRevision() > revision);
    QTRY_VERIFY(!env.api.server.requestsTo("/sync/head").isEmpty());

    env.notices.clear();
    QVERIFY(finish(env.core->trash().purge(t2, env.sink())));
    QVERIFY(env.notices.isEmpty());
    QCOMPARE(env.api.server.requestsTo("/api/notes/T2/purge").size(), 1);
  }

  // A note deleted here stays in the store until a server takes the deletion: the trash
  // lists it before the server's notes (with no server, or one that does not answer), and
  // it comes back, or goes for good, on the device.
  void theDevicesTrash_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("no server") << "none";
    QTest::newRow("unreachable server") << "down";
    QTest::newRow("server with its own trash") << "up";
  }
  void theDevicesTrash() {
    QFETCH(QString, server);
    ListEnv env;
    if (server == QLatin1String("none")) QVERIFY(finish(env.api.client.saveConfig(QString(), QString())));
    // The deletions have not reached the server: a push that got there would take the rows
    // off the device (see restoreAfterTheDeletionWasPushed).
    env.feed.pushStatus = 503;
    env.api.server.route("GET", "/api/notes/trash", [server](const TestHttpServer::Request&) {
      if (server == QLatin1String("down")) return Response::json(QByteArray(R"({"error":"down"})"), 502);
      return Response::json("[" + serverNote("T1", "On the server") + "]");
    });
    const Note kept = env.add("Kept");
    const Note first = env.add("Deleted first");
    const Note second = env.add("Deleted second");
    env.start();
    QVERIFY(finish(env.core->deleteNote(first, env.sink())));
    QVERIFY(finish(env.core->deleteNote(second, env.sink())));
    env.ws.selectFilter(QuickFilter::trash);
    QTRY_COMPARE(env.core->trash().notes().size(), server == QLatin1String("up") ? 3 : 2);
    QTRY_VERIFY(!env.core->trash().loading());
    // The device's part first (both deleted within the same instant, maybe), then the server's.
    const QStringList ids = idsOf(env.core->trash().notes());
    QCOMPARE(QSet<QString>(ids.begin(), ids.begin() + qMin<qsizetype>(2, ids.size())),
             (QSet<QString>{first.id, second.id}));
    QCOMPARE(ids.mid(2), server == QLatin1String("up") ? QStringList{"T1"} : QStringList());
    QVERIFY(env.core->trash().isLocal(first.id));
    QVERIFY(!env.core->trash().isLocal(QStringLiteral("T1")));

    // Restored on the device, without asking a server: live and dirty again.
    const int revision = env.ws.dataRevision();
    env.core->trash().remove(first);
    QVERIFY(finish(env.core->trash().restore(first, env.sink())));
    QCOMPARE(env.notices.last().text, QStringLiteral("Note restored"));
    QVERIFY(env.ws.dataRevision() > revision);
    QVERIFY(env.api.server.requestsTo("/api/notes/" + first.id + "/restore").isEmpty());
    QVERIFY(idsOf(env.store().listNotes()).contains(first.id));
    bool pushed = false;
    for (const auto& payload : env.store().dirtyNotePayloads())
      if (payload.value("id", std::string()) == first.id.toStdString()) pushed = !payload.value("deleted", true);
    QVERIFY(pushed);
    QStringList left{second.id};
    if (server == QLatin1String("up")) left << QStringLiteral("T1");
    QTRY_COMPARE(idsOf(env.core->trash().notes()), left);

    if (server != QLatin1String("none")) return;
    // Without a server, deleting for good removes the row.
    env.core->trash().remove(second);
    QVERIFY(finish(env.core->trash().purge(second, env.sink())));
    QVERIFY(!env.store().getNote(second.id));
    QVERIFY(env.store().getNote(kept.id));
  }

  // A deletion pushed while the trash was shown took the row off the device: restoring it
  // asks the server, which holds it in its trash now.
  void restoreAfterTheDeletionWasPushed() {
    ListEnv env;
    env.feed.pushStatus = 503;
    env.api.server.route("GET", "/api/notes/trash", [](const TestHttpServer::Request&) { return Response::json(QByteArray("[]")); });
    const Note gone = env.add("Deleted, then pushed");
    env.api.server.route("POST", "/api/notes/" + gone.id + "/restore", [&env, gone](const TestHttpServer::Request&) {
      env.feed.putNote(gone.id, serverNote(gone.id, "Deleted, then pushed"));
      return Response::json(serverNote(gone.id, "Deleted, then pushed"));
    });
    env.start();
    QVERIFY(finish(env.core->deleteNote(gone, env.sink())));
    env.ws.selectFilter(QuickFilter::trash);
    QTRY_COMPARE(idsOf(env.core->trash().notes()), QStringList{gone.id});
    QTRY_VERIFY(!env.core->trash().loading());
    QVERIFY(env.core->trash().isLocal(gone.id));
    env.feed.pushStatus = 200;
    QTRY_VERIFY(!env.engine.isBusy());
    QVERIFY(finish(env.engine.syncNow(), 15000));
    QTRY_VERIFY(!env.store().getNote(gone.id));

    QVERIFY(finish(env.core->trash().restore(gone, env.sink())));
    QCOMPARE(env.api.server.requestsTo("/api/notes/" + gone.id + "/restore").size(), 1);
    QCOMPARE(env.notices.last().text, QStringLiteral("Note restored"));
    QTRY_VERIFY(env.store().getNote(gone.id).has_value());
  }

  void trashFailures_data() {
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("text");
    QTest::newRow("restore") << true << "Could not restore the note.";
    QTest::newRow("purge") << false << "Could not delete the note.";
  }
  void trashFailures() {
    QFETCH(bool, restore);
    QFETCH(QString, text);
    ListEnv env;
    env.api.server.route("GET", "/api/notes/trash", [](const TestHttpServer::Request&) {
      return Response::json("[" + serverNote("T1", "Old") + "]");
    });
    env.api.server.routePrefix("POST", "/api/notes/", [](const TestHttpServer::Request&) {
      return Response::json(QByteArray(R"({"error":"no"})"), 500);
    });
    env.api.server.routePrefix("DELETE", "/api/notes/", [](const TestHttpServer::Request&) {
      return Response::json(QByteArray(R"({"error":"no"})"), 403);
    });
    env.start();
    env.ws.selectFilter(QuickFilter::trash);
    QTRY_COMPARE(env.core->trash().notes().size(), 1);
    const Note t1 = env.core->trash().notes()[0];
    env.core->trash().remove(t1);
    const int revision = env.ws.dataRevision();
    QVERIFY(finish(restore ? env.core->trash().restore(t1, env.sink()) : env.core->trash().purge(t1, env.sink())));
    // The trash came back from the server with the row, and the failure is named.
    QCOMPARE(idsOf(env.core->trash().notes()), QStringList{"T1"});
    QCOMPARE(env.notices.size(), 1);
    QCOMPARE(env.notices[0].text, text);
    QCOMPARE(env.ws.dataRevision(), revision);
  }

  void unreachableTrashIsEmpty() {
    ListEnv env;
    env.api.server.route("GET", "/api/notes/trash", [](const TestHttpServer::Request&) {
      return Response::json(QByteArray(R"({"error":"down"})"), 502);
    });
    env.start();
    env.ws.selectFilter(QuickFilter::trash);
    QTRY_COMPARE(env.api.server.requestsTo("/api/notes/trash").size(), 1);
    QTRY_VERIFY(!env.core->trash().loading());
    QVERIFY(env.core->trash().notes().isEmpty());
    QVERIFY(!env.core->loading());
  }
};

QTEST_GUILESS_MAIN(TestNoteListCore)
#include "tst_note_list_core.moc"
