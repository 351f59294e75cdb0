/*
 * Runs the tag operations against a local store and a test HTTP server and checks what both end up
 * with. Dropping a note writes to the store; creating, moving and deleting a tag also talk to the
 * server and bring the store's tag mirror in line. A move the server cannot do is made by
 * rewriting the notes on the device instead. Tests read the outcome from the notices, the dirty
 * notes, the data revisions and the active tag. Those that check dirty notes call cleanAll() after
 * their setup, so that only the operation's own writes show.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "app/api/sync_engine.h"
#include "app/services/app_prefs.h"
#include "app/state/tag_operations.h"
#include "app/state/workspace_controller.h"
#include "app/util/tag_rules.h"
#include "support/api_test_env.h"
#include "support/fixed_zone.h"
#include "support/store_fixture.h"
#include "support/test_wait.h"

using Json = nlohmann::ordered_json;

namespace {
// The name is the last part of the path: "work/alpha" gives "alpha". A tag without a parent has no
// parent_id key at all, rather than a null one.
Json mirrorTag(const char* id, const char* path, const char* parent = nullptr) {
  const QString p = QString::fromUtf8(path);
  Json t = {{"id", id}, {"name", p.section(u'/', -1).toStdString()}, {"path", path}};
  if (parent) t["parent_id"] = parent;
  return t;
}

// The body of a tag tree answer: a flat array in which nesting shows only in the paths.
QByteArray treeBody(const QList<QPair<QString, QString>>& idAndPath) {
  QJsonArray out;
  for (const auto& [id, path] : idAndPath)
    out.append(QJsonObject{{"id", id}, {"name", path.section(u'/', -1)}, {"path", path}});
  return QJsonDocument(out).toJson(QJsonDocument::Compact);
}
}  // namespace

class TestTagOperations : public QObject {
  Q_OBJECT

  std::unique_ptr<StoreFixture> _fx;
  std::unique_ptr<ApiTestEnv> _api;
  std::unique_ptr<SyncEngine> _engine;
  std::unique_ptr<WorkspaceController> _workspace;
  std::unique_ptr<KeyValueStore> _prefs;
  QTemporaryDir _prefsDir;
  QStringList _notices;
  bool _shown = true;
  // Counts changes of the data revision, not changed signals; see init().
  int _revisions = 0;

  LocalStore& store() { return *_fx->store; }
  // Gives a new object each time, which is gone at the end of the calling statement. A call such
  // as ops().rewriteTag() is therefore checked after its object has died, and its notice still has
  // to come. The callbacks capture the test itself, so they stay valid.
  TagOperations ops() {
    return TagOperations(&_api->client, _fx->store, _engine.get(), _workspace.get(),
                         {[this] { return _shown; }, [this](const QString& t) { _notices << t; }});
  }
  QString addNote(const QStringList& tags) { return store().upsertNoteLocal(QStringLiteral("n"), tags).id; }
  // The note must exist, as the result is dereferenced unchecked.
  QStringList tagsOf(const QString& id) { return store().getNote(id)->tags; }
  // A note written as the editor writes one: its tags are the hashtags of its text.
  QString addTaggedNote(const QString& body) { return store().upsertNoteLocal(body, hashtagsOf(body, {})).id; }
  // Appends the text's hashtags in lower case after the given tags, which keep their spelling and
  // order. The comparison is exact, so it finds a given tag only if that is in lower case already.
  static QStringList hashtagsOf(const QString& body, QStringList tags) {
    for (const QString& hashtag : extractCommittedHashtags(body, true))
      if (!tags.contains(hashtag.toLower())) tags << hashtag.toLower();
    return tags;
  }
  // The tags a typed blank at the end of the note leaves it with.
  QStringList tagsAfterEdit(const QString& id) {
    const Note note = *store().getNote(id);
    return hashtagsOf(note.body.value_or(QString()) + u' ', note.tags);
  }
  // Sorted, so that comparisons do not depend on the order in which the store lists its notes.
  QStringList dirtyIds() {
    QStringList ids;
    for (const Json& p : store().dirtyNotePayloads()) ids << QString::fromStdString(p["id"].get<std::string>());
    ids.sort();
    return ids;
  }
  // Hands the store its own dirty payloads back, so everything written so far counts as sent.
  void cleanAll() { store().markNotesClean(store().dirtyNotePayloads()); }
  // QVERIFY returns from the function it stands in, so a failure here is recorded but the calling
  // test runs on.
  template <typename T>
  void wait(const QFuture<T>& f) {
    QVERIFY(finish(f));
  }

 private slots:
  // The store fixture gives each test its own documents folder, which test mode would not.
  void initTestCase() { useFixedLocalZone(); }
  void init() {
    // Named after the test function: tests do not see each other's preferences, while the rows of
    // one data-driven test share a file.
    _prefs = std::make_unique<KeyValueStore>(_prefsDir.filePath(QStringLiteral("%1.conf").arg(QTest::currentTestFunction())));
    AppPrefs::load(*_prefs);
    _fx = std::make_unique<StoreFixture>();
    _api = std::make_unique<ApiTestEnv>();
    _engine = std::make_unique<SyncEngine>(&_api->client, _fx->store, nullptr);
    // With the sync held off, the requests the server records are those of the operation under
    // test.
    _engine->setTiming({3600 * 1000, 3600 * 1000});  // kicked, never run here
    _workspace = std::make_unique<WorkspaceController>();
    _revisions = 0;
    // The signal also comes for changes that leave the data alone, such as another active tag, so
    // only a revision that differs from the last one seen is counted. That last value sits behind
    // a shared pointer because the lambda is not mutable and could not change a plain captured
    // int.
    connect(_workspace.get(), &WorkspaceController::changed, this, [this, last = std::make_shared<int>(0)] {
      if (_workspace->dataRevision() != *last) ++_revisions;
      *last = _workspace->dataRevision();
    });
    _notices.clear();
    _shown = true;
  }
  // Taken down in reverse: the engine points to the client and the store, so it goes before both.
  void cleanup() {
    _workspace.reset();
    _engine.reset();
    _api.reset();
    _fx.reset();
  }

  // --- notes dropped on rows ---------------------------------------------------------

  void dropOnScopesAndFilters_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("status");  // of the dropped note; "" none
    QTest::addColumn<QString>("notice");  // "" nothing happens
    QTest::addColumn<QString>("after");   // status|due|reminder|priority|pinned|published
    const QString due = QStringLiteral("2025-02-01T10:00:00.000Z");
    const QString today = QStringLiteral("2025-01-01T18:29:59.000Z");  // 23:59:59 at +05:30
    // Leaving the tasks clears all four task fields: status, due time, reminder and priority 2,
    // which becomes 0.
    QTest::newRow("task on Notes") << "notes" << "doing" << "Cleared task" << "NULL|NULL|NULL|0|0|0";
    QTest::newRow("note on Notes") << "notes" << "" << "" << "";
    // Only the status is new. The due time, reminder and priority the note still carried come back
    // into use.
    QTest::newRow("note on Tasks") << "tasks" << "" << "Made a task" << "todo|" + due + "|" + due + "|2|0|0";
    QTest::newRow("task on Tasks") << "tasks" << "doing" << "" << "";
    QTest::newRow("Canopy") << "canopy" << "" << "Added to Canopy" << "NULL|" + due + "|" + due + "|2|1|0";
    // Unlike the Tasks row, Inbox empties the due time, the reminder and the priority.
    QTest::newRow("task on Inbox") << "inbox" << "doing" << "Moved to Inbox" << "inbox|NULL|NULL|0|0|0";
    QTest::newRow("doing on Today") << "dueToday" << "doing" << "Due today" << "doing|" + today + "|" + due + "|2|0|0";
    QTest::newRow("inbox on Today") << "dueToday" << "inbox" << "Due today" << "todo|" + today + "|" + due + "|2|0|0";
    QTest::newRow("note on Today") << "dueToday" << "" << "Due today" << "todo|" + today + "|" + due + "|2|0|0";
    QTest::newRow("Published") << "published" << "" << "Published" << "NULL|" + due + "|" + due + "|2|0|1";
  }
  // Every row starts from one clean note with all its task fields set, so that a field which is
  // cleared can be told from one that is left alone.
  void dropOnScopesAndFilters() {
    QFETCH(QString, target);
    QFETCH(QString, status);
    QFETCH(QString, notice);
    QFETCH(QString, after);
    const QString due = QStringLiteral("2025-02-01T10:00:00.000Z");
    const QString id = addNote({});
    // A note without a status still carries the due time, reminder and priority it had.
    store().setNoteTaskLocal(id, status.isEmpty() ? std::optional<QString>() : status, due, due, 2);
    cleanAll();
    if (target == "notes") ops().dropNoteOnScope(NoteScope::notes, id);
    else if (target == "tasks") ops().dropNoteOnScope(NoteScope::tasks, id);
    else {
      const QMap<QString, QuickFilter::Value> filters{{"canopy", QuickFilter::canopy},
                                                       {"inbox", QuickFilter::inbox},
                                                       {"dueToday", QuickFilter::dueToday},
                                                       {"published", QuickFilter::published}};
      ops().dropNoteOnFilter(filters.value(target), id);
    }
    QCOMPARE(_notices, notice.isEmpty() ? QStringList() : QStringList{notice});
    // A drop that changes nothing must leave no trace: no notice, no revision and no dirty note to
    // send. One that does change something counts as a single revision.
    QCOMPARE(_revisions, notice.isEmpty() ? 0 : 1);
    QCOMPARE(dirtyIds(), notice.isEmpty() ? QStringList() : QStringList{id});
    if (after.isEmpty()) return;
    // Reads the columns straight from the database. The table holds one note, so the first row is
    // the right one, and COALESCE makes a null visible as a word instead of an empty string.
    QCOMPARE(_fx->raw()
                 .rows("SELECT COALESCE(status,'NULL'), COALESCE(due_at,'NULL'), COALESCE(reminder_at,'NULL'),"
                       " priority, pinned, published FROM notes")
                 .first()
                 .join(u'|'),
             after);
  }

  void dropOnTrashAndMissingNotes() {
    const QString id = addNote({});
    ops().dropNoteOnFilter(QuickFilter::trash, id);
    QCOMPARE(_notices, QStringList{"Moved to Trash"});
    QVERIFY(store().listNotes().isEmpty());
    _notices.clear();
    // A note that is not there: nothing on the rows that read it first.
    ops().dropNoteOnScope(NoteScope::tasks, QStringLiteral("01MISSING"));
    // The due time and tag rows need the note's present values before they can write, so a missing
    // id ends them quietly.
    ops().dropNoteOnFilter(QuickFilter::dueToday, QStringLiteral("01MISSING"));
    ops().dropNoteOnTag(QStringLiteral("work"), QStringLiteral("01MISSING"));
    QVERIFY(_notices.isEmpty());
  }

  void dropOnTag() {
    const QString id = addNote({"Work"});
    cleanAll();
    ops().dropNoteOnTag(QStringLiteral("work"), id);  // already there, in another case
    QVERIFY(_notices.isEmpty());
    QVERIFY(dirtyIds().isEmpty());
    // The new tag goes after the present ones and "Work" keeps its spelling.
    ops().dropNoteOnTag(QStringLiteral("home/garden"), id);
    QCOMPARE(tagsOf(id), (QStringList{"Work", "home/garden"}));
    QCOMPARE(_notices, QStringList{"Tagged #home/garden"});
    QCOMPARE(dirtyIds(), QStringList{id});
    // The first drop found its tag already there and added no revision, so this one is the only
    // one.
    QCOMPARE(_revisions, 1);
    // After the pane has gone the write still happens, without a notice.
    _shown = false;
    ops().dropNoteOnTag(QStringLiteral("later"), id);
    QCOMPARE(tagsOf(id).last(), QStringLiteral("later"));
    // Still the one notice from before, although the tag was written.
    QCOMPARE(_notices.size(), 1);
  }

  // --- create ------------------------------------------------------------------------

  void createThroughServer() {
    // Answers in lower case to a path sent with capitals, so the checks below can tell which of
    // the two is used.
    _api->server.route("POST", "/api/tags/new", [](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(QByteArray(R"({"path":"work/projects"})"));
    });
    _api->server.routeJson("GET", "/api/tags/tree", treeBody({{"t1", "work"}, {"t2", "work/projects"}}));
    wait(ops().createTag(QStringLiteral("Work/Projects")));
    const auto sent = _api->server.requestsTo("/api/tags/new");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].json().toObject().value("path").toString(), QStringLiteral("Work/Projects"));
    // The create answer holds no id, so "t2" can only have come from the tree fetched after it.
    QCOMPARE(store().tagIdForPath(QStringLiteral("work/projects")), std::optional<QString>("t2"));
    // The tag selected is the server's spelling, not the typed one.
    QCOMPARE(_workspace->activeTag(), std::optional<QString>("work/projects"));
    QCOMPARE(_revisions, 1);
    QVERIFY(_notices.isEmpty());
  }

  // Creating takes two requests, the create and then the tree, and a failure of either gives the
  // same notice and selects nothing. In the last row the server has accepted the tag by then.
  void createFailures_data() {
    QTest::addColumn<bool>("withBaseUrl");
    QTest::addColumn<int>("createStatus");
    QTest::addColumn<int>("treeStatus");
    QTest::newRow("no server") << false << 200 << 200;
    QTest::newRow("refused") << true << 400 << 200;
    QTest::newRow("tree fails") << true << 200 << 500;
  }
  void createFailures() {
    QFETCH(bool, withBaseUrl);
    QFETCH(int, createStatus);
    QFETCH(int, treeStatus);
    store().replaceTagMirror({mirrorTag("t0", "old")});
    // An empty base address with a token still in place: the client has nowhere to send to.
    if (!withBaseUrl) QVERIFY(finish(_api->client.saveConfig(QString(), QStringLiteral("tok-1"))));
    _api->server.routeJson("POST", "/api/tags/new", R"({"path":"x"})", createStatus);
    _api->server.routeJson("GET", "/api/tags/tree", treeBody({{"t1", "x"}}), treeStatus);
    wait(ops().createTag(QStringLiteral("x")));
    QCOMPARE(_notices, QStringList{"Could not create the tag."});
    QCOMPARE(store().tagMirrorCount(), 1);
    QCOMPARE(_workspace->activeTag(), std::nullopt);
    QCOMPARE(_revisions, 0);
  }

  // --- move --------------------------------------------------------------------------

  void moveThroughServer_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("activeAfter");
    // An active tag below the moved one is not followed down: "work/alpha/x" becomes
    // "personal/alpha", the moved tag itself.
    QTest::newRow("under a tag, active below") << "personal" << R"({"parent_id":"t3"})" << "work/alpha/x"
                                               << "personal/alpha";
    // The top has no id to name as parent, so the request carries a flag instead. An active tag
    // outside the moved branch stays.
    QTest::newRow("to the top, other active") << "" << R"({"to_root":true})" << "home" << "home";
  }
  void moveThroughServer() {
    QFETCH(QString, parent);
    QFETCH(QString, body);
    QFETCH(QString, active);
    QFETCH(QString, activeAfter);
    // The move goes by id, so both the tag and its new parent need a mirror row for the request to
    // be possible.
    store().replaceTagMirror({mirrorTag("t1", "work"), mirrorTag("t2", "work/alpha", "t1"), mirrorTag("t3", "personal")});
    const QString note = addNote({"work/alpha"});
    cleanAll();
    _workspace->selectTag(active);
    _api->server.routeJson("PATCH", "/api/tags/t2", "{}");
    const QString moved = parent.isEmpty() ? QStringLiteral("alpha") : parent + QStringLiteral("/alpha");
    // The tree the server gives after the move; the new path in the mirror is taken from it.
    _api->server.routeJson("GET", "/api/tags/tree", treeBody({{"t1", "work"}, {"t2", moved}, {"t3", "personal"}}));
    wait(ops().reparentTag(QStringLiteral("work/alpha"), parent));
    const auto sent = _api->server.requestsTo("/api/tags/t2");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QByteArray("PATCH"));
    // Compared byte for byte, so any further key in the request would fail here.
    QCOMPARE(sent[0].body, body.toUtf8());
    QCOMPARE(store().tagIdForPath(moved), std::optional<QString>("t2"));
    QCOMPARE(_workspace->activeTag(), std::optional<QString>(activeAfter));
    QCOMPARE(_notices, QStringList{"Moved"});
    QCOMPARE(_revisions, 1);
    // The server moves the notes; the device's copies are left to the next pull.
    QCOMPARE(tagsOf(note), QStringList{"work/alpha"});
    QVERIFY(dirtyIds().isEmpty());
  }

  // Every way in which the server's move can be impossible or fail. Each row ends in the same
  // notice, since the notes are rewritten on the device whatever the reason was, a refused token
  // included.
  void moveByRewrite_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("patchStatus");  // 0: no mirror row for the tag; -1: connection cut
    QTest::addColumn<bool>("parentKnown");
    QTest::addColumn<QString>("notice");
    QTest::newRow("tag only on notes") << "personal" << 0 << true << "Moved in 2 notes";
    QTest::newRow("parent only on notes") << "elsewhere" << 200 << false << "Moved in 2 notes";
    QTest::newRow("server unreachable") << "personal" << -1 << true << "Moved in 2 notes";
    QTest::newRow("server error") << "personal" << 500 << true << "Moved in 2 notes";
    QTest::newRow("unknown on server") << "personal" << 404 << true << "Moved in 2 notes";
    QTest::newRow("refused") << "personal" << 409 << true << "Moved in 2 notes";
    QTest::newRow("token refused") << "personal" << 401 << true << "Moved in 2 notes";
    QTest::newRow("read-only token") << "personal" << 403 << true << "Moved in 2 notes";
  }
  void moveByRewrite() {
    QFETCH(QString, parent);
    QFETCH(int, patchStatus);
    QFETCH(bool, parentKnown);
    QFETCH(QString, notice);
    std::vector<Json> mirror;
    if (patchStatus != 0) mirror.push_back(mirrorTag("t2", "work/alpha"));
    if (parentKnown) mirror.push_back(mirrorTag("t3", "personal"));
    store().replaceTagMirror(mirror);
    // Two notes lie in the moved branch, one of them below it and in another case. The third has
    // only the parent tag and must stay as it is.
    const QString a = addNote({"work/alpha"}), b = addNote({"Work/Alpha/deep", "x"}), c = addNote({"work"});
    cleanAll();
    _workspace->selectTag(QStringLiteral("work/alpha/deep"));
    TestHttpServer::Response patch = TestHttpServer::Response::json(QByteArray(R"({"error":"parent is a descendant"})"),
                                                                    patchStatus < 0 ? 200 : patchStatus);
    // The status is 200, but the connection closes before a byte is sent, so the client sees a
    // lost connection and no answer.
    if (patchStatus < 0) patch.closeAfterBytes = 0;
    _api->server.route("PATCH", "/api/tags/t2", [patch](const TestHttpServer::Request&) { return patch; });
    _api->server.routeJson("GET", "/api/tags/tree", "[]");
    wait(ops().reparentTag(QStringLiteral("work/alpha"), parent));
    QCOMPARE(_notices, QStringList{notice});
    // The server is asked once if both ids are known, and not at all if either is missing. A
    // failed request is not repeated.
    QCOMPARE(_api->server.requestsTo("/api/tags/t2").size(), patchStatus != 0 && parentKnown ? 1 : 0);
    QCOMPARE(tagsOf(a), QStringList{parent + "/alpha"});
    // The part below the moved tag is carried along: "Work/Alpha/deep" under "personal" becomes
    // "personal/alpha/deep". The unrelated "x" keeps its place.
    QCOMPARE(tagsOf(b), (QStringList{parent + "/alpha/deep", "x"}));
    QCOMPARE(tagsOf(c), QStringList{"work"});
    QCOMPARE(dirtyIds().size(), 2);
    QCOMPARE(_workspace->activeTag(), std::nullopt);  // a rewrite clears a tag under the old path
    QCOMPARE(_revisions, 1);
  }

  void moveToSameParentDoesNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("parent");
    QTest::newRow("same parent") << "work/alpha" << "work";
    QTest::newRow("top to top") << "alpha" << "";
  }
  // The new path would equal the old one, so the operation ends before any request, even for the
  // tree.
  void moveToSameParentDoesNothing() {
    QFETCH(QString, path);
    QFETCH(QString, parent);
    addNote({path});
    wait(ops().reparentTag(path, parent));
    QVERIFY(_api->server.requests().isEmpty());
    QVERIFY(_notices.isEmpty());
    QCOMPARE(_revisions, 0);
  }

  // --- rename and delete -------------------------------------------------------------

  void rename_data() {
    QTest::addColumn<int>("notes");
    QTest::addColumn<QString>("notice");
    QTest::newRow("one") << 1 << "Renamed in 1 note";
    QTest::newRow("two") << 2 << "Renamed in 2 notes";
    // A rename that finds no note still says so, with a count of 0.
    QTest::newRow("none") << 0 << "Renamed in 0 notes";
  }
  // The extra note tagged "home" is there to show that it is not counted.
  void rename() {
    QFETCH(int, notes);
    QFETCH(QString, notice);
    for (int i = 0; i < notes; ++i) addNote({"work/old"});
    addNote({"home"});
    ops().rewriteTag(QStringLiteral("work/old"), QStringLiteral("work/new"), QStringLiteral("Renamed"));
    QTRY_COMPARE(_notices, QStringList{notice});
    // Without a new path no notice is given, even though a verb is passed. The short run
    // afterwards lets a stray one arrive before the count is checked.
    ops().rewriteTag(QStringLiteral("home"), std::nullopt, QStringLiteral("Renamed"));
    TestWait::run(20);
    QCOMPARE(_notices.size(), 1);
  }

  // The hashtags in the text move with the tag: the next edit reads the note's tags from
  // its text again, and an old hashtag left there would bring the old tag back.
  void renameAndMoveRewriteBodies_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("renamed");  // to dev/code
    QTest::addColumn<QString>("moved");    // under tools
    QTest::newRow("descendant in text") << "Notes #dev/snippets/git here" << "Notes #dev/code/git here"
                                        << "Notes #tools/snippets/git here";
    QTest::newRow("line start and end") << "#dev/snippets\nuse it #dev/snippets" << "#dev/code\nuse it #dev/code"
                                        << "#tools/snippets\nuse it #tools/snippets";
    // The name has to end where the tag does: "snippetsX" only begins with the same letters.
    QTest::newRow("longer name stays") << "#dev/snippetsX and #dev/snippets" << "#dev/snippetsX and #dev/code"
                                       << "#dev/snippetsX and #tools/snippets";
    // Inline code and fenced blocks keep their text; the hashtag after the fence shows that
    // rewriting resumes there.
    QTest::newRow("code stays") << "`#dev/snippets/a`\n```\n#dev/snippets\n```\n#dev/snippets/b"
                                << "`#dev/snippets/a`\n```\n#dev/snippets\n```\n#dev/code/b"
                                << "`#dev/snippets/a`\n```\n#dev/snippets\n```\n#tools/snippets/b";
    // The same characters inside a link's address belong to the address, and changing them would
    // break the link.
    QTest::newRow("link addresses stay") << "[d](https://h/#dev/snippets) <https://h/#dev/snippets> #dev/snippets"
                                         << "[d](https://h/#dev/snippets) <https://h/#dev/snippets> #dev/code"
                                         << "[d](https://h/#dev/snippets) <https://h/#dev/snippets> #tools/snippets";
    // The matched part takes the new spelling and the rest keeps its own: "#Dev/Snippets/Git"
    // becomes "#dev/code/Git".
    QTest::newRow("several, any case") << "#dev/snippets #Dev/Snippets/Git #dev/snippets/git"
                                       << "#dev/code #dev/code/Git #dev/code/git"
                                       << "#tools/snippets #tools/snippets/Git #tools/snippets/git";
  }
  void renameAndMoveRewriteBodies() {
    QFETCH(QString, body);
    QFETCH(QString, renamed);
    QFETCH(QString, moved);
    // Stays in the store through both passes. Its tag shares a beginning with the renamed one, so
    // a loose match would change it and raise the count in the notice to 2.
    const QString other = store().upsertNoteLocal(QStringLiteral("#dev/snippetsX only"), {"dev/snippetsx"}).id;
    // One pass: a fresh note with the row's text, the operation, the checks, and the note removed
    // again so that the next pass also counts a single note.
    const auto rewrite = [&](const QString& verb, const QString& expected, const QString& newPath,
                             const std::function<void()>& run) {
      const QString id = addTaggedNote(body);
      cleanAll();
      _notices.clear();
      run();
      // Polled, because the rename is started without a future to wait on.
      QTRY_COMPARE(_notices, QStringList{verb + " in 1 note"});
      QCOMPARE(store().getNote(id)->body.value_or(QString()), expected);
      QCOMPARE(dirtyIds(), QStringList{id});
      // The next edit of the note reads its text as the editor does: the tags stay renamed.
      const QStringList tags = renameTagInList(hashtagsOf(body, {}), QStringLiteral("dev/snippets"), newPath);
      // For "#dev/snippets #Dev/Snippets/Git #dev/snippets/git" the text gives "dev/snippets" and
      // "dev/snippets/git", so a rename to "dev/code" must leave "dev/code" and "dev/code/git".
      QCOMPARE(tagsOf(id), tags);
      QCOMPARE(tagsAfterEdit(id), tags);
      store().deleteNoteLocal(id);
      cleanAll();
    };
    rewrite(QStringLiteral("Renamed"), renamed, QStringLiteral("dev/code"), [this] {
      ops().rewriteTag(QStringLiteral("dev/snippets"), QStringLiteral("dev/code"), QStringLiteral("Renamed"));
    });
    // The mirror is empty here, so the move has no ids to send and goes by rewriting the notes.
    rewrite(QStringLiteral("Moved"), moved, QStringLiteral("tools/snippets"),
            [this] { wait(ops().reparentTag(QStringLiteral("dev/snippets"), QStringLiteral("tools"))); });
    QCOMPARE(store().getNote(other)->body, std::optional<QString>("#dev/snippetsX only"));
  }

  void deleteEverywhere() {
    store().replaceTagMirror({mirrorTag("t1", "proj"), mirrorTag("t2", "proj/a", "t1"), mirrorTag("t9", "keep")});
    // The first two notes lie in the deleted branch, the second of them in another case. "project"
    // merely begins with the same letters.
    const QString a = addNote({"proj", "keep"}), b = addNote({"Proj/A/b"}), c = addNote({"project"});
    cleanAll();
    _workspace->selectTag(QStringLiteral("proj/a"));
    _api->server.routeJson("DELETE", "/api/tags/t1", R"({"error":"no"})", 500);
    _api->server.routeJson("DELETE", "/api/tags/t2", "{}");
    wait(ops().deleteTag(QStringLiteral("proj")));
    QStringList deleted;
    for (const auto& r : _api->server.requests())
      if (r.method == "DELETE") deleted << r.path;
    QCOMPARE(deleted.size(), 2);  // the first failed, the second was still tried
    // Compared as sets, so the order of the two requests is left open.
    QCOMPARE(QSet<QString>(deleted.begin(), deleted.end()), (QSet<QString>{"/api/tags/t1", "/api/tags/t2"}));
    QCOMPARE(tagsOf(a), QStringList{"keep"});
    QCOMPARE(tagsOf(b), QStringList());
    QCOMPARE(tagsOf(c), QStringList{"project"});
    QCOMPARE(dirtyIds().size(), 2);
    // Only "keep" is left: the row for "proj" goes from the mirror although the server refused to
    // delete it.
    QCOMPARE(store().tagMirrorCount(), 1);
    QCOMPARE(_notices, QStringList{"Removed from 2 notes"});
    // The active tag lay below the deleted one, so the selection is cleared with it.
    QCOMPARE(_workspace->activeTag(), std::nullopt);
  }

  void deleteWithoutServerStillRewrites() {
    // Neither address nor token, so only the device's own part of the delete can happen: the note
    // and the mirror row are still dealt with.
    QVERIFY(finish(_api->client.saveConfig(QString(), QString())));
    store().replaceTagMirror({mirrorTag("t1", "x")});
    addNote({"x"});
    wait(ops().deleteTag(QStringLiteral("x")));
    QCOMPARE(_notices, QStringList{"Removed from 1 note"});
    QCOMPARE(store().tagMirrorCount(), 0);
  }
};

// The futures, timers and test server need an event loop, but no display.
QTEST_GUILESS_MAIN(TestTagOperations)
#include "tst_tag_operations.moc"
