// The knowledge packs as the server has them, without a widget: the two lists, the
// install from the catalog and the import of a pack file.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/state/knowledge_packs_controller.h"
#include "state/delayed_route.h"
#include "support/api_test_env.h"

class TestKnowledgePacksController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  // Made by the tests themselves rather than by init, because the lists have to be routed before
  // the first reload.
  std::unique_ptr<KnowledgePacksController> packs;
  QTemporaryDir dir;

  void routeLists(const QByteArray& catalog, int catalogStatus, const QByteArray& installed, int installedStatus) {
    env->server.routeJson("GET", QStringLiteral("/api/packs/catalog"), catalog, catalogStatus);
    env->server.routeJson("GET", QStringLiteral("/api/packs"), installed, installedStatus);
  }
  // A controller whose first reload has finished.
  void startPacks() {
    // loading() is already true when reload returns, and a single reloaded signal covers both
    // lists. The spy is set up before the reload so that the signal cannot be missed.
    packs = std::make_unique<KnowledgePacksController>(&env->client);
    QSignalSpy reloaded(packs.get(), &KnowledgePacksController::reloaded);
    packs->reload();
    QVERIFY(packs->loading());
    QTRY_COMPARE(reloaded.size(), 1);
  }
  // Writes a file for the import and gives back its path, or an empty one if it cannot be opened.
  // The bytes are flushed when the QFile is destroyed on return, so the controller finds them on
  // disk.
  QString file(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    return f.fileName();
  }

 private slots:
  void init() { env = std::make_unique<ApiTestEnv>(); }
  void cleanup() {
    packs.reset();
    env.reset();
  }

  void theListsAreDecoded() {
    // Fields of the wrong type fall back one by one without losing the entry: 12.7 notes become
    // 12, the text "3" becomes 0, the text "true" becomes false and a numeric title becomes empty.
    // Entries that are not objects ("x", 5, null) are left out, while an empty object is kept with
    // defaults.
    routeLists(R"({"items":[{"slug":"guide","title":"Agent Guide","summary":"How to.","author":"Corvel",)"
               R"("note_count":12.7,"system":true},{"slug":"tools","system":"true","note_count":"3","title":7},"x",5]})",
               200, R"({"items":[{"slug":"guide","title":"Agent Guide","version":3,"note_count":12},{},null]})", 200);
    startPacks();
    QVERIFY(!packs->loading());
    QCOMPARE(packs->catalog(), (QList<CatalogPack>{{"guide", "Agent Guide", "Corvel", "How to.", 12, true},
                                                   {"tools", "", "", "", 0, false}}));
    // A pack without a version is at its first.
    QCOMPARE(packs->installed(), (QList<InstalledPack>{{"guide", "Agent Guide", 3, 12}, {"", "", 1, 0}}));
    QVERIFY(!packs->error().has_value());
    // A blank search asks the whole catalog; another is sent trimmed.
    QVERIFY(!env->server.requestsTo(QStringLiteral("/api/packs/catalog")).last().query.hasQueryItem("q"));
    // The query is kept with its blanks and trimmed for the request: " cats " is asked for as
    // "cats".
    packs->setQuery(QStringLiteral(" cats "));
    QSignalSpy reloaded(packs.get(), &KnowledgePacksController::reloaded);
    packs->reload();
    QTRY_COMPARE(reloaded.size(), 1);
    QCOMPARE(env->server.requestsTo(QStringLiteral("/api/packs/catalog")).last().query.queryItemValue("q"),
             QStringLiteral("cats"));
  }

  void aFailedListSaysSoOnce_data() {
    QTest::addColumn<int>("catalogStatus");
    QTest::addColumn<int>("installedStatus");
    QTest::addColumn<QString>("error");
    QTest::newRow("catalog") << 500 << 200 << "Could not load packs.";
    QTest::newRow("installed") << 200 << 500 << "Could not load installed packs.";
    // When both lists fail there is one message, and it is the catalog's, whichever status the
    // installed list had.
    QTest::newRow("both") << 500 << 503 << "Could not load packs.";
  }
  void aFailedListSaysSoOnce() {
    QFETCH(int, catalogStatus);
    QFETCH(int, installedStatus);
    QFETCH(QString, error);
    routeLists(R"({"items":[{"slug":"a"}]})", catalogStatus, R"({"items":[{"slug":"a"}]})", installedStatus);
    startPacks();
    QVERIFY(!packs->loading());
    QCOMPARE(packs->error().value_or(QString()), error);
    // The lists fail apart from each other: with the catalog at 500 and the installed list at 200
    // the sizes are 0 and 1, so one failure does not empty the other list.
    QCOMPARE(packs->catalog().size(), catalogStatus == 200 ? 1 : 0);
    QCOMPARE(packs->installed().size(), installedStatus == 200 ? 1 : 0);
  }

  void anInstallTellsWhatTheServerDid() {
    routeLists(R"({"items":[]})", 200, R"({"items":[]})", 200);
    int installs = 0;
    // The handler answers by the number of the call: counts first, then a 404 with a message, then
    // something that is not JSON. An extra request would shift these answers and break the checks
    // below.
    env->server.route("POST", QStringLiteral("/api/packs/install"), [&](const TestHttpServer::Request&) {
      ++installs;
      if (installs == 1) return TestHttpServer::Response::json(QByteArray(R"({"created":3,"updated":1.9,"conflicts":1})"));
      if (installs == 2) return TestHttpServer::Response::json(QByteArray(R"({"error":"Pack not found"})"), 404);
      return TestHttpServer::Response::json(QByteArray("not json"));
    });
    startPacks();
    QSignalSpy reloaded(packs.get(), &KnowledgePacksController::reloaded);
    // An empty slug is ignored: nothing becomes busy and no request is made.
    packs->install(QString());
    QVERIFY(!packs->busy());
    packs->install(QStringLiteral("guide"));
    QVERIFY(packs->busy());
    packs->install(QStringLiteral("other"));  // one at a time
    // Both lists load again after it.
    QTRY_COMPARE(reloaded.size(), 1);
    QVERIFY(!packs->busy());
    // The counts come from created, updated and conflicts, with 1.9 cut down to 1. The answer has
    // no skipped count, so the text has no part about packs already current.
    QCOMPARE(packs->result().value_or(QString()), QStringLiteral("guide: 3 new, 1 updated, 1 kept yours."));
    const auto sent = env->server.requestsTo(QStringLiteral("/api/packs/install"));
    // One request in all shows that neither the empty slug nor the install asked for meanwhile
    // reached the server, and that the second was not queued for later either.
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().body.contains("\"guide\""));

    // A refusal is the server's words; an answer that cannot be read says the install failed.
    packs->install(QStringLiteral("gone"));
    // The last result is cleared as soon as a new install starts, before its answer, so an old
    // success never stands beside a new failure.
    QVERIFY(!packs->result().has_value());
    QTRY_VERIFY(!packs->busy());
    QCOMPARE(packs->error().value_or(QString()), QStringLiteral("Pack not found"));
    packs->install(QStringLiteral("odd"));
    QTRY_VERIFY(!packs->busy());
    QCOMPARE(packs->error().value_or(QString()), QStringLiteral("Install failed."));
    // Still the one from the first install: a failed install does not load the lists again.
    QCOMPARE(reloaded.size(), 1);
  }

  void aFileIsImported() {
    routeLists(R"({"items":[]})", 200, R"({"items":[]})", 200);
    // Read by the handler on each request, so switching it later turns the same route from
    // accepting to refusing.
    bool refuse = false;
    env->server.route("POST", QStringLiteral("/api/packs/import"), [&](const TestHttpServer::Request&) {
      return refuse ? TestHttpServer::Response::json(QByteArray(R"({"error":"Not a pack"})"), 422)
                    : TestHttpServer::Response::json(QByteArray(R"({"skipped":4})"));
    });
    startPacks();
    QSignalSpy reloaded(packs.get(), &KnowledgePacksController::reloaded);
    // A file that cannot be read, or is empty, is never sent.
    for (const QString& path : {dir.filePath(QStringLiteral("missing.kbun")), file(QStringLiteral("empty.kbun"), "")}) {
      // The file is read before importFile returns, so the error is there at once and busy() is
      // not left set. The missing file and the empty one give the same text.
      packs->importFile(path);
      QCOMPARE(packs->error().value_or(QString()), QStringLiteral("Could not read that file."));
      QVERIFY(!packs->busy());
    }
    packs->importFile(file(QStringLiteral("mine.kbun"), "KBUN"));
    // A new import clears the error left by the unreadable files as it starts.
    QVERIFY(!packs->error().has_value());
    QTRY_COMPARE(reloaded.size(), 1);
    // The text is headed by the file's name without its folder, and only the count that was given,
    // skipped, is mentioned.
    QCOMPARE(packs->result().value_or(QString()), QStringLiteral("mine.kbun: 4 already current."));
    const auto sent = env->server.requestsTo(QStringLiteral("/api/packs/import"));
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().body.contains("filename=\"mine.kbun\""));
    QVERIFY(sent.first().body.contains("KBUN"));
    refuse = true;
    packs->importFile(file(QStringLiteral("other.kbun"), "X"));
    QTRY_VERIFY(!packs->busy());
    // An upload's refusal names its status, not the server's words.
    QCOMPARE(packs->error().value_or(QString()), QStringLiteral("Import failed (422)."));
  }

  void answersAfterTheControllerIsGoneAreDropped() {
    // The catalog's answer is held for 100 ms, so the controller can be destroyed while it is
    // still awaited.
    routeJsonAfter(env->server, "GET", QStringLiteral("/api/packs/catalog"), R"({"items":[]})", 200, 100);
    packs = std::make_unique<KnowledgePacksController>(&env->client);
    packs->reload();
    // Waits until the catalog request has arrived, so that the reload is halfway when the
    // controller goes. The 250 ms run afterwards outlasts the delay, which gives a wrongly
    // continued reload time to ask for the installed list.
    QTRY_COMPARE(int(env->server.requests().size()), 1);
    packs.reset();
    TestWait::run(250);
    // The installed list, asked after the catalog, never was.
    QCOMPARE(env->server.requestsTo(QStringLiteral("/api/packs")).size(), 0);
  }
};

QTEST_GUILESS_MAIN(TestKnowledgePacksController)
#include "tst_knowledge_packs_controller.moc"
