// What the map and graph covers read and ask, without a widget: the library file, its
// notes and one search of the device and the test server.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "app/state/cover_source.h"
#include "support/store_and_server_env.h"

// Each row sends the same notes and the same server answer through a CoverSource that lacks its
// store, its client or neither, and checks what can still be read and searched.
class TestCoverSource : public QObject {
  Q_OBJECT

  std::unique_ptr<StoreAndServerEnv> _env;

 private slots:
  void init() { _env = std::make_unique<StoreAndServerEnv>(); }
  void cleanup() { _env.reset(); }

  void eitherPartMayBeMissing_data() {
    QTest::addColumn<bool>("withStore");
    QTest::addColumn<QString>("client");  // none | unconfigured | configured
    QTest::addColumn<bool>("serverSearches");
    QTest::addColumn<QStringList>("hits");  // of "apple"; "-" the search fails
    // The note found on the device comes first and the one only the server knows comes after it.
    QTest::newRow("store and server") << true << "configured" << true << QStringList({"mine", "theirs"});
    QTest::newRow("store, server not set up") << true << "unconfigured" << false << QStringList({"mine"});
    QTest::newRow("store alone") << true << "none" << false << QStringList({"mine"});
    // The server could answer here, but without a store the search still fails as a whole instead
    // of giving the server's hits alone.
    QTest::newRow("server alone") << false << "configured" << true << QStringList({"-"});
  }
  void eitherPartMayBeMissing() {
    QFETCH(bool, withStore);
    QFETCH(QString, client);
    QFETCH(bool, serverSearches);
    QFETCH(QStringList, hits);
    const QString mine = _env->fx.store->upsertNoteLocal(QStringLiteral("apple pie"), {}).id;
    _env->fx.store->upsertNoteLocal(QStringLiteral("pear"), {});
    // Only "plum" gets a position, so it is the one note that positionedNotes() may return.
    LocalStore::UpsertOptions at;
    at.lat = 48.85;
    at.lon = 2.35;
    const QString placed = _env->fx.store->upsertNoteLocal(QStringLiteral("plum"), {}, at).id;
    const QJsonObject theirs{{"id", "theirs"}, {"title", "t"}, {"body", "t"}, {"tags", QJsonArray()},
                             {"created_at", "2024-05-01T00:00:00.000Z"}, {"updated_at", "2024-05-01T00:00:00.000Z"}};
    // The route answers with the same note whatever is asked; only the device's part really
    // matches "apple".
    _env->api.server.routeJson("GET", QStringLiteral("/api/notes/search"),
                           QJsonDocument(QJsonArray{theirs}).toJson(QJsonDocument::Compact));

    const CoverSource source(withStore ? _env->fx.store : nullptr, _env->client(client));
    QCOMPARE(source.hasStore(), withStore);
    QCOMPARE(source.libraryPath(), withStore ? _env->fx.store->filePath() : QString());
    // The notes with a position alone, read off the GUI thread.
    QFuture<QList<Note>> positioned = source.positionedNotes();
    QVERIFY(finish(positioned));
    QStringList placedIds;
    for (const Note& note : positioned.result()) placedIds << note.id;
    // Without a store the future still finishes, with an empty list, so a caller needs no special
    // case.
    QCOMPARE(placedIds, withStore ? QStringList{placed} : QStringList());
    // The notes come with their text, not just an id and a position.
    if (withStore) QCOMPARE(positioned.result().first().body, std::optional<QString>("plum"));
    QCOMPARE(source.serverSearches(), serverSearches);

    QFuture<CoverSearchResult> found = source.search(QStringLiteral("apple"));
    QVERIFY(finish(found));
    // A failed search has no result to read, and result() would throw the stored error, so this
    // row has to end here.
    if (hits == QStringList({"-"})) {
      QVERIFY(failureOf(found) != nullptr);
      return;
    }
    QStringList ids = found.result().hits.ids();
    // The store makes up the note's id at run time, so it is swapped for the word that the rows
    // use.
    ids.replaceInStrings(mine, QStringLiteral("mine"));
    QCOMPARE(ids, hits);
  }
};

QTEST_GUILESS_MAIN(TestCoverSource)
#include "tst_cover_source.moc"
