/*
 * Runs the pinned tags against a test server and checks three places each time: the value in
 * memory, the list cached in the preferences file and the list the server holds at `/api/canopy`.
 * A toggle changes the first two and sends the whole list, while a sync fetches the server's list
 * and either takes it or joins it with the device's. The preference `corvel.pinnedTagsFollow`
 * decides between the two. The store is one shared instance, so each test first gives it a new
 * environment and calls `loadLocal`, which replaces the pins left by the test before.
 */
#include <QtTest>

#include "app/services/corvel_library.h"
#include "app/state/pinned_tags_store.h"
#include "state/delayed_route.h"
#include "support/api_test_env.h"
#include "support/test_wait.h"

namespace {

// Opens the file through a store of its own, so it shows what was written and not what the tested
// store holds in memory. The marker tells a missing key from a list saved empty.
QStringList cached(const QString& path) {
  return KeyValueStore(path).getStringList(QStringLiteral("corvel.pinnedTags")).value_or(QStringList{"<absent>"});
}

}  // namespace

class TestPinnedTagsStore : public QObject {
  Q_OBJECT
  std::unique_ptr<ApiTestEnv> _env;
  PinnedTagsStore& pinned = PinnedTagsStore::instance();

  QString cachePath() const { return _env->prefs.filePath(); }
  // A library never connected before, whose server holds `canopy` and takes a PUT into it.
  void freshLibrary(const QStringList& device, std::shared_ptr<QStringList> canopy, std::shared_ptr<bool> pushFails) {
    // Replaces the environment made by `init`, and with it the follow preference set there.
    // Without that preference the next sync counts as a first connection.
    _env = std::make_unique<ApiTestEnv>();
    // The routes share ownership of the list, so a test can read or change it between syncs, and
    // it lives as long as either side needs it.
    _env->server.route("GET", "/api/canopy", [canopy](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(QJsonObject{{"tags", QJsonArray::fromStringList(*canopy)}});
    });
    _env->server.route("PUT", "/api/canopy", [canopy, pushFails](const TestHttpServer::Request& r) {
      // A failing push returns before the server's list is touched.
      if (*pushFails) return TestHttpServer::Response::json(QByteArray(R"({"error":"down"})"), 500);
      canopy->clear();
      for (const QJsonValue& t : r.json().toObject().value("tags").toArray()) canopy->append(t.toString());
      return TestHttpServer::Response::json(QByteArray("{}"));
    });
    _env->prefs.setStringList(QStringLiteral("corvel.pinnedTags"), device);
    // The pins are written to the preferences first, since this call reads them from there.
    pinned.loadLocal(_env->prefs);
  }
  // Not a slot, so Qt Test does not run it, although a test below has the same name. The arguments
  // choose this overload.
  void serverAnswers(const QByteArray& body, int status = 200, int delayMs = 0) {
    routeJsonAfter(_env->server, "GET", "/api/canopy", body, status, delayMs);
  }

 private slots:
  // Qt's test mode points the standard paths away from the user's real folders.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void init() {
    _env = std::make_unique<ApiTestEnv>();
    _env->server.routeJson("PUT", "/api/canopy", "{}");
    _env->prefs.setStringList(QStringLiteral("corvel.pinnedTags"), {"projects", "inbox"});
    // The pins follow this library's server already: a first connection has its own tests.
    _env->prefs.setString(QStringLiteral("corvel.pinnedTagsFollow"), CorvelLibrary::idFromHost(_env->client.baseUrl()));
    // With the follow preference in place a sync takes the server's set. Without it, an answer of
    // b and a would be joined to these pins as projects, inbox, b, a and pushed.
    pinned.loadLocal(_env->prefs);
  }

  void loadLocalKeepsOrder() {
    QCOMPARE(pinned.value(), QStringList({"projects", "inbox"}));
    QVERIFY(pinned.contains("inbox"));
    // Tags are compared with their case, so `Inbox` is a different tag.
    QVERIFY(!pinned.contains("Inbox"));
  }

  void toggleTwicePushesBothLists() {
    QSignalSpy spy(&pinned, &ObservableBase::changed);
    QVERIFY(finish(pinned.toggle("Work/Ideas", _env->client)));
    QCOMPARE(pinned.value(), QStringList({"projects", "inbox", "Work/Ideas"}));
    // The other spelling is pinned as a second tag instead of removing the first. The third toggle
    // then removes only the exact match.
    QVERIFY(finish(pinned.toggle("work/ideas", _env->client)));
    QCOMPARE(pinned.value(), QStringList({"projects", "inbox", "Work/Ideas", "work/ideas"}));
    QVERIFY(finish(pinned.toggle("Work/Ideas", _env->client)));
    QCOMPARE(pinned.value(), QStringList({"projects", "inbox", "work/ideas"}));
    // One notification for each toggle.
    QCOMPARE(spy.count(), 3);
    QCOMPARE(cached(cachePath()), QStringList({"projects", "inbox", "work/ideas"}));

    const auto puts = _env->server.requestsTo("/api/canopy");
    QCOMPARE(puts.size(), 3);
    QCOMPARE(puts[0].method, QByteArray("PUT"));
    // Each push carries the whole list in its order, not just the changed tag. The bytes are
    // compared, so the shape of the JSON counts too.
    QCOMPARE(puts[0].body, QByteArray("{\"tags\":[\"projects\",\"inbox\",\"Work/Ideas\"]}"));
    QCOMPARE(puts[1].body, QByteArray("{\"tags\":[\"projects\",\"inbox\",\"Work/Ideas\",\"work/ideas\"]}"));
    QCOMPARE(puts[2].body, QByteArray("{\"tags\":[\"projects\",\"inbox\",\"work/ideas\"]}"));
  }

  void failedPushKeepsTheLocalChange() {
    _env->server.routeJson("PUT", "/api/canopy", "{\"error\":\"down\"}", 500);
    // The future ends without an exception although the server answered 500, so a caller does not
    // learn of the failed push from it.
    QVERIFY(failureOf(pinned.toggle("later", _env->client)) == nullptr);
    QCOMPARE(pinned.value(), QStringList({"projects", "inbox", "later"}));
    QCOMPARE(cached(cachePath()), QStringList({"projects", "inbox", "later"}));
  }

  void withoutServerOnlyTheCacheChanges() {
    // An empty address and token leave the client without a server.
    finish(_env->client.saveConfig(QString(), QString()));
    QVERIFY(!_env->client.isConfigured());
    // From here on, a single request to the old server would fail the last check.
    _env->server.clearRequests();
    QVERIFY(finish(pinned.toggle("solo", _env->client)));
    QCOMPARE(cached(cachePath()), QStringList({"projects", "inbox", "solo"}));
    QVERIFY(finish(pinned.syncFromServer(_env->client)));
    QCOMPARE(pinned.value(), QStringList({"projects", "inbox", "solo"}));
    QVERIFY(_env->server.requests().isEmpty());
  }

  void serverAnswers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("value");
    QTest::addColumn<QStringList>("cache");
    QTest::addColumn<bool>("notified");
    const QStringList local{"projects", "inbox"};
    // Order alone is no change: the value keeps projects, inbox and nobody is notified, but the
    // cache takes the server's order.
    QTest::newRow("same set, server order: cache only")
        << QByteArray("{\"tags\":[\"inbox\",\"projects\"]}") << 200 << local << QStringList{"inbox", "projects"}
        << false;
    // Read from the left: b and a are kept, the second b is dropped, 7 is no text and is dropped,
    // and the last a is a repeat. That leaves b, a.
    QTest::newRow("other set is taken, duplicates collapse")
        << QByteArray("{\"tags\":[\"b\",\"a\",\"b\",7,\"a\"]}") << 200 << QStringList{"b", "a"} << QStringList{"b", "a"}
        << true;
    // An empty list is a real answer and clears the pins, unlike the rows below, where there is no
    // list to read.
    QTest::newRow("empty list unpins all") << QByteArray("{\"tags\":[]}") << 200 << QStringList{} << QStringList{}
                                            << true;
    QTest::newRow("tags not a list changes nothing")
        << QByteArray("{\"tags\":\"inbox\"}") << 200 << local << local << false;
    QTest::newRow("tags missing changes nothing") << QByteArray("{}") << 200 << local << local << false;
    QTest::newRow("answer not an object") << QByteArray("[\"inbox\"]") << 200 << local << local << false;
    QTest::newRow("server error") << QByteArray("{\"error\":\"x\"}") << 500 << local << local << false;
    QTest::newRow("refused token") << QByteArray("{}") << 401 << local << local << false;
  }
  void serverAnswers() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QStringList, value);
    QFETCH(QStringList, cache);
    QFETCH(bool, notified);
    serverAnswers(answer, status);
    QSignalSpy spy(&pinned, &ObservableBase::changed);
    // The future ends normally in every row, the 500 and the 401 included. A failed refresh shows
    // only in that nothing changed.
    QVERIFY(finish(pinned.syncFromServer(_env->client)));
    QCOMPARE(pinned.value(), value);
    QCOMPARE(cached(cachePath()), cache);
    QCOMPARE(spy.count(), notified ? 1 : 0);
  }

  // A library's first connection loses no pin of either side: the device's pins and the
  // server's are joined and the server gets the joined set; later refreshes take the
  // server's set as it is.
  void firstConnectionJoinsBothSides_data() {
    QTest::addColumn<QStringList>("device");
    QTest::addColumn<QStringList>("server");
    QTest::addColumn<QStringList>("joined");
    QTest::addColumn<bool>("pushed");
    QTest::newRow("device only") << QStringList{"work"} << QStringList{} << QStringList{"work"} << true;
    // The joined set equals the server's, so there is nothing to push.
    QTest::newRow("server only") << QStringList{} << QStringList{"home", "Work"} << QStringList{"home", "Work"}
                                 << false;
    // The device's pins come first in their order, then those only the server has: work, inbox,
    // then home. The server lacks inbox, so the result is pushed.
    QTest::newRow("both") << QStringList{"work", "inbox"} << QStringList{"home", "work"}
                          << QStringList{"work", "inbox", "home"} << true;
    // The same tags in another order count as equal: the device's order stays and no push is made.
    QTest::newRow("the same set") << QStringList{"a", "b"} << QStringList{"b", "a"} << QStringList{"a", "b"} << false;
  }
  void firstConnectionJoinsBothSides() {
    QFETCH(QStringList, device);
    QFETCH(QStringList, server);
    QFETCH(QStringList, joined);
    QFETCH(bool, pushed);
    auto canopy = std::make_shared<QStringList>(server);
    // Starts as failing, so the first sync below can join on the device but cannot hand the result
    // to the server.
    auto pushFails = std::make_shared<bool>(true);
    freshLibrary(device, canopy, pushFails);

    // A push that fails leaves the library unjoined: the next refresh joins again.
    QVERIFY(finish(pinned.syncFromServer(_env->client)));
    QCOMPARE(pinned.value(), joined);
    QCOMPARE(cached(cachePath()), joined);
    // The device already shows the joined pins while the server still has its old list.
    QCOMPARE(*canopy, server);
    *pushFails = false;
    QVERIFY(finish(pinned.syncFromServer(_env->client)));
    QCOMPARE(pinned.value(), joined);
    QCOMPARE(*canopy, pushed ? joined : server);
    // Two when a push was needed, the failed one and the repeated one. None when the server
    // already had the joined set.
    QCOMPARE(_env->server.requestsTo("PUT", "/api/canopy").size(), pushed ? 2 : 0);

    // Joined once: another device's change is taken as it is, unpins included.
    *canopy = QStringList{"elsewhere"};
    QVERIFY(finish(pinned.syncFromServer(_env->client)));
    QCOMPARE(pinned.value(), QStringList{"elsewhere"});
    QCOMPARE(cached(cachePath()), QStringList{"elsewhere"});
    // The count has not moved, so the last sync only fetched. Joining again would have brought the
    // old pins back and pushed them.
    QCOMPARE(_env->server.requestsTo("PUT", "/api/canopy").size(), pushed ? 2 : 0);
  }

  // Pins that follow another library's server are that library's: a new library's server
  // list is taken as it is. A pin made with no server connected is the device's own again.
  void onlyTheDevicesOwnPinsAreJoined() {
    auto canopy = std::make_shared<QStringList>(QStringList{"theirs"});
    // The pin is loaded first and marked as another server's afterwards, so the sync has to
    // respect a mark written after `loadLocal`.
    freshLibrary({"other library's"}, canopy, std::make_shared<bool>(false));
    _env->prefs.setString(QStringLiteral("corvel.pinnedTagsFollow"), QStringLiteral("other.example"));
    QVERIFY(finish(pinned.syncFromServer(_env->client)));
    QCOMPARE(pinned.value(), QStringList{"theirs"});
    QVERIFY(_env->server.requestsTo("PUT", "/api/canopy").isEmpty());

    // Kept here because the next call clears the client's address.
    const QString url = _env->client.baseUrl();
    QVERIFY(finish(_env->client.saveConfig(QString(), QString())));
    // Toggled with no server, which makes the whole list the device's own. The next sync therefore
    // joins theirs, offline with the server's theirs and pushes the result.
    QVERIFY(finish(pinned.toggle("offline", _env->client)));
    QVERIFY(finish(_env->client.saveConfig(url, QStringLiteral("tok-1"))));
    QVERIFY(finish(pinned.syncFromServer(_env->client)));
    QCOMPARE(pinned.value(), (QStringList{"theirs", "offline"}));
    QCOMPARE(*canopy, (QStringList{"theirs", "offline"}));
  }

  void answerOlderThanAToggleIsDropped() {
    // The old answer is held back for 300 ms, so the toggle can start and finish while the pull is
    // waiting.
    serverAnswers("{\"tags\":[\"server-only\"]}", 200, 300);
    QFuture<void> pull = pinned.syncFromServer(_env->client);
    // Lets the pull send its request before the toggle changes the pins.
    TestWait::run(50);
    QVERIFY(finish(pinned.toggle("mine", _env->client)));
    // The pull still ends normally when its answer is dropped. Had it been taken, the value would
    // be `server-only` and the new pin lost.
    QVERIFY(finish(pull));
    QCOMPARE(pinned.value(), QStringList({"projects", "inbox", "mine"}));
    QCOMPARE(cached(cachePath()), QStringList({"projects", "inbox", "mine"}));
  }
};

QTEST_GUILESS_MAIN(TestPinnedTagsStore)
#include "tst_pinned_tags_store.moc"
