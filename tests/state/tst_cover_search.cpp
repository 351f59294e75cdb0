/*
 * Checks the search behind the covers from its pure parts up to a whole run. coverSearchResult
 * joins the ids found on the device with those from the server and marks each as keyword, both or
 * semantic. restrictCoverHits cuts that result down to the notes a cover shows, orders them and
 * counts the rest, and stepCoverHit moves through them in a circle. runCoverSearch is then run
 * against a real store and the test server. Hit maps are compared as lists of id and kind, so
 * their order is checked along with their content.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "app/data/store_error.h"
#include "app/state/run_cover_search.h"
#include "support/api_test_env.h"
#include "support/store_fixture.h"

using Response = TestHttpServer::Response;
using Hits = QList<QPair<QString, QString>>;
// Needed to use Hits as a test data column. The alias matters too: written out, the comma in
// QPair<QString, QString> would split the macro's argument in two.
Q_DECLARE_METATYPE(Hits)

namespace {

// Follows the order of ids(), so comparing two lists also compares the order in which the map
// holds its hits.
Hits pairsOf(const CoverHitMap& map) {
  Hits out;
  for (const QString& id : map.ids()) out.append({id, map.kind(id)});
  return out;
}

// Inserts in list order, which the map keeps; the restriction rows rely on this when they expect
// the kept hits in the order found.
CoverHitMap mapOf(const Hits& hits) {
  CoverHitMap map;
  for (const auto& [id, kind] : hits) map.insert(id, kind);
  return map;
}

QSet<QString> setOf(const QStringList& ids) { return QSet<QString>(ids.begin(), ids.end()); }

// The server's search answer: notes with these ids.
QByteArray serverHits(const QStringList& ids) {
  // Only the ids matter to the tests; each one fills the title and body as well.
  QJsonArray notes;
  for (const QString& id : ids)
    notes.append(QJsonObject{{"id", id}, {"title", id}, {"body", id}, {"tags", QJsonArray()},
                             {"created_at", "2024-05-01T00:00:00.000Z"}, {"updated_at", "2024-05-01T00:00:00.000Z"}});
  return QJsonDocument(notes).toJson(QJsonDocument::Compact);
}

}  // namespace

class TestCoverSearch : public QObject {
  Q_OBJECT

 private slots:
  void combinesDeviceAndServer_data() {
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<bool>("serverAnswered");
    QTest::addColumn<QStringList>("server");
    QTest::addColumn<Hits>("hits");
    QTest::addColumn<bool>("localOnly");
    QTest::newRow("no server: all keyword") << QStringList{"b", "a"} << false << QStringList{}
                                            << Hits{{"b", "keyword"}, {"a", "keyword"}} << true;
    // "x" is on both lists, so it turns from keyword into both but keeps its place among the
    // device's hits. The server's remaining ids, s2 and s1, follow in the server's order.
    QTest::newRow("both, keyword, then the server's own in its order")
        << QStringList{"l1", "x", "l2"} << true << QStringList{"s2", "x", "s1"}
        << Hits{{"l1", "keyword"}, {"x", "both"}, {"l2", "keyword"}, {"s2", "semantic"}, {"s1", "semantic"}} << false;
    // An empty answer is still an answer, so localOnly is false here, unlike in the first row,
    // where no server answered.
    QTest::newRow("server answered nothing") << QStringList{"a"} << true << QStringList{} << Hits{{"a", "keyword"}}
                                             << false;
    QTest::newRow("nothing anywhere") << QStringList{} << true << QStringList{} << Hits{} << false;
    // A second "a" from the same side adds nothing and does not turn the hit into both; that takes
    // one find on each side.
    QTest::newRow("a repeated id is one hit") << QStringList{"a", "a"} << true << QStringList{"b", "b"}
                                              << Hits{{"a", "keyword"}, {"b", "semantic"}} << false;
  }
  void combinesDeviceAndServer() {
    QFETCH(QStringList, local);
    QFETCH(bool, serverAnswered);
    QFETCH(QStringList, server);
    QFETCH(Hits, hits);
    QFETCH(bool, localOnly);
    // nullopt means that no server answered, while an empty list means that it answered and found
    // nothing. The two differ only in localOnly.
    const CoverSearchResult result =
        coverSearchResult(local, serverAnswered ? std::optional<QStringList>(server) : std::nullopt);
    QCOMPARE(pairsOf(result.hits), hits);
    QCOMPARE(result.localOnly, localOnly);
  }

  // found and localOnly make up the search result, shown holds the ids on the cover, and
  // configured tells whether a server is set up. The last four columns are the expected outcome.
  void restrictsToTheCover_data() {
    QTest::addColumn<Hits>("found");
    QTest::addColumn<bool>("localOnly");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<Hits>("hits");
    QTest::addColumn<QStringList>("ordered");
    QTest::addColumn<int>("hidden");
    QTest::addColumn<bool>("offline");
    const Hits mixed{{"k2", "keyword"}, {"b2", "both"}, {"k1", "keyword"}, {"b1", "both"}, {"s2", "semantic"},
                     {"s1", "semantic"}};
    // The hits keep the order in which they were found, while orderedIds is sorted by kind and
    // then by id: b2 and b1 become b1, b2, then k1, k2, and s1, s2 come last.
    QTest::newRow("both first, server-only last, ties by id")
        << mixed << false << QStringList{"k1", "k2", "b1", "b2", "s1", "s2"} << true << mixed
        << QStringList{"b1", "b2", "k1", "k2", "s1", "s2"} << 0 << false;
    // "B" is code unit 66, "a" is 97 and "b" is 98, so the capital comes first. An order by locale
    // would give a different result.
    QTest::newRow("ids compare by code unit") << Hits{{"b", "keyword"}, {"B", "keyword"}, {"a", "keyword"}} << false
                                              << QStringList{"a", "b", "B"} << true
                                              << Hits{{"b", "keyword"}, {"B", "keyword"}, {"a", "keyword"}}
                                              << QStringList{"B", "a", "b"} << 0 << false;
    // Six hits are found and two are shown, so k2, b2, b1 and s2 make the hidden count 4.
    QTest::newRow("hidden hits of any kind are counted, not kept")
        << mixed << false << QStringList{"k1", "s1"} << true << Hits{{"k1", "keyword"}, {"s1", "semantic"}}
        << QStringList{"k1", "s1"} << 4 << false;
    // A result from the device alone is normal when no server is set up. Only together with a
    // configured server, as in the next row, does it mean offline.
    QTest::newRow("no server: not offline") << Hits{{"a", "keyword"}} << true << QStringList{"a"} << false
                                            << Hits{{"a", "keyword"}} << QStringList{"a"} << 0 << false;
    QTest::newRow("failed server: offline") << Hits{{"a", "keyword"}} << true << QStringList{"a"} << true
                                            << Hits{{"a", "keyword"}} << QStringList{"a"} << 0 << true;
    // Offline depends on what was found, not on what is left: both hits are hidden, yet the flag
    // stays set.
    QTest::newRow("failed server, every hit hidden: still offline")
        << Hits{{"a", "keyword"}, {"b", "keyword"}} << true << QStringList{} << true << Hits{} << QStringList{} << 2
        << true;
    // With no hits at all the flag stays false, even though localOnly and configured are both
    // true, so the result equals an empty one.
    QTest::newRow("failed server, nothing found: the empty value")
        << Hits{} << true << QStringList{"a"} << true << Hits{} << QStringList{} << 0 << false;
  }
  void restrictsToTheCover() {
    QFETCH(Hits, found);
    QFETCH(bool, localOnly);
    QFETCH(QStringList, shown);
    QFETCH(bool, configured);
    QFETCH(Hits, hits);
    QFETCH(QStringList, ordered);
    QFETCH(int, hidden);
    QFETCH(bool, offline);
    const CoverHits restricted = restrictCoverHits(CoverSearchResult{mapOf(found), localOnly}, setOf(shown), configured);
    QCOMPARE(pairsOf(restricted.hits), hits);
    QCOMPARE(restricted.orderedIds, ordered);
    QCOMPARE(restricted.hiddenCount, hidden);
    QCOMPARE(restricted.offline, offline);
    if (found.isEmpty()) QVERIFY(restricted.isEmpty());
  }

  // The index wraps at both ends: from 0 a step of -1 among 3 hits lands on 2. In C++ -1 % 3 is
  // -1, so a plain remainder would not do. With no hits the result is 0, and nothing may be
  // divided by the count.
  void stepsGoRound_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("next");
    QTest::newRow("next") << 0 << 1 << 3 << 1;
    QTest::newRow("past the last") << 2 << 1 << 3 << 0;
    QTest::newRow("before the first") << 0 << -1 << 3 << 2;
    QTest::newRow("one hit") << 0 << -1 << 1 << 0;
    QTest::newRow("no hits") << 0 << 1 << 0 << 0;
  }
  void stepsGoRound() {
    QFETCH(int, current);
    QFETCH(int, delta);
    QFETCH(int, count);
    QFETCH(int, next);
    QCOMPARE(stepCoverHit(current, delta, count), next);
  }

  // The device's store and the server's search as the covers meet them.
  void runsOnTheDeviceAndTheServer_data() {
    QTest::addColumn<QString>("setup");  // "none", "unconfigured", "answers", "fails"
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("kinds");  // by note in the list's order: beta (newer), alpha, then "srv1"
    QTest::addColumn<bool>("localOnly");
    QTest::addColumn<int>("serverRequests");
    QTest::newRow("blank query asks neither") << "answers" << "   " << QStringList{} << false << 0;
    QTest::newRow("no client") << "none" << "  plan " << QStringList{"keyword", "keyword"} << true << 0;
    QTest::newRow("client without a server") << "unconfigured" << "plan" << QStringList{"keyword", "keyword"} << true
                                             << 0;
    // Both beta and alpha contain "plan", and the server returns alpha and srv1. So beta is
    // keyword, alpha is both, and srv1, known only to the server, is semantic.
    QTest::newRow("server answers") << "answers" << " plan" << QStringList{"keyword", "both", "semantic"} << false << 1;
    QTest::newRow("server fails with 500") << "fails" << "plan" << QStringList{"keyword", "keyword"} << true << 1;
  }
  void runsOnTheDeviceAndTheServer() {
    QFETCH(QString, setup);
    QFETCH(QString, query);
    QFETCH(QStringList, kinds);
    QFETCH(bool, localOnly);
    QFETCH(int, serverRequests);
    StoreFixture fx;
    const Note alpha = fx.store->upsertNoteLocal(QStringLiteral("# Alpha plan\nfirst"), {});
    const Note beta = fx.store->upsertNoteLocal(QStringLiteral("# Beta\nthe plan"), {});
    // Does not contain "plan", so it must not turn up in any row.
    fx.store->upsertNoteLocal(QStringLiteral("# Gamma\nnothing"), {});

    ApiTestEnv api;
    QString seenQuery;
    api.server.route("GET", "/api/notes/search", [&](const TestHttpServer::Request& r) {
      // Decoded fully so that it can be compared with the plain query; the check at the end shows
      // that the server receives it trimmed.
      seenQuery = r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
      if (setup == "fails") return Response::json(QByteArray(R"({"error":"boom"})"), 500);
      return Response::json(serverHits({alpha.id, QStringLiteral("srv1")}));
    });
    // A client with empty preferences and no secrets has no server to ask. This differs from a
    // null client, and both must end in a search of the device alone.
    KeyValueStore barePrefs(api.dir.filePath(QStringLiteral("bare.conf")));
    MemorySecretStore bareSecrets;
    CorvelClient unconfigured(&barePrefs, &bareSecrets);
    CorvelClient* client = setup == "none" ? nullptr : setup == "unconfigured" ? &unconfigured : &api.client;

    QFuture<CoverSearchResult> f = runCoverSearch(client, query, *fx.store);
    if (query.trimmed().isEmpty()) QVERIFY(f.isFinished());  // nothing was asked to wait for
    QVERIFY(finish(f));
    const CoverSearchResult result = f.result();
    Hits expected;
    const QStringList ids{beta.id, alpha.id, QStringLiteral("srv1")};
    // Pairs each expected kind with the id at the same place, so a row with two kinds expects beta
    // and alpha only, and the blank query expects nothing.
    for (int i = 0; i < kinds.size(); ++i) expected.append({ids[i], kinds[i]});
    QCOMPARE(pairsOf(result.hits), expected);
    QCOMPARE(result.localOnly, localOnly);
    // Also checked when 0 is expected: a blank query must not reach the server even though one is
    // configured.
    QCOMPARE(int(api.server.requestsTo(QStringLiteral("/api/notes/search")).size()), serverRequests);
    if (serverRequests) QCOMPARE(seenQuery, query.trimmed());
  }

  void aFailingDeviceSearchFailsTheSearch() {
    StoreFixture fx;
    fx.store->upsertNoteLocal(QStringLiteral("# Alpha plan"), {});
    const std::shared_ptr<LocalStore> store = fx.store;
    // Removes the database from under the open store, so the device's part of the search has to
    // fail. With no client passed, the error can come from nowhere else.
    LocalStore::deleteDatabaseFile(store->dbFile());
    QFuture<CoverSearchResult> f = runCoverSearch(nullptr, QStringLiteral("plan"), *store);
    QVERIFY(finish(f));
    // The failure must reach the caller as a StoreError; an empty result would look like a search
    // that found nothing.
    QVERIFY(failure<StoreError>(f).has_value());
  }
};

QTEST_MAIN(TestCoverSearch)
#include "tst_cover_search.moc"
