// What the note list's column reaches past its core, without a widget: the thumbnails'
// addresses, whether dictation is offered, the bodies cards read late from a real library
// file, and what runs after a sync.
#include <QtTest>

#include "app/api/sync_engine.h"
#include "app/state/note_list_reach.h"
#include "support/store_and_server_env.h"

class TestNoteListReach : public QObject {
  Q_OBJECT

  std::unique_ptr<StoreAndServerEnv> _env;

 private slots:
  void init() { _env = std::make_unique<StoreAndServerEnv>(); }
  void cleanup() { _env.reset(); }

  void theServerPartsFollowTheClient_data() {
    QTest::addColumn<QString>("client");  // none | unconfigured | configured
    QTest::addColumn<bool>("dictates");
    QTest::addColumn<bool>("makesNotes");
    QTest::addColumn<QString>("attachment");  // the address of "/api/attachments/a.png"; BASE the server's
    QTest::newRow("configured") << "configured" << true << true << "BASE/api/attachments/a.png";
    QTest::newRow("not set up") << "unconfigured" << false << true << "/api/attachments/a.png";
    QTest::newRow("no client") << "none" << false << false << "/api/attachments/a.png";
  }
  void theServerPartsFollowTheClient() {
    QFETCH(QString, client);
    QFETCH(bool, dictates);
    QFETCH(bool, makesNotes);
    QFETCH(QString, attachment);
    const NoteListReach reach(_env->client(client), _env->fx.store, nullptr);
    QCOMPARE(reach.serverConfigured(), dictates);
    QCOMPARE(reach.canCreateNotes(), makesNotes);
    const auto addressOf = reach.imageAddresses();
    QCOMPARE(addressOf(QStringLiteral("/api/attachments/a.png")),
             QString(attachment).replace(QStringLiteral("BASE"), _env->api.server.baseUrl()));
    QCOMPARE(addressOf(QStringLiteral("https://img.example/b.png")), QStringLiteral("https://img.example/b.png"));
  }

  // A card reads its body as the file holds it; once another library replaced it, none.
  void bodiesAreReadFromTheStoreWhileItIsOpen() {
    const QString id = _env->fx.store->upsertNoteLocal(QStringLiteral("first words"), {}).id;
    const auto bodies = NoteListReach(nullptr, _env->fx.store, nullptr).bodies();
    QCOMPARE(bodies(id), std::optional<QString>(QStringLiteral("first words")));
    QCOMPARE(bodies(QStringLiteral("no-such-note")), std::nullopt);
    const auto other = LocalStore::open(QStringLiteral("other.db"));
    QVERIFY(!_env->fx.store->isOpen());
    QCOMPARE(bodies(id), std::nullopt);
  }

  void whatFollowsASyncRuns_data() {
    QTest::addColumn<bool>("withEngine");
    QTest::newRow("at once without an engine") << false;
    QTest::newRow("once the sync ended") << true;
  }
  void whatFollowsASyncRuns() {
    QFETCH(bool, withEngine);
    std::unique_ptr<SyncEngine> engine;
    if (withEngine) engine = std::make_unique<SyncEngine>(&_env->api.client, _env->fx.store, nullptr);
    const NoteListReach reach(&_env->api.client, _env->fx.store, engine.get());
    QObject context;
    bool ran = false;
    reach.afterSync(&context, [&] { ran = true; });
    if (!withEngine) {
      QVERIFY(ran);
      return;
    }
    QTRY_VERIFY(ran);
    QVERIFY(!_env->api.server.requests().isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestNoteListReach)
#include "tst_note_list_reach.moc"
