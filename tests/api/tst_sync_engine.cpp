#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include "app/api/api_exception.h"
#include "app/api/sync_engine.h"
#include "app/api/sync_service.h"
#include "app/api/unauthorized.h"
#include "support/feed_server.h"
#include "support/store_fixture.h"
#include "support/sync_test_env.h"
#include "support/test_wait.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

namespace {
QByteArray noteJson(const QString& id, const QString& body, const QString& updatedAt = "2030-01-01T00:00:00.000Z") {
  return QStringLiteral(R"({"id":"%1","title":"%2","body":"%2","tags":[],"created_at":"%3","updated_at":"%3"})")
      .arg(id, body, updatedAt)
      .toUtf8();
}

QByteArray tagJson(const QString& id, const QString& path) {
  return QStringLiteral(R"({"id":"%1","parent_id":null,"name":"%2","path":"%2","count":1,"pinned":false})")
      .arg(id, path)
      .toUtf8();
}

QByteArray change(qint64 seq, const char* entity, const char* id, const char* op) {
  return QStringLiteral(R"({"seq":%1,"entity":"%2","entity_id":"%3","op":"%4"})")
      .arg(seq)
      .arg(QLatin1String(entity), QLatin1String(id), QLatin1String(op))
      .toUtf8();
}

QStringList idsOf(const QJsonValue& list) {
  QStringList out;
  for (const QJsonValue& v : list.toArray()) out << v.toObject().value("id").toString();
  return out;
}
}  // namespace

using EngineEnv = SyncTestEnv;

class TestSyncEngine : public QObject {
  Q_OBJECT

 private slots:
  void endToEnd() {
    EngineEnv env;
    const Note mine = env.store().upsertNoteLocal("Mine", {});
    const Note gone = env.store().upsertNoteLocal("Gone soon", {});
    env.store().markNotesClean(env.store().dirtyNotePayloads());
    env.store().setNoteTagsLocal(mine.id, {"a"});
    env.store().upsertNoteLocal("Second", {});
    env.feed.pageSize = 2;
    env.feed.putTag("t1", tagJson("t1", "work"));  // 1
    env.feed.putNote("s1", noteJson("s1", "One"));  // 2
    env.feed.putNote("s2", noteJson("s2", "Two"));  // 3
    env.feed.putNote("s1", noteJson("s1", "One again"));  // 4
    env.feed.remove("note", gone.id);  // 5
    env.feed.putTag("t2", tagJson("t2", "home"));  // 6
    env.feed.remove("tag", "t1");  // 7
    QSignalSpy synced(&env.engine, &SyncEngine::synced);

    QVERIFY(finish(env.engine.syncNow()));
    // Dirty rows went out once and are clean now.
    QCOMPARE(env.feed.pushes.size(), 1);
    QCOMPARE(idsOf(env.feed.pushes[0].value("notes")).size(), 2);
    QVERIFY(env.feed.pushes[0].value("tasks").toArray().isEmpty());
    QVERIFY(env.store().dirtyNotePayloads().empty());
    // The feed was read page by page from "since" 0 to an empty page.
    QCOMPARE(env.feed.sinceAsked, (QList<qint64>{0, 2, 4, 6, 7}));
    QCOMPARE(env.feed.noteBatches, (QList<QStringList>{{"s1"}, {"s2", "s1"}}));
    QCOMPARE(env.store().getNote("s1")->body, std::optional<QString>("One again"));
    QVERIFY(env.store().getNote("s2"));
    QVERIFY(!env.store().getNote(gone.id));
    QVERIFY(env.store().getNote(mine.id));
    // The mirror was filled from the tree, then followed the feed's tag changes.
    QVERIFY(!env.store().tagIdForPath("work"));
    QCOMPARE(env.store().tagIdForPath("home"), std::optional<QString>("t2"));
    QCOMPARE(env.store().getCursor(env.scope()), 7);
    QCOMPARE(env.store().getCursor(QStringLiteral("https://other.example")), 0);
    QVERIFY(env.engine.lastSyncedAt.value());
    QCOMPARE(env.store().getLastSyncedAt(env.scope()), env.engine.lastSyncedAt.value());
    QCOMPARE(synced.size(), 1);
    QVERIFY(!env.engine.syncing.value());
    QVERIFY(!env.engine.lastError.value());

    // A second run has nothing to push and starts at the stored cursor.
    env.feed.sinceAsked.clear();
    QVERIFY(finish(env.engine.syncNow()));
    QCOMPARE(env.feed.pushes.size(), 1);
    QCOMPARE(env.feed.sinceAsked, QList<qint64>{7});
  }

  void latestChangePerIdWins() {
    EngineEnv env;
    env.feed.putNote("A", noteJson("A", "a"));
    env.feed.putNote("B", noteJson("B", "b"));
    env.feed.putNote("C", noteJson("C", "c"));
    QVERIFY(finish(env.engine.syncNow()));
    env.feed.noteBatches.clear();
    env.feed.addRawChange(9, change(9, "note", "A", "delete"));
    env.feed.addRawChange(7, change(7, "note", "A", "upsert"));  // older: skipped
    env.feed.addRawChange(8, change(8, "note", "B", "delete"));
    env.feed.addRawChange(8, change(8, "note", "B", "upsert"));  // equal: the later one wins
    env.feed.addRawChange(10, change(10, "board", "x", "upsert"));  // counts for the cursor only
    env.feed.addRawChange(10, "[1]");
    env.feed.addRawChange(10, R"({"seq":10,"entity":""})");
    QVERIFY(finish(env.engine.syncNow()));
    QCOMPARE(env.feed.noteBatches, QList<QStringList>{{"B"}});
    QVERIFY(!env.store().getNote("A"));
    QVERIFY(env.store().getNote("B"));
    QCOMPARE(env.store().getCursor(env.scope()), 10);
  }

  void pageWithoutNewsEndsThePull() {
    EngineEnv env;
    env.store().setCursor(env.scope(), 20);
    env.feed.addRawChange(21, change(20, "note", "n", "upsert"));  // served, but not beyond the cursor
    QVERIFY(finish(env.engine.syncNow()));
    QCOMPARE(env.feed.sinceAsked, QList<qint64>{20});
    QCOMPARE(env.store().getCursor(env.scope()), 20);

    // A page without "changes", or with a list that is not one, ends the pull; the run
    // still succeeds.
    for (const char* page : {R"({"cursor":30})", R"({"changes":{"seq":30}})", "[]"}) {
      env.feed.sinceAsked.clear();
      env.feed.scriptedPages = {page};
      QVERIFY(finish(env.engine.syncNow()));
      QCOMPARE(env.feed.sinceAsked, QList<qint64>{20});
      QVERIFY(env.engine.lastSyncedAt.value());
      QVERIFY(!env.engine.lastError.value());
    }
  }

  void progressAboveFiftyChanges_data() {
    QTest::addColumn<int>("changes");
    QTest::addColumn<bool>("shown");
    QTest::newRow("50") << 50 << false;
    QTest::newRow("51") << 51 << true;
  }

  void progressAboveFiftyChanges() {
    QFETCH(int, changes);
    QFETCH(bool, shown);
    EngineEnv env;
    env.feed.pageSize = 10;
    for (int i = 0; i < changes; ++i) env.feed.addRawChange(i + 1, change(i + 1, "other", "x", "upsert"));
    QList<double> seen;
    connect(&env.engine.progress, &ObservableBase::changed, this, [&]() { seen << env.engine.progress.value(); });
    QVERIFY(finish(env.engine.syncNow()));
    if (!shown) {
      QVERIFY(seen.isEmpty());
    } else {
      QVERIFY(seen.size() >= 6);
      QVERIFY(std::is_sorted(seen.begin(), seen.end() - 1));
      QCOMPARE(seen[seen.size() - 2], 1.0);
      QCOMPARE(seen.last(), 0.0);
    }
    QCOMPARE(env.engine.progress.value(), 0.0);
  }

  void headFailureRunsWithoutProgress() {
    EngineEnv env;
    env.feed.failWith.insert("/sync/head", 500);
    env.feed.failWith.insert("/api/tags/tree", 500);  // the mirror fill may fail too
    for (int i = 0; i < 60; ++i) env.feed.addRawChange(i + 1, change(i + 1, "other", "x", "upsert"));
    QList<double> seen;
    connect(&env.engine.progress, &ObservableBase::changed, this, [&]() { seen << env.engine.progress.value(); });
    QVERIFY(finish(env.engine.syncNow()));
    QVERIFY(seen.isEmpty());
    QCOMPARE(env.store().getCursor(env.scope()), 60);
  }

  void runDuringRunIsDropped() {
    EngineEnv env;
    env.store().upsertNoteLocal("dirty", {});
    env.feed.pushDelayMs = 100;
    QFuture<void> first = env.engine.syncNow();
    QVERIFY(env.engine.syncing.value());
    QFuture<void> second = env.engine.syncNow();
    QVERIFY(second.isFinished());
    QFuture<void> full = env.engine.fullResync();
    QVERIFY(full.isFinished());
    QVERIFY(!failureOf(full));
    QVERIFY(finish(first));
    QCOMPARE(env.feed.pushes.size(), 1);
    QCOMPARE(env.feed.sinceAsked.size(), 1);
  }

  void unauthorizedPushEndsTheRun() {
    EngineEnv env;
    env.store().upsertNoteLocal("dirty", {});
    env.feed.pushStatus = 401;
    QVERIFY(finish(env.engine.syncNow()));
    QVERIFY(env.engine.unauthorized.value());
    QVERIFY(!env.engine.lastSyncedAt.value());
    QVERIFY(env.feed.sinceAsked.isEmpty());
    QCOMPARE(env.store().dirtyNotePayloads().size(), size_t(1));

    env.feed.pushStatus = 200;
    QVERIFY(finish(env.engine.syncNow()));
    QVERIFY(!env.engine.unauthorized.value());
    QVERIFY(env.engine.lastSyncedAt.value());
  }

  // A failed push still pulls, but the run is not reported as synced.
  void failedPushIsNoSuccess() {
    EngineEnv env;
    env.store().upsertNoteLocal("dirty", {});
    env.feed.putNote("s1", noteJson("s1", "From the server"));
    env.feed.pushStatus = 500;
    QSignalSpy synced(&env.engine, &SyncEngine::synced);
    QVERIFY(finish(env.engine.syncNow()));
    QVERIFY(env.store().getNote("s1"));
    QCOMPARE(env.store().dirtyNotePayloads().size(), size_t(1));
    QVERIFY(!env.engine.lastSyncedAt.value());
    QVERIFY(!env.store().getLastSyncedAt(env.scope()));
    QCOMPARE(env.engine.lastError.value(), std::optional<QString>("Request failed (500)."));
    QCOMPARE(synced.size(), 1);  // the panes still reload what was merged

    env.feed.pushStatus = 200;
    QVERIFY(finish(env.engine.syncNow()));
    QVERIFY(env.engine.lastSyncedAt.value());
    QVERIFY(!env.engine.lastError.value());

    // A failing pull keeps the last good time and says why.
    const auto before = env.engine.lastSyncedAt.value();
    env.feed.failWith.insert("/sync/changes", 502);
    QVERIFY(finish(env.engine.syncNow()));
    QCOMPARE(env.engine.lastSyncedAt.value(), before);
    QCOMPARE(env.engine.lastError.value(), std::optional<QString>("failing on purpose"));
  }

  void editDuringPushStaysDirty() {
    EngineEnv env;
    const Note note = env.store().upsertNoteLocal("v1", {});
    env.feed.pushDelayMs = 100;
    QFuture<void> run = env.engine.syncNow();
    QTRY_COMPARE(env.feed.pushes.size(), 1);
    env.store().upsertNoteLocal("v2", {}, {.id = note.id});
    QVERIFY(finish(run));
    const auto dirty = env.store().dirtyNotePayloads();
    QCOMPARE(dirty.size(), size_t(1));
    QCOMPARE(QString::fromStdString(dirty[0]["body"].get<std::string>()), QStringLiteral("v2"));
  }

  // A write made while a run is going, after its push, is pushed by a run of its own.
  void writeDuringARunIsPushedAfterIt() {
    EngineEnv env;
    env.engine.setTiming({40, 40});
    const Note note = env.store().upsertNoteLocal("v1", {});
    env.feed.pushDelayMs = 150;
    QFuture<void> run = env.engine.syncNow();
    QTRY_COMPARE(env.feed.pushes.size(), 1);
    env.store().upsertNoteLocal("v2", {}, {.id = note.id});
    env.engine.kickAfterLocalWrite();
    QVERIFY(finish(run));
    QTRY_COMPARE(env.feed.pushes.size(), 2);
    QCOMPARE(env.feed.pushes.last().value("notes").toArray().at(0).toObject().value("body").toString(), QString("v2"));
    QTRY_VERIFY(env.store().dirtyNotePayloads().empty());
  }

  void kickAfterLocalWriteDebounces() {
    EngineEnv env;
    env.engine.setTiming({120, 60});
    QElapsedTimer clock;
    for (int i = 0; i < 3; ++i) {
      // Started before the kick, so the clock never reads less than the debounce waited.
      clock.start();
      env.engine.kickAfterLocalWrite();
      TestWait::run(40);
    }
    QTRY_COMPARE(env.feed.sinceAsked.size(), 1);
    QVERIFY(clock.elapsed() >= 120);
    TestWait::run(200);
    QCOMPARE(env.feed.sinceAsked.size(), 1);

    // With no server configured nothing starts.
    finish(env.api.client.saveConfig(QString(), QString()));
    env.engine.kickAfterLocalWrite();
    TestWait::run(200);
    QCOMPARE(env.feed.sinceAsked.size(), 1);
  }

  void liveChangesStartOneRun() {
    EngineEnv env;
    env.engine.setTiming({120, 80});
    env.api.server.route("GET", "/sync/stream", [](const Request&) { return eventStream(); });
    env.service.start();
    QTRY_VERIFY(env.service.connected.value());
    QElapsedTimer clock;
    for (int i = 1; i <= 3; ++i) {
      env.api.server.pushStream(change(i, "note", "n", "upsert").prepend("data: ").append('\n'));
      clock.start();
      TestWait::run(30);
    }
    QTRY_COMPARE(env.feed.sinceAsked.size(), 1);
    QVERIFY(clock.elapsed() >= 80);
    TestWait::run(150);
    QCOMPARE(env.feed.sinceAsked.size(), 1);
  }

  void fullResync() {
    EngineEnv env;
    env.feed.putTag("t1", tagJson("t1", "work"));
    env.feed.putNote("s1", noteJson("s1", "Server", "2020-01-01T00:00:00.000Z"));
    QVERIFY(finish(env.engine.syncNow()));
    // A clean local copy newer than the server's stays on an ordinary run ...
    env.store().mergeRemoteNotesBatch({Note::fromJson(Json::parse(noteJson("s1", "Newer here").toStdString()))});
    env.store().upsertTagsBatch({Json::parse(tagJson("t9", "stale").toStdString())});
    env.feed.sinceAsked.clear();
    QVERIFY(finish(env.engine.fullResync()));
    // ... and gives way to the server's on a full one, which reads the feed from 0.
    QCOMPARE(env.feed.sinceAsked.first(), 0);
    QCOMPARE(env.store().getNote("s1")->body, std::optional<QString>("Server"));
    QVERIFY(!env.store().tagIdForPath("stale"));
    QVERIFY(env.store().tagIdForPath("work"));

    // Its failures reach the caller.
    env.feed.failWith.insert("/api/tags/tree", 500);
    const auto error = failure<ApiException>(env.engine.fullResync());
    QVERIFY(error);
    QCOMPARE(error->status(), std::optional<int>(500));
    env.feed.failWith.clear();
    env.feed.failWith.insert("/sync/changes", 401);
    QVERIFY(failure<Unauthorized>(env.engine.fullResync()));
    QVERIFY(env.engine.unauthorized.value());
  }

  // Whatever a run merged is announced, also when a later page or batch fails: the panes
  // reload it instead of showing an empty library.
  void aRunThatFailsLaterStillAnnouncesWhatItMerged_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("refused");
    QTest::newRow("401 on the second page") << "/sync/changes" << 401 << true;
    QTest::newRow("failing second notes batch") << "/api/notes/batch" << 500 << false;
    QTest::newRow("failing second tag batch") << "/api/tags/batch" << 500 << false;
  }
  void aRunThatFailsLaterStillAnnouncesWhatItMerged() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(bool, refused);
    EngineEnv env;
    env.feed.pageSize = 2;
    env.feed.putNote("s1", noteJson("s1", "One"));  // 1
    env.feed.putTag("t1", tagJson("t1", "work"));  // 2
    env.feed.putNote("s2", noteJson("s2", "Two"));  // 3
    env.feed.putTag("t2", tagJson("t2", "home"));  // 4
    env.feed.failWith.insert(path, status);
    env.feed.faultsFrom.insert(path, 1);
    QSignalSpy changed(&env.engine, &SyncEngine::storeChanged);
    QSignalSpy synced(&env.engine, &SyncEngine::synced);
    QVERIFY(finish(env.engine.syncNow()));
    QVERIFY(env.store().getNote("s1"));
    QCOMPARE(env.store().getCursor(env.scope()), 2);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(synced.size(), 0);
    QCOMPARE(env.engine.unauthorized.value(), refused);

    env.feed.failWith.remove(path);
    QVERIFY(finish(env.engine.syncNow()));
    QVERIFY(env.store().getNote("s2"));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(synced.size(), 1);
  }

  // A feed whose cursor always moves on is not followed for ever in one run: the run ends
  // after its time bound as a good one, and the next goes on from the stored cursor.
  void aRunEndsAfterItsTimeBound() {
    EngineEnv env;
    for (int seq = 1; seq <= 5; ++seq)
      env.feed.scriptedPages.append(
          QStringLiteral(R"({"changes":[{"seq":%1,"entity":"other","entity_id":"x%1","op":"upsert"}]})").arg(seq).toUtf8());
    env.engine.setTiming({600, 300, 0, 60000});  // no time at all: one page a run
    QSignalSpy synced(&env.engine, &SyncEngine::synced);
    QVERIFY(finish(env.engine.syncNow()));
    QCOMPARE(env.store().getCursor(env.scope()), 1);
    QCOMPARE(synced.size(), 1);
    QVERIFY(!env.engine.isBusy());
    QVERIFY(finish(env.engine.syncNow()));
    QCOMPARE(env.store().getCursor(env.scope()), 2);
  }

  // The pages merge on a connection of the engine's own while the user goes on writing on
  // the window's: whichever commits first, every note the user edited keeps the edit and
  // stays dirty for the next push; the others take the server's copy.
  void localEditsDuringTheMergesStayTheUsers() {
    EngineEnv env;
    env.feed.pageSize = 10;
    constexpr int kNotes = 300;
    for (int i = 0; i < kNotes; ++i) env.feed.putNote(QString::number(i), noteJson(QString::number(i), "first"));
    QVERIFY(finish(env.engine.syncNow(), 30000));
    for (int i = 0; i < kNotes; ++i)
      env.feed.putNote(QString::number(i), noteJson(QString::number(i), "server", "2031-01-01T00:00:00.000Z"));

    QSet<QString> edited;
    int next = kNotes - 1;  // from the last page back, so that edits meet pages not merged yet
    QFuture<void> run = env.engine.syncNow();
    QVERIFY(TestWait::until(
        [&] {
          if (next >= 0) {
            const QString id = QString::number(next--);
            env.store().upsertNoteLocal(QStringLiteral("mine"), {}, {.id = id});
            edited.insert(id);
          }
          return run.isFinished();
        },
        30000));
    QVERIFY(!env.engine.lastError.value());
    QVERIFY(!edited.isEmpty());
    QSet<QString> dirty;
    for (const Json& payload : env.store().dirtyNotePayloads()) dirty.insert(QString::fromStdString(payload["id"].get<std::string>()));
    QCOMPARE(dirty, edited);
    for (int i = 0; i < kNotes; ++i) {
      const QString id = QString::number(i);
      QCOMPARE(env.store().getNote(id)->body, edited.contains(id) ? QStringLiteral("mine") : QStringLiteral("server"));
    }
  }

  // An engine that goes while its pages merge (the app quits) rolls back the page under
  // way and drops those queued: the stored cursor names exactly the pages stored, and
  // the next run goes on from there.
  void anEngineThatGoesMidPullLeavesAResumableStore() {
    EngineEnv env;
    env.feed.pageSize = 20;
    constexpr int kNotes = 400;
    for (int i = 0; i < kNotes; ++i) env.feed.putNote(QString::number(i), noteJson(QString::number(i), "x"));
    auto engine = std::make_unique<SyncEngine>(&env.api.client, env.fx.store, nullptr);
    engine->syncNow();
    QTRY_VERIFY(env.feed.noteBatches.size() >= 4);
    engine.reset();
    const qint64 cursor = env.store().getCursor(env.scope());
    const qsizetype stored = env.store().allNoteIds().size();
    QCOMPARE(stored, qsizetype(cursor));  // one change a note, in order: the cursor counts them
    QVERIFY(cursor < kNotes);

    QVERIFY(finish(env.engine.syncNow(), 30000));
    QCOMPARE(env.store().allNoteIds().size(), kNotes);
    QCOMPARE(env.feed.sinceAsked.value(env.feed.sinceAsked.size() - 1), qint64(kNotes));
  }

  // The pages' commits are not flushed one by one: when the run ends, what it merged (and
  // the cursor with it) is in the database file itself, not only in the log beside it.
  void aFinishedRunLeavesItsMergesInTheFileItself() {
    EngineEnv env;
    env.feed.pageSize = 25;
    constexpr int kNotes = 200;
    for (int i = 0; i < kNotes; ++i) env.feed.putNote(QString::number(i), noteJson(QString::number(i), "x"));
    env.feed.putTag("t1", tagJson("t1", "work"));
    QVERIFY(finish(env.engine.syncNow(), 30000));
    QVERIFY(!env.engine.lastError.value());

    QTemporaryDir copy;
    const QString alone = copy.filePath(QStringLiteral("alone.db"));
    QVERIFY(QFile::copy(env.fx.dir.filePath(QStringLiteral("corvel.db")), alone));
    SqliteFixture file(alone);
    QCOMPARE(file.rows("SELECT COUNT(*) FROM notes"), (QList<QStringList>{{QString::number(kNotes)}}));
    QCOMPARE(file.rows("SELECT path FROM tags"), (QList<QStringList>{{"work"}}));
    QCOMPARE(file.rows("SELECT value FROM meta WHERE key LIKE 'cursor::%'"),
             (QList<QStringList>{{QString::number(kNotes + 1)}}));
  }

  // The log outgrows its usual size while the merges outrun their checkpoints (here a
  // reader holds them back for the whole run); once the log starts afresh, what is left of
  // it beside the file is bounded all the same.
  void aLargeRunLeavesABoundedLog() {
    EngineEnv env;
    env.feed.pageSize = 50;
    constexpr int kNotes = 400;
    const QString body(64 * 1024, QLatin1Char('x'));  // 25 MB in all
    for (int i = 0; i < kNotes; ++i) env.feed.putNote(QString::number(i), noteJson(QString::number(i), body));
    {
      SqliteFixture reader = env.fx.raw();
      reader.exec("BEGIN");
      QCOMPARE(reader.rows("SELECT COUNT(*) FROM notes"), (QList<QStringList>{{"0"}}));
      QVERIFY(finish(env.engine.syncNow(), 60000));
      reader.exec("COMMIT");
    }
    QVERIFY(!env.engine.lastError.value());
    const QFileInfo log(env.fx.dir.filePath(QStringLiteral("corvel.db-wal")));
    QVERIFY(log.size() > 16 * 1024 * 1024);
    // The first write copies the log in, the next starts it afresh.
    env.store().upsertNoteLocal(QStringLiteral("after"), {});
    env.store().upsertNoteLocal(QStringLiteral("and again"), {});
    QVERIFY2(QFileInfo(log.filePath()).size() <= 16 * 1024 * 1024, qPrintable(QString::number(QFileInfo(log.filePath()).size())));
    QCOMPARE(env.store().allNoteIds().size(), kNotes + 2);
  }

  void statusAndDispose() {
    EngineEnv env;
    env.store().setLastSyncedAt(env.scope(), "2025-03-01T10:00:00.000Z");
    env.engine.loadStatus();
    QCOMPARE(env.engine.lastSyncedAt.value(), std::optional<QString>("2025-03-01T10:00:00.000Z"));

    QSignalSpy synced(&env.engine, &SyncEngine::synced);
    env.feed.putNote("s1", noteJson("s1", "x"));
    env.feed.pushDelayMs = 80;
    env.store().upsertNoteLocal("dirty", {});
    QFuture<void> run = env.engine.syncNow();
    env.engine.dispose();
    QVERIFY(finish(run));
    QVERIFY(env.store().getNote("s1"));  // it finished against its store
    QCOMPARE(synced.size(), 0);
    QVERIFY(finish(env.engine.syncNow()));
    QCOMPARE(env.feed.pushes.size(), 1);

    finish(env.api.client.saveConfig(QString(), QString()));
    env.engine.loadStatus();
    QVERIFY(!env.engine.lastSyncedAt.value());
  }
};

QTEST_GUILESS_MAIN(TestSyncEngine)
#include "tst_sync_engine.moc"
