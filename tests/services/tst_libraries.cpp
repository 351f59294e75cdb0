// test-options: KEYRING
#include <QtTest>

#include "app/services/libraries.h"
#include "app/util/json_text.h"
#include "platform/keychain_secret_store.h"
#include "support/api_test_env.h"
#include "support/test_wait.h"

// Runs inside a private D-Bus session with an unlocked test keyring, so the tokens go
// through the real Secret Service.
namespace {

// Both the long-lived store and the short-lived one in keyringToken use this service name, so a
// token written through one can be read through the other.
const QString kService = QStringLiteral("corvel-test-libraries");

// Reads a token through a store made for this one call, so the answer comes from the keyring and
// not from anything the run's store or Libraries may hold in memory. An empty optional means the
// keyring has no such entry.
std::optional<QString> keyringToken(const QString& id) {
  KeychainSecretStore fresh(kService);
  std::optional<QString> value;
  bool done = false;
  fresh.read(Libraries::secretKey(id), [&](std::optional<QString> v, QString) {
    value = v;
    done = true;
  });
  // A time-out gives a text and not an empty optional: the removal tests expect std::nullopt for a
  // deleted token and would otherwise pass when no answer came at all.
  if (!TestWait::until([&] { return done; }, 5000)) return QStringLiteral("<no answer>");
  return value;
}

// A file that cannot be opened reads as empty, so a check that some text is absent means more next
// to one that other text is present.
QByteArray fileText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps the order of the entries, so comparing the result checks the order of the registry too.
QStringList ids(const QList<CorvelLibrary>& entries) {
  QStringList out;
  for (const CorvelLibrary& e : entries) out << e.id();
  return out;
}

}  // namespace

class TestLibraries : public QObject {
  Q_OBJECT
  std::unique_ptr<ApiTestEnv> _env;
  // Shared by the tests of a run, while _env is replaced before each one. Nothing here clears the
  // keyring in between, so a token stored by one test can still be there in the next.
  std::unique_ptr<KeychainSecretStore> _keychain;

  KeyValueStore& prefs() { return _env->prefs; }
  // What another run reads: a fresh store on the same file.
  QList<CorvelLibrary> all() { return Libraries::all(KeyValueStore(prefs().filePath())); }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // One store for the whole run: a keyring job must not outlive its store.
    _keychain = std::make_unique<KeychainSecretStore>(kService);
  }

  // Runs before each test and each data row. Replacing the environment destroys the preferences
  // Libraries was given last time, so configure has to follow at once. The time-out is set again
  // because unreachableServerDoesNotHoldTheRemoval lowers it to 300 ms.
  void init() {
    _env = std::make_unique<ApiTestEnv>();
    Libraries::configure(&prefs(), _keychain.get());
    Libraries::setRevokeTimeoutMs(CorvelClient::kBoundedTimeoutMs);
  }

  void idFromHost_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("id");
    QTest::newRow("https and slash") << "https://notes.example.com/" << "notes.example.com";
    QTest::newRow("blanks and slashes") << "  http://10.0.0.5:8787// " << "10.0.0.5:8787";
    QTest::newRow("bare") << "notes.example.com" << "notes.example.com";
    // The scheme is matched by case and the host keeps its capitals, so two spellings that differ
    // in case give two ids.
    QTest::newRow("capital scheme stays") << "HTTPS://Notes.example.com" << "HTTPS://Notes.example.com";
    QTest::newRow("one scheme only") << "http://https://x" << "https://x";
    QTest::newRow("path kept") << "https://h/base/" << "h/base";
  }
  void idFromHost() {
    QFETCH(QString, host);
    QFETCH(QString, id);
    QCOMPARE(CorvelLibrary::idFromHost(host), id);
  }

  // The suffix is cut off only with its dot and only if a name is left before it:
  // "a-name.corvel.cloud" gives "a-name", while ".corvel.cloud" would leave nothing and stays
  // whole. An empty id stands for the device itself.
  void labels_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("label");
    QTest::newRow("cloud account") << "a-name.corvel.cloud" << "a-name";
    QTest::newRow("bare suffix with dot") << ".corvel.cloud" << ".corvel.cloud";
    QTest::newRow("the domain itself") << "corvel.cloud" << "corvel.cloud";
    QTest::newRow("own server") << "notes.example.com:8443" << "notes.example.com:8443";
    QTest::newRow("empty") << "" << "This device";
  }
  void labels() {
    QFETCH(QString, id);
    QFETCH(QString, label);
    QCOMPARE(Libraries::labelFor(id, QStringLiteral("corvel.cloud")), label);
  }

  // Values of the wrong type do not spoil an entry: the number 8443 becomes the text "8443", a
  // null label and an absent token read as empty, and the text "true" does not count as the
  // boolean.
  void entryJsonReadLeniently() {
    const CorvelLibrary e = CorvelLibrary::fromJson(*jsonParse("{\"id\":8443,\"label\":null,\"host\":\"h\",\"primary\":\"true\"}"));
    QCOMPARE(e.id(), QStringLiteral("8443"));
    QCOMPARE(e.label(), QString());
    QCOMPARE(e.token(), QString());
    QVERIFY(!e.primary());
    // Pins the key order and the compact form. The token is part of toJson, so keeping it off the
    // disk is up to the code that writes the registry.
    QCOMPARE(jsonDump(CorvelLibrary("a", "A", "https://a/", "t", true).toJson()),
             QStringLiteral("{\"id\":\"a\",\"label\":\"A\",\"host\":\"https://a/\",\"token\":\"t\",\"primary\":true}"));
  }

  // Both spellings reduce to the id "notes.example.com", so the second call updates the first
  // entry. It replaces the host as written and the token, but a label of blanks keeps the earlier
  // one, which was stored trimmed.
  void upsertMergesOneHostWrittenTwoWays() {
    QVERIFY(finish(Libraries::upsert("https://notes.example.com/", "tok-a", QStringLiteral("  Home  "))));
    QVERIFY(finish(Libraries::upsert("notes.example.com", "tok-b", QStringLiteral("   "))));
    const QList<CorvelLibrary> entries = all();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].id(), QStringLiteral("notes.example.com"));
    QCOMPARE(entries[0].host(), QStringLiteral("notes.example.com"));
    QCOMPARE(entries[0].label(), QStringLiteral("Home"));
    QCOMPARE(entries[0].token(), QStringLiteral("tok-b"));
    QVERIFY(entries[0].primary());
    QCOMPARE(Libraries::currentId(prefs()), std::optional<QString>("notes.example.com"));
  }

  // The first library gets the plain corvel.db and the primary flag. Later ones get a name built
  // from the id: "Team-Server:8443" is lower-cased and its punctuation becomes underscores, giving
  // "team_server_8443". "team.server:8443" folds to the same text, so it gets eight hex digits on
  // top; sharing a file would mix the notes of two servers.
  void primaryAndDatabaseFiles() {
    QVERIFY(finish(Libraries::upsert("https://first.example.com", "t1")));
    QVERIFY(finish(Libraries::upsert("https://Team-Server:8443", "t2")));
    // Same name once lower-cased and punctuation folded: it must get a file of its own.
    QVERIFY(finish(Libraries::upsert("https://team.server:8443", "t3")));
    QList<CorvelLibrary> entries = all();
    QCOMPARE(ids(entries), QStringList({"first.example.com", "Team-Server:8443", "team.server:8443"}));
    QVERIFY(entries[0].primary());
    QVERIFY(!entries[1].primary() && !entries[2].primary());
    QCOMPARE(entries[0].dbFile(), QStringLiteral("corvel.db"));
    QCOMPARE(entries[1].dbFile(), QStringLiteral("corvel_team_server_8443.db"));
    const QString third = entries[2].dbFile();
    QVERIFY2(QRegularExpression("^corvel_team_server_8443_[0-9a-f]{8}\\.db$").match(third).hasMatch(),
             qPrintable(third));

    // The names stay put when the order changes and when the first holder goes.
    QVERIFY(finish(Libraries::upsert("https://team.server:8443", "t3b")));
    // Upserting a known library moves its entry to the end, so the two team servers swap places
    // here and index 1 now holds the one with the hex suffix.
    QVERIFY(finish(Libraries::upsert("https://Team-Server:8443", "t2b")));
    entries = all();
    QCOMPARE(entries[1].dbFile(), third);
    QCOMPARE(entries[2].dbFile(), QStringLiteral("corvel_team_server_8443.db"));
    QVERIFY(finish(Libraries::remove("Team-Server:8443")));
    // The plain name is free again, yet the remaining entry keeps its suffix: a name worked out
    // afresh would point the library at a different database.
    QCOMPARE(all().last().dbFile(), third);
    // A primary library never becomes a second one.
    QVERIFY(finish(Libraries::upsert("first.example.com", "t1b")));
    // The primary library has just moved to the end of the list, so this also shows that the flag
    // travels with the entry and does not follow from its position.
    const QList<CorvelLibrary> after = all();
    QCOMPARE(std::count_if(after.begin(), after.end(), [](const CorvelLibrary& e) { return e.primary(); }), 1);
  }

  // An upsert makes its library the current one. setCurrent takes an id that is not registered,
  // and currentId hands it back as stored; only current() resolves it, falling back to the first
  // entry, token included.
  void currentFallsBackToTheFirst() {
    QVERIFY(!Libraries::current(prefs()));
    QVERIFY(finish(Libraries::upsert("a.example", "ta")));
    QVERIFY(finish(Libraries::upsert("b.example", "tb")));
    QCOMPARE(Libraries::current(prefs())->id(), QStringLiteral("b.example"));
    Libraries::setCurrent("nowhere");
    QCOMPARE(Libraries::currentId(prefs()), std::optional<QString>("nowhere"));
    QCOMPARE(Libraries::current(prefs())->id(), QStringLiteral("a.example"));
    QCOMPARE(Libraries::current(prefs())->token(), QStringLiteral("ta"));
  }

  // Cut-off JSON and a lone object both read as no libraries, since the registry must be an array.
  // Inside an array, items that are not objects are skipped one by one, so the good entry "x"
  // survives its neighbours and a later upsert adds to it.
  void damagedRegistryReadsEmpty() {
    prefs().setString("corvel.libraries", "[{\"id\":");
    QVERIFY(all().isEmpty());
    prefs().setString("corvel.libraries", "{\"id\":\"x\"}");
    QVERIFY(all().isEmpty());
    prefs().setString("corvel.libraries", "[1,{\"id\":\"x\",\"host\":\"x\"},\"y\"]");
    QCOMPARE(ids(all()), QStringList({"x"}));
    QVERIFY(finish(Libraries::upsert("y", "ty")));
    QCOMPARE(ids(all()), QStringList({"x", "y"}));
  }

  void tokensLiveOnlyInTheKeyring() {
    QVERIFY(finish(Libraries::upsert("https://vault.example", "secret-token-1")));
    QVERIFY(finish(Libraries::upsert("https://other.example", "secret-token-2")));
    // The preferences have to be written out before the file is read, or the checks below would
    // look at older content.
    QVERIFY(prefs().sync());
    const QByteArray onDisk = fileText(prefs().filePath());
    // Shows that the registry did reach the file; without it the next check would also pass on an
    // empty or unreadable one.
    QVERIFY(onDisk.contains("vault.example"));
    QVERIFY(!onDisk.contains("secret-token"));
    QCOMPARE(keyringToken("vault.example"), std::optional<QString>("secret-token-1"));

    // Another run: nothing in memory, the tokens come back from the keyring.
    KeychainSecretStore again(kService);
    // Configuring again drops the tokens held in memory, even with the same preferences. Entries
    // then come back with empty tokens until loadTokens has finished.
    Libraries::configure(&prefs(), &again);
    QCOMPARE(all()[0].token(), QString());
    QVERIFY(finish(Libraries::loadTokens()));
    QCOMPARE(all()[0].token(), QStringLiteral("secret-token-1"));
    QCOMPARE(all()[1].token(), QStringLiteral("secret-token-2"));
  }

  // A registry with a token in clear text is usable before the move. loadTokens then puts the
  // token in the keyring and rewrites the entry without it, while the label and the token seen by
  // readers stay the same.
  void clearTextTokenMovesOutOnFirstLoad() {
    prefs().setString("corvel.libraries",
                      "[{\"id\":\"old.example\",\"label\":\"Old\",\"host\":\"https://old.example\",\"token\":\"plain-1\",\"primary\":true}]");
    QVERIFY(prefs().sync());
    QCOMPARE(all()[0].token(), QStringLiteral("plain-1"));
    QVERIFY(finish(Libraries::loadTokens()));
    // No sync is called before this read, so the cleaned registry must be on disk by the time
    // loadTokens finishes.
    QVERIFY(!fileText(prefs().filePath()).contains("plain-1"));
    QCOMPARE(keyringToken("old.example"), std::optional<QString>("plain-1"));
    QCOMPARE(all()[0].token(), QStringLiteral("plain-1"));
    QCOMPARE(all()[0].label(), QStringLiteral("Old"));
  }

  // Two servers tell the requests apart: the removed library's token must be revoked at its own
  // server and with its own token, and the server that stays must hear nothing. The second upsert
  // makes its library current, so the removal also has to pick a new one.
  void removeTheCurrentRevokesItsToken() {
    QVERIFY(finish(Libraries::upsert(_env->server.baseUrl(), "tok-first")));
    TestHttpServer second;
    QVERIFY(second.listen());
    second.routeJson("DELETE", "/api/tokens/self", "{}");
    QVERIFY(finish(Libraries::upsert(second.baseUrl() + "/", "tok-second")));
    const QString removedId = CorvelLibrary::idFromHost(second.baseUrl());

    auto removal = Libraries::remove(removedId);
    QVERIFY(finish(removal));
    // A removal yields the library that is current afterwards, with its token, so a caller can
    // connect to it without another lookup.
    const std::optional<CorvelLibrary> now = removal.result();
    QVERIFY(now);
    QCOMPARE(now->id(), CorvelLibrary::idFromHost(_env->server.baseUrl()));
    QCOMPARE(now->token(), QStringLiteral("tok-first"));
    QCOMPARE(Libraries::currentId(prefs()), std::optional<QString>(now->id()));
    QCOMPARE(ids(all()), QStringList({now->id()}));

    const auto revoked = second.requestsTo("/api/tokens/self");
    QCOMPARE(revoked.size(), 1);
    QCOMPARE(revoked[0].method, QByteArray("DELETE"));
    QCOMPARE(revoked[0].header("authorization"), QByteArray("Bearer tok-second"));
    QVERIFY(_env->server.requestsTo("/api/tokens/self").isEmpty());
    QCOMPARE(keyringToken(removedId), std::nullopt);
  }

  // With no library left the removal yields nothing, and both keys are deleted rather than left
  // holding an empty list and a stale id. The token is still revoked and taken out of the keyring.
  void removeTheLastClearsEverything() {
    _env->server.routeJson("DELETE", "/api/tokens/self", "{}");
    QVERIFY(finish(Libraries::upsert(_env->server.baseUrl(), "tok-only")));
    const QString id = CorvelLibrary::idFromHost(_env->server.baseUrl());
    auto removal = Libraries::remove(id);
    QVERIFY(finish(removal));
    QVERIFY(!removal.result());
    QVERIFY(!prefs().contains("corvel.libraries"));
    QVERIFY(!prefs().contains("corvel.libraryCurrent"));
    QCOMPARE(_env->server.requestsTo("/api/tokens/self").size(), 1);
    QCOMPARE(keyringToken(id), std::nullopt);
  }

  // An unknown id still yields the current library. The sync comes before the snapshot so that a
  // write left over from the upsert cannot pass for a change made by the removal.
  void removeAnUnknownIdWritesNothing() {
    QVERIFY(finish(Libraries::upsert("a.example", "ta")));
    QVERIFY(prefs().sync());
    const QByteArray before = fileText(prefs().filePath());
    auto removal = Libraries::remove("b.example");
    QVERIFY(finish(removal));
    QCOMPARE(removal.result()->id(), QStringLiteral("a.example"));
    QCOMPARE(fileText(prefs().filePath()), before);
  }

  // The server takes the request and does not answer, so only the revoke time-out can end the
  // wait. With 300 ms for that and 3000 ms for the whole removal, a removal tied to the answer
  // would fail the test.
  void unreachableServerDoesNotHoldTheRemoval() {
    Libraries::setRevokeTimeoutMs(300);
    _env->server.route("DELETE", "/api/tokens/self", [](const TestHttpServer::Request&) {
      TestHttpServer::Response r;
      r.hang = true;
      return r;
    });
    QVERIFY(finish(Libraries::upsert("kept.example", "tk")));
    QVERIFY(finish(Libraries::upsert(_env->server.baseUrl(), "th")));
    auto removal = Libraries::remove(CorvelLibrary::idFromHost(_env->server.baseUrl()));
    QVERIFY(finish(removal, 3000));
    QCOMPARE(removal.result()->id(), QStringLiteral("kept.example"));
    // A host nobody listens on fails fast and is ignored as well.
    QVERIFY(finish(Libraries::upsert("http://127.0.0.1:9", "tx")));
    QVERIFY(finish(Libraries::remove("127.0.0.1:9"), 3000));
    QCOMPARE(ids(all()), QStringList({"kept.example"}));
  }

  // The client of a new environment is already connected with "tok-1". Seeding turns that
  // connection into the first entry, primary and current, with the id as its label because no name
  // is known.
  void ensureSeededRecordsTheConnectedServer() {
    QVERIFY(finish(Libraries::ensureSeeded(_env->client)));
    QList<CorvelLibrary> entries = all();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].host(), _env->client.baseUrl());
    QCOMPARE(entries[0].token(), QStringLiteral("tok-1"));
    QVERIFY(entries[0].primary());
    QCOMPARE(entries[0].label(), entries[0].id());
    QCOMPARE(Libraries::currentId(prefs()), std::optional<QString>(entries[0].id()));
    // Not again once something is registered, and never without a server.
    QVERIFY(finish(Libraries::ensureSeeded(_env->client)));
    QCOMPARE(all().size(), 1);
  }

  // An address without a token does not count as configured. Seeding then finishes normally and
  // records nothing.
  void ensureSeededNeedsAConfiguredClient() {
    finish(_env->client.saveConfig(_env->server.baseUrl(), QString()));
    QVERIFY(finish(Libraries::ensureSeeded(_env->client)));
    QVERIFY(all().isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestLibraries)
#include "tst_libraries.moc"
