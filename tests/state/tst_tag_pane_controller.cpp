// What the tag column reads and asks, without a widget: the tags of a real library file,
// the sync's progress and the Canopy toggle on the test server.
#include <QSignalSpy>
#include <QtTest>

#include "app/api/sync_engine.h"
#include "app/state/pinned_tags_store.h"
#include "app/state/tag_pane_controller.h"
#include "support/store_and_server_env.h"

// The controller takes three parts that may be null: the API client, the note store and the sync
// engine. The tests leave them out in turn to see what the column can still do, so canReadTags,
// hasSync and hasClient each follow one part.
class TestTagPaneController : public QObject {
  Q_OBJECT

  std::unique_ptr<StoreAndServerEnv> _env;

  // Waits for the read to finish before asking for its result. A read that does not finish gives
  // one marker tag with count 0, so the comparison in the caller fails with a readable value
  // instead of waiting on result().
  QList<Tag> read(TagPaneController& tags) {
    QFuture<QList<Tag>> f = tags.readTags();
    if (!finish(f)) return {{QStringLiteral("<unfinished>"), 0}};
    return f.result();
  }

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void init() { _env = std::make_unique<StoreAndServerEnv>(); }
  void cleanup() { _env.reset(); }

  // Read through a connection of its own, as the file holds them at each read.
  void theTagsAreReadAsTheFileHoldsThem() {
    _env->fx.store->upsertNoteLocal(QStringLiteral("a"), {QStringLiteral("work/ideas"), QStringLiteral("home")});
    _env->fx.store->upsertNoteLocal(QStringLiteral("b"), {QStringLiteral("work")});
    TagPaneController tags(nullptr, _env->fx.store, nullptr);
    QVERIFY(tags.canReadTags());
    const QList<Tag> first = read(tags);
    QVERIFY(!first.isEmpty());
    QCOMPARE(first, _env->fx.store->allTags());
    _env->fx.store->upsertNoteLocal(QStringLiteral("c"), {QStringLiteral("later")});
    const QList<Tag> second = read(tags);
    QCOMPARE(second, _env->fx.store->allTags());
    // Only note c carries this tag, so its count is 1; finding it shows that the second read did
    // not reuse the first answer.
    QVERIFY(second.contains(Tag{QStringLiteral("later"), 1}));
  }

  void withoutAStoreNothingIsRead() {
    TagPaneController tags(&_env->api.client, nullptr, nullptr);
    QVERIFY(!tags.canReadTags());
    QVERIFY(failureOf(tags.readTags()) != nullptr);
  }

  void theSyncProgressIsFollowed() {
    TagPaneController without(&_env->api.client, _env->fx.store, nullptr);
    QVERIFY(!without.hasSync());
    QCOMPARE(without.syncProgress(), 0.0);

    SyncEngine engine(&_env->api.client, _env->fx.store, nullptr);
    engine.setTiming({3600 * 1000, 3600 * 1000});  // kicked, never run here
    TagPaneController tags(&_env->api.client, _env->fx.store, &engine);
    QVERIFY(tags.hasSync());
    QSignalSpy moved(&tags, &TagPaneController::syncProgressChanged);
    // The signal is counted straight after the set, with no wait in between, so the change must be
    // passed on within this call.
    engine.progress.set(0.25);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(tags.syncProgress(), 0.25);
  }

  void theCanopyToggleNeedsAClient_data() {
    QTest::addColumn<bool>("withClient");
    QTest::addColumn<QStringList>("pinned");
    QTest::newRow("with a client") << true << QStringList({"inbox", "work/ideas"});
    QTest::newRow("without") << false << QStringList({"inbox"});
  }
  void theCanopyToggleNeedsAClient() {
    QFETCH(bool, withClient);
    QFETCH(QStringList, pinned);
    _env->api.server.routeJson("PUT", QStringLiteral("/api/canopy"), "{}");
    // The pinned list lives in a singleton that outlasts a row. Loading it from preferences that
    // hold only inbox keeps the first row's work/ideas out of the second.
    _env->api.prefs.setStringList(QStringLiteral("corvel.pinnedTags"), {"inbox"});
    PinnedTagsStore::instance().loadLocal(_env->api.prefs);
    TagPaneController tags(withClient ? &_env->api.client : nullptr, _env->fx.store, nullptr);
    QCOMPARE(tags.hasClient(), withClient);
    tags.toggleCanopy(QStringLiteral("work/ideas"));
    // Checked without a wait: the local list has to change before the server's answer can be
    // handled.
    QCOMPARE(PinnedTagsStore::instance().value(), pinned);
    if (withClient) QTRY_COMPARE(_env->api.server.requestsTo("PUT", QStringLiteral("/api/canopy")).size(), 1);
    else QCOMPARE(_env->api.server.requestsTo("PUT", QStringLiteral("/api/canopy")).size(), 0);
  }
};

QTEST_GUILESS_MAIN(TestTagPaneController)
#include "tst_tag_pane_controller.moc"
