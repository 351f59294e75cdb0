/*
 * Runs CorvelClient against local HTTP servers and checks both directions: the exact bytes a call
 * sends, and the value or exception its future ends with. A method ending in _data fills a table,
 * and QTest runs the method of the same name once per row. The tests share no members; they build
 * their own environment or servers, so a route or stored token set in one does not reach the next.
 * Within a test the order matters: routes are set first, then the call starts, then finish,
 * failure or failureOf waits for the outcome, and then the request log is read. The calls depend
 * on the event loop, so nothing can be checked right after starting one.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <functional>

#include "app/api/api_exception.h"
#include "app/api/transport_error.h"
#include "app/api/unauthorized.h"
#include "app/models/format_error.h"
#include "app/util/futures.h"
#include "support/api_test_env.h"
#include "support/test_wait.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;
using Call = std::function<void(CorvelClient&)>;
// QTest keeps column values by meta type, so addColumn and QFETCH need this one registered. The
// macro specializes a Qt template and has to stay at global scope, as does the one for
// std::exception_ptr below.
Q_DECLARE_METATYPE(Call)

namespace {
// Lets expected answers be compared as parsed values, so spacing in a literal does not matter.
// Request bodies are compared as bytes instead, because there the order of keys counts.
Json j(const char* text) { return Json::parse(text); }
}  // namespace

Q_DECLARE_METATYPE(std::exception_ptr)

class TestCorvelClient : public QObject {
  Q_OBJECT

 private slots:
  // What each operation puts on the wire: method, path as sent, query as sent and the
  // body byte for byte (key order included).
  void requests_data() {
    // The values streamed into a row have to follow the order and the exact types of these
    // columns, and QFETCH in requests() looks them up by the same names.
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("rawPath");
    QTest::addColumn<QByteArray>("rawQuery");
    QTest::addColumn<QByteArray>("body");

    // Taking a Call turns each lambda into the column's type; a bare lambda has a type of its own
    // and would not match the column. A row that leaves out query or body still checks them: it
    // expects both to be empty.
    auto row = [](const char* name, Call call, const char* method, const char* path, const char* query = "",
                  const char* body = "") {
      QTest::newRow(name) << call << QByteArray(method) << QByteArray(path) << QByteArray(query) << QByteArray(body);
    };
    row("syncHead", [](CorvelClient& c) { c.syncHead(); }, "GET", "/sync/head");
    row("syncChanges", [](CorvelClient& c) { c.syncChanges(42); }, "GET", "/sync/changes", "since=42");
    // The empty task list is still sent as "tasks":[], so the body has both keys even when one
    // list has nothing in it.
    row("syncPush", [](CorvelClient& c) { c.syncPush({j(R"({"id":"a","body":"x","tags":[]})")}, {}); }, "POST",
        "/api/sync/push", "", R"({"notes":[{"id":"a","body":"x","tags":[]}],"tasks":[]})");
    // The ids are given out of alphabetical order to show that they are sent as passed, not
    // sorted.
    row("getNotesBatch", [](CorvelClient& c) { c.getNotesBatch({"b", "a"}); }, "POST", "/api/notes/batch", "",
        R"({"ids":["b","a"]})");
    row("getTagsBatch", [](CorvelClient& c) { c.getTagsBatch({"t1"}); }, "POST", "/api/tags/batch", "",
        R"({"ids":["t1"]})");
    row("fetchTagTree", [](CorvelClient& c) { c.fetchTagTree(); }, "GET", "/api/tags/tree");
    row("createNote", [](CorvelClient& c) { c.createNote("# Hi", {"a/b"}); }, "POST", "/api/notes", "",
        "{\"body\":\"# Hi\",\"tags\":[\"a/b\"]}");
    // Inside a path segment "/" becomes %2F, "?" %3F, "#" %23 and "%" %25, so n/1?x#y% arrives as
    // the single segment n%2F1%3Fx%23y%25. Unescaped, the "?" would start a query and the "#"
    // would cut off the rest.
    row("updateNote id stays one segment", [](CorvelClient& c) { c.updateNote("n/1?x#y%", "b", {}); }, "PUT",
        "/api/notes/n%2F1%3Fx%23y%25", "", R"({"body":"b","tags":[]})");
    // The number matters as well as the keys: 720.0 has to leave as 720.0 and not be shortened to
    // 720.
    row("capture keeps key order", [](CorvelClient& c) { c.capture(j(R"({"url":"u","title":"t","n":720.0})")); },
        "POST", "/api/capture", "", R"({"url":"u","title":"t","n":720.0})");
    // Query values use form encoding: a space is "+", so a real plus has to be %2B, and é is sent
    // as its two UTF-8 bytes, %C3%A9. The outer spaces are kept here, while listPackCatalog trims
    // its text.
    row("searchNotes form-encodes", [](CorvelClient& c) { c.searchNotes(" a b&c+d=é "); }, "GET",
        "/api/notes/search", "q=+a+b%26c%2Bd%3D%C3%A9+&mode=hybrid");
    row("listTrash", [](CorvelClient& c) { c.listTrash(); }, "GET", "/api/notes/trash");
    row("restoreNote", [](CorvelClient& c) { c.restoreNote("n1"); }, "POST", "/api/notes/n1/restore");
    row("purgeNote", [](CorvelClient& c) { c.purgeNote("n1"); }, "DELETE", "/api/notes/n1/purge");
    row("listVersions", [](CorvelClient& c) { c.listVersions("n1"); }, "GET", "/api/notes/n1/versions");
    row("restoreVersion", [](CorvelClient& c) { c.restoreVersion("n1", 3); }, "POST",
        "/api/notes/n1/versions/3/restore");
    row("noteIndexStatus", [](CorvelClient& c) { c.noteIndexStatus("n1"); }, "GET", "/api/notes/n1/index-status");
    row("reembedNote", [](CorvelClient& c) { c.reembedNote("n1"); }, "POST", "/api/notes/n1/reembed");
    // In a path a space is %20; the "+" form belongs to queries, as in the checkVhost row.
    row("reextractAttachment", [](CorvelClient& c) { c.reextractAttachment("att 1"); }, "POST",
        "/api/attachments/att%201/reextract");
    row("testConnection", [](CorvelClient& c) { c.testConnection(); }, "GET", "/api/notes", "limit=1");
    row("createTag", [](CorvelClient& c) { c.createTag("Work/Plan"); }, "POST", "/api/tags/new", "",
        R"({"path":"Work/Plan"})");
    // With both a parent and the root flag given, parent_id is left out altogether, so the server
    // gets one instruction and not two that disagree.
    row("moveTag to root wins", [](CorvelClient& c) { c.moveTag("t1", QString("p1"), true); }, "PATCH",
        "/api/tags/t1", "", R"({"to_root":true})");
    row("moveTag to parent", [](CorvelClient& c) { c.moveTag("t1", QString("p1"), false); }, "PATCH", "/api/tags/t1",
        "", R"({"parent_id":"p1"})");
    // With no target the request still goes out, carrying an empty object.
    row("moveTag neither", [](CorvelClient& c) { c.moveTag("t1", std::nullopt, false); }, "PATCH", "/api/tags/t1", "",
        "{}");
    row("deleteTag", [](CorvelClient& c) { c.deleteTag("t1"); }, "DELETE", "/api/tags/t1");
    row("getCanopy", [](CorvelClient& c) { c.getCanopy(); }, "GET", "/api/canopy");
    row("setCanopy", [](CorvelClient& c) { c.setCanopy({"a", "b/c"}); }, "PUT", "/api/canopy", "",
        R"({"tags":["a","b/c"]})");
    row("shareNote", [](CorvelClient& c) { c.shareNote("n1"); }, "POST", "/api/notes/n1/share");
    row("listShares", [](CorvelClient& c) { c.listShares("n1"); }, "GET", "/api/notes/n1/shares");
    row("createShare", [](CorvelClient& c) { c.createShare("n1", "edit"); }, "POST", "/api/notes/n1/shares", "",
        R"({"permission":"edit"})");
    row("revokeShare", [](CorvelClient& c) { c.revokeShare("s1"); }, "DELETE", "/api/shares/s1");
    row("sharedNoteIds", [](CorvelClient& c) { c.sharedNoteIds(); }, "GET", "/api/shares/ids");
    row("getSharingEnabled", [](CorvelClient& c) { c.getSharingEnabled(); }, "GET", "/api/settings/sharing");
    row("setSharingEnabled", [](CorvelClient& c) { c.setSharingEnabled(true); }, "PUT", "/api/settings/sharing", "",
        R"({"enabled":true})");
    row("listTokens", [](CorvelClient& c) { c.listTokens(); }, "GET", "/api/tokens");
    row("createToken", [](CorvelClient& c) { c.createToken("Laptop", "write"); }, "POST", "/api/tokens", "",
        R"({"label":"Laptop","scope":"write"})");
    row("revokeToken", [](CorvelClient& c) { c.revokeToken("k1"); }, "DELETE", "/api/tokens/k1");
    row("listConnectCodes", [](CorvelClient& c) { c.listConnectCodes(); }, "GET", "/api/connect/codes");
    // The call passes no arguments; the label and the scope in the body are the client's defaults.
    row("createConnectCode", [](CorvelClient& c) { c.createConnectCode(); }, "POST", "/api/connect/codes", "",
        R"({"label":"agent link","scope":"write"})");
    row("revokeConnectCode", [](CorvelClient& c) { c.revokeConnectCode("c 1"); }, "DELETE",
        "/api/connect/codes/c%201");
    row("listPendingAgents", [](CorvelClient& c) { c.listPendingAgents(); }, "GET", "/oauth/pending");
    row("approveAgent", [](CorvelClient& c) { c.approveAgent("a1"); }, "POST", "/oauth/pending/a1/approve");
    row("denyAgent", [](CorvelClient& c) { c.denyAgent("a1"); }, "POST", "/oauth/pending/a1/deny");
    // Ids come from server answers: a "/" or "?" in one stays inside its segment.
    row("approveAgent id stays one segment", [](CorvelClient& c) { c.approveAgent("a/../b?x=1"); }, "POST",
        "/oauth/pending/a%2F..%2Fb%3Fx%3D1/approve");
    row("denyAgent id stays one segment", [](CorvelClient& c) { c.denyAgent("a/b?c"); }, "POST",
        "/oauth/pending/a%2Fb%3Fc/deny");
    row("revokeToken id stays one segment", [](CorvelClient& c) { c.revokeToken("k/1?all"); }, "DELETE",
        "/api/tokens/k%2F1%3Fall");
    // The dots stay as they are, but the escaped slash keeps "..%2Fcodes%3Fx" one ordinary
    // segment. With a plain "/" the path would climb from /api/connect/codes/ back to
    // /api/connect/codes.
    row("revokeConnectCode id stays one segment", [](CorvelClient& c) { c.revokeConnectCode("../codes?x"); },
        "DELETE", "/api/connect/codes/..%2Fcodes%3Fx");
    row("getSite", [](CorvelClient& c) { c.getSite(); }, "GET", "/api/site");
    row("updateSite", [](CorvelClient& c) { c.updateSite(j(R"({"title":"T","width":720.0})")); }, "PUT", "/api/site",
        "", R"({"title":"T","width":720.0})");
    row("getVhost", [](CorvelClient& c) { c.getVhost(); }, "GET", "/api/vhost");
    row("setVhost", [](CorvelClient& c) { c.setVhost("me"); }, "POST", "/api/vhost", "", R"({"name":"me"})");
    row("checkVhost", [](CorvelClient& c) { c.checkVhost("me x"); }, "GET", "/api/vhost/check", "name=me+x");
    row("listDomains", [](CorvelClient& c) { c.listDomains(); }, "GET", "/api/domains");
    row("addDomain", [](CorvelClient& c) { c.addDomain("a.com"); }, "POST", "/api/domains", "",
        R"({"domain":"a.com"})");
    row("verifyDomain", [](CorvelClient& c) { c.verifyDomain("a.com"); }, "POST", "/api/domains/verify", "",
        R"({"domain":"a.com"})");
    row("removeDomain", [](CorvelClient& c) { c.removeDomain("a.com"); }, "DELETE", "/api/domains", "domain=a.com");
    row("getProfile", [](CorvelClient& c) { c.getProfile(); }, "GET", "/api/profile");
    row("setProfile", [](CorvelClient& c) { c.setProfile(j(R"({"name":"N"})")); }, "PUT", "/api/profile", "",
        R"({"name":"N"})");
    row("getEmailAddress", [](CorvelClient& c) { c.getEmailAddress(); }, "GET", "/api/email-address");
    row("regenerateEmailAddress", [](CorvelClient& c) { c.regenerateEmailAddress(); }, "POST",
        "/api/email-address/regenerate");
    row("getAppearance", [](CorvelClient& c) { c.getAppearance(); }, "GET", "/api/settings/appearance");
    row("setAppearance", [](CorvelClient& c) { c.setAppearance(j(R"({"id":"x","scale":1.0})")); }, "PUT",
        "/api/settings/appearance", "", R"({"id":"x","scale":1.0})");
    row("getAISettings", [](CorvelClient& c) { c.getAISettings("llm"); }, "GET", "/api/settings/llm");
    row("setAISettings", [](CorvelClient& c) { c.setAISettings("tts", j(R"({"voice":"v"})")); }, "PUT",
        "/api/settings/tts", "", R"({"voice":"v"})");
    row("getEmbeddingConfig", [](CorvelClient& c) { c.getEmbeddingConfig(); }, "GET", "/api/settings/embedding");
    row("setEmbeddingConfig", [](CorvelClient& c) { c.setEmbeddingConfig(j(R"({"m":1})")); }, "PUT",
        "/api/settings/embedding", "", R"({"m":1})");
    row("getBackupConfig", [](CorvelClient& c) { c.getBackupConfig(); }, "GET", "/api/backup-config");
    row("setBackupConfig", [](CorvelClient& c) { c.setBackupConfig(j(R"({"b":"x"})")); }, "PUT",
        "/api/backup-config", "", R"({"b":"x"})");
    row("prepareBackup", [](CorvelClient& c) { c.prepareBackup(); }, "POST", "/api/backup/prepare");
    // The scope travels in the query even though this is a POST, and "all" is the default when the
    // caller names none.
    row("prepareExport", [](CorvelClient& c) { c.prepareExport(); }, "POST", "/api/export/prepare", "scope=all");
    row("downloadStatus", [](CorvelClient& c) { c.downloadStatus("d 1+"); }, "GET", "/api/backup/status",
        "id=d+1%2B");
    row("listInstalledPacks", [](CorvelClient& c) { c.listInstalledPacks(); }, "GET", "/api/packs");
    // The text is trimmed before it is tested for emptiness, so three blanks count as no search
    // and the q parameter is dropped, not sent empty.
    row("listPackCatalog of blanks sends no query", [](CorvelClient& c) { c.listPackCatalog("   "); }, "GET",
        "/api/packs/catalog");
    row("listPackCatalog trims", [](CorvelClient& c) { c.listPackCatalog(" cats "); }, "GET", "/api/packs/catalog",
        "q=cats");
    // An empty slug leaves the key out of the body; the request is sent all the same.
    row("installPack empty slug", [](CorvelClient& c) { c.installPack(""); }, "POST", "/api/packs/install", "", "{}");
    row("installPack", [](CorvelClient& c) { c.installPack("x"); }, "POST", "/api/packs/install", "",
        R"({"slug":"x"})");
    row("daemonVersion", [](CorvelClient& c) { c.daemonVersion(); }, "GET", "/version");
    // The same request line as daemonVersion. The difference lies in the credentials, which
    // headers() checks.
    row("hostingInfo", [](CorvelClient& c) { c.hostingInfo(); }, "GET", "/version");
    row("exportLibrary", [](CorvelClient& c) { c.exportLibrary("notes"); }, "GET", "/api/export", "scope=notes");
    row("exportLibrary without scope", [](CorvelClient& c) { c.exportLibrary(); }, "GET", "/api/export");
    row("noteSpeech", [](CorvelClient& c) { c.noteSpeech("n1", "alloy"); }, "GET", "/api/notes/n1/speech",
        "voice=alloy");
    // The file's bytes are the whole body here, with no multipart wrapping, so the name has to
    // travel in the query.
    row("uploadAsset without note", [](CorvelClient& c) { c.uploadAsset("PNG", "image/png", "a b.png"); }, "POST",
        "/api/assets", "filename=a+b.png", "PNG");
    row("uploadAsset with note", [](CorvelClient& c) { c.uploadAsset("PNG", "image/png", "a.png", "n1"); }, "POST",
        "/api/assets", "filename=a.png&note_id=n1", "PNG");
  }

  void requests() {
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, rawPath);
    QFETCH(QByteArray, rawQuery);
    QFETCH(QByteArray, body);
    ApiTestEnv env;
    // The future is dropped inside the lambda, so this only starts the exchange. The next line
    // runs the event loop while it retries, until the request has reached the server. How the
    // server answers is of no interest here.
    call(env.client);
    QTRY_COMPARE(env.server.requests().size(), 1);
    const Request r = env.server.requests().first();
    QCOMPARE(r.method, method);
    // The raw forms are compared because decoding would turn %2F back into "/" and hide the
    // difference between one segment and two.
    QCOMPARE(r.rawPath, rawPath);
    QCOMPARE(r.rawQuery, rawQuery);
    QCOMPARE(r.body, body);
  }

  void headers() {
    // The stored token has spaces around it, and the client is expected to hand it out and send it
    // without them.
    ApiTestEnv env(QStringLiteral("  tok-2  "));
    QCOMPARE(env.client.token(), QStringLiteral("tok-2"));
    // Each call is waited for before the next one starts, so that log[0] to log[3] below match the
    // order of the calls. Whether a call succeeds is not checked, only what it sent.
    finish(env.client.getSite());
    finish(env.client.exportLibrary());
    finish(env.client.uploadAsset("x", "image/png", "a.png"));
    finish(env.client.hostingInfo());
    const auto log = env.server.requests();
    QCOMPARE(log.size(), 4);
    // The core: the token and JSON both ways.
    QCOMPARE(log[0].header("authorization"), QByteArray("Bearer tok-2"));
    QCOMPARE(log[0].header("content-type"), QByteArray("application/json"));
    QCOMPARE(log[0].header("accept"), QByteArray("application/json"));
    // A byte download carries the token alone.
    QCOMPARE(log[1].header("authorization"), QByteArray("Bearer tok-2"));
    QVERIFY(!log[1].headers.contains("content-type"));
    // This rules out the JSON type alone; another accept value may be present.
    QCOMPARE(log[1].header("accept").contains("application/json"), false);
    // A raw upload names the caller's type.
    QCOMPARE(log[2].header("content-type"), QByteArray("image/png"));
    QCOMPARE(log[2].header("accept"), QByteArray("application/json"));
    // The hosting probe sends no credentials.
    QVERIFY(!log[3].headers.contains("authorization"));

    // Saving an empty token does not remove the header: the first pair is still the authorization
    // one, with nothing after "Bearer ".
    finish(env.client.saveConfig(env.server.baseUrl(), QString()));
    QCOMPARE(env.client.headers().first().second, QByteArray("Bearer "));
  }

  void multipartUploads() {
    ApiTestEnv env;
    // These answers differ in shape on purpose: an object is passed on, a note is read into
    // fields, and the array for the pack import is not an object at all.
    env.server.routeJson("POST", "/api/import", R"({"imported":3})");
    env.server.routeJson("POST", "/api/voice/dictate", R"({"id":"n9","title":"Said","body":"Said"})");
    env.server.routeJson("POST", "/api/packs/import", R"([1])");

    // The tag is sent twice in two encodings: form-encoded in the query as in+box, and as the
    // plain text "in box" in a form part.
    auto imported = env.client.importLibrary("ZIPBYTES", "in box");
    QVERIFY(finish(imported));
    QCOMPARE(imported.result(), j(R"({"imported":3})"));
    Request r = env.server.requests().last();
    QCOMPARE(r.rawQuery, QByteArray("tag=in+box"));
    QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-1"));
    const QByteArray type = r.header("content-type");
    QVERIFY(type.startsWith("multipart/form-data; boundary="));
    // The client picks the boundary, so the test reads it from the header and builds the expected
    // body with it. Everything after the first "=" is taken, so the value has to stand last and
    // without quotes.
    const QByteArray boundary = type.mid(type.indexOf('=') + 1);
    // Compared whole because the framing is strict: a part opens with "--" and the boundary, a
    // blank line divides its headers from its content, a CRLF ends the content, and the last
    // delimiter has "--" at its end too. The file name import.zip is the client's default.
    QCOMPARE(r.body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"tag\"\r\n\r\nin box\r\n--" +
                         boundary +
                         "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"import.zip\"\r\n"
                         "Content-Type: application/octet-stream\r\n\r\nZIPBYTES\r\n--" +
                         boundary + "--\r\n");

    // Called with the bytes alone, so the name and the type checked below are the defaults for a
    // recording.
    auto note = env.client.dictate("AUDIO");
    QVERIFY(finish(note));
    QCOMPARE(note.result().id, QStringLiteral("n9"));
    r = env.server.requests().last();
    QVERIFY(r.body.contains("filename=\"dictation.m4a\"\r\nContent-Type: audio/mp4\r\n\r\nAUDIO\r\n"));
    QVERIFY(!r.body.contains("name=\"tag\""));
    // A recording in another format goes up under its own name and type.
    auto ogg = env.client.dictate("OPUS", QStringLiteral("dictation.ogg"), "audio/ogg");
    QVERIFY(finish(ogg));
    QVERIFY(env.server.requests().last().body.contains(
        "filename=\"dictation.ogg\"\r\nContent-Type: audio/ogg\r\n\r\nOPUS\r\n"));

    // A file name cannot break out of its header; an answer that is not an object is {}.
    auto pack = env.client.importPack("P", "a\"b\r\nX-Evil: 1.zip");
    QVERIFY(finish(pack));
    QCOMPARE(pack.result(), Json::object());
    // The quote becomes %22, CR %0D and LF %0A, while the space and the colon stay. The text after
    // the line break therefore remains part of the quoted name and does not start a header line of
    // its own.
    QVERIFY(env.server.requests().last().body.contains("filename=\"a%22b%0D%0AX-Evil: 1.zip\"\r\n"));
  }

  void errorMapping_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    // Decides which of the other two expectations counts: message is compared for "unauthorized"
    // and "api", value for "value", and neither for "format". Rows leave the unused ones empty.
    QTest::addColumn<QString>("kind");  // "value", "unauthorized", "api", "format"
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("value");

    // The error text "x" has to be ignored: a 401 gives the fixed message, whatever the server
    // wrote.
    QTest::newRow("401 whatever the body") << 401 << QByteArray("application/json") << QByteArray(R"({"error":"x"})")
                                           << "unauthorized" << Unauthorized::defaultMessage() << QByteArray();
    QTest::newRow("404 with error text") << 404 << QByteArray("application/json")
                                         << QByteArray(R"({"error":"Note not found"})") << "api"
                                         << "Note not found" << QByteArray();
    // An empty text is still a text, so it is kept as the message. The general "Request failed"
    // wording is for answers without a usable error string, as in the next two rows.
    QTest::newRow("422 with empty error text")
        << 422 << QByteArray("application/json") << QByteArray(R"({"error":""})") << "api" << "" << QByteArray();
    QTest::newRow("500 with text") << 500 << QByteArray("text/plain") << QByteArray("oops") << "api"
                                   << "Request failed (500)." << QByteArray();
    QTest::newRow("500 with numeric error") << 500 << QByteArray("application/json") << QByteArray(R"({"error":5})")
                                            << "api" << "Request failed (500)." << QByteArray();
    // In ISO-8859-1 the byte E9 is é and E0 is à; neither is valid UTF-8 where it stands, so the
    // charset has to be honoured. The hex escapes end properly because "j" and the space after
    // them are not hex digits.
    QTest::newRow("error text in the named charset")
        << 409 << QByteArray("application/json; charset=iso-8859-1") << QByteArray("{\"error\":\"d\xe9j\xe0 vu\"}")
        << "api" << QStringLiteral("déjà vu") << QByteArray();
    // There is no Location header, so there is nowhere to go and the 302 itself becomes the error.
    // redirects() covers the case where one is given.
    QTest::newRow("302 not followed") << 302 << QByteArray("text/html") << QByteArray() << "api"
                                      << "Request failed (302)." << QByteArray();
    // An answer without a body counts as null and not as broken JSON. One blank is enough to
    // change that, as the last row shows.
    QTest::newRow("204 empty") << 204 << QByteArray() << QByteArray() << "value" << "" << QByteArray("null");
    QTest::newRow("200 empty list") << 200 << QByteArray("application/json") << QByteArray("[]") << "value" << ""
                                    << QByteArray("[]");
    QTest::newRow("200 number") << 200 << QByteArray("application/json") << QByteArray("720.0") << "value" << ""
                                << QByteArray("720.0");
    QTest::newRow("200 not JSON") << 200 << QByteArray("text/html") << QByteArray("<html>") << "format" << ""
                                  << QByteArray();
    QTest::newRow("200 cut JSON") << 200 << QByteArray("application/json") << QByteArray(R"({"a":[1,)") << "format"
                                  << "" << QByteArray();
    // The brackets are balanced, so the text is well-formed and depth is the one reason to refuse
    // it. A parser that recursed through 100000 levels could run out of stack, which would end the
    // process instead of giving an exception.
    QTest::newRow("200 nested too deeply")
        << 200 << QByteArray("application/json") << QByteArray(100000, '[') + QByteArray(100000, ']') << "format" << ""
        << QByteArray();
    // The status decides the kind of failure even when the error body cannot be read: the result
    // is still an ApiException with 404, and the message falls back to the general one.
    QTest::newRow("404 nested too deeply")
        << 404 << QByteArray("application/json") << QByteArray(100000, '{') << "api" << "Request failed (404)."
        << QByteArray();
    // Three real levels; the four brackets between the quotes are text.
    QTest::newRow("200 nested a little") << 200 << QByteArray("application/json") << QByteArray("[[[\"[[[[\"]]]")
                                         << "value" << "" << QByteArray("[[[\"[[[[\"]]]");
    // Brackets inside texts never count, whatever the backslashes before a quote.
    const QByteArray deepInText = "[\"\\\"\\\\\\\"" + QByteArray(300, '[') + "\\\\\"]";
    // The string holds an escaped quote, an escaped backslash, another escaped quote, 300 brackets
    // and an escaped backslash, and then it closes, so the real depth is 1. Looking just one
    // character back from a quote is not enough: the closing one follows a backslash that is
    // itself escaped. The text comes back from dump() unchanged, so it serves as the expected
    // value too.
    QTest::newRow("200 brackets after escaped quotes") << 200 << QByteArray("application/json") << deepInText
                                                      << "value" << "" << deepInText;
    // The counterpart of the row above. The text is "a" and one backslash, so its second quote
    // does close it, and the 300 brackets after it are real: with the outer one the depth is 301.
    // Taking that quote for an escaped one would hide them all inside a string.
    QTest::newRow("200 nested too deeply after a text ending in backslashes")
        << 200 << QByteArray("application/json") << "[\"a\\\\\"," + QByteArray(300, '[') + QByteArray(301, ']')
        << "format" << "" << QByteArray();
    QTest::newRow("200 blank") << 200 << QByteArray("application/json") << QByteArray(" ") << "format" << ""
                               << QByteArray();
  }

  void errorMapping() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QByteArray, value);
    ApiTestEnv env;
    // The handler reads the row's values by reference. That holds because env is declared after
    // them and is therefore destroyed first.
    env.server.route("GET", "/x", [&](const Request&) { return Response::text(body, status, contentType); });
    auto f = env.client.send("GET", QStringLiteral("/x"));
    // Waits for the outcome and gives a null pointer when the call succeeded. Rethrowing a null
    // pointer is undefined, hence the test before the rethrow.
    const std::exception_ptr error = failureOf(f);
    try {
      if (error) std::rethrow_exception(error);
      // Reached only when nothing was thrown. Each branch first compares kind, so an outcome of
      // the wrong sort fails there, before its details are looked at.
      QCOMPARE(kind, QStringLiteral("value"));
      QCOMPARE(QByteArray::fromStdString(f.result().dump()), value);
    } catch (const Unauthorized& e) {
      QCOMPARE(kind, QStringLiteral("unauthorized"));
      QCOMPARE(e.message(), message);
      QCOMPARE(e.toString(), message);
    } catch (const ApiException& e) {
      QCOMPARE(kind, QStringLiteral("api"));
      QCOMPARE(e.message(), message);
      QCOMPARE(e.status(), std::optional<int>(status));
    } catch (const FormatError&) {
      QCOMPARE(kind, QStringLiteral("format"));
    }
  }

  void transportFailures() {
    ApiTestEnv env;
    env.server.route("GET", "/cut", [](const Request&) {
      Response r = Response::json(QByteArray(R"({"notes":[1,2,3,4,5,6,7,8,9]})"));
      // The body would be valid JSON if it arrived in full. Cut after eight bytes, it has to be
      // reported as a network failure without a status, not as a format error over half a text.
      r.closeAfterBytes = 8;
      return r;
    });
    auto cut = env.client.send("GET", QStringLiteral("/cut"));
    {
      const auto e = failure<ApiException>(cut);
      // The result is empty when the call succeeded or failed with another type, so it has to be
      // checked before it is used.
      QVERIFY(e);
      QVERIFY2(e->message().startsWith(QStringLiteral("Network error: ")), qPrintable(e->message()));
      QVERIFY(!e->status());
    }

    // Nothing listens there any more.
    quint16 deadPort;
    {
      // Listening first yields a port that was free. The server is destroyed at the end of the
      // block, so the number is kept outside it, and a connection to that port finds no listener.
      TestHttpServer gone;
      gone.listen();
      deadPort = gone.port();
    }
    // Has to be finished before the next call, which is meant to use the new address.
    finish(env.client.saveConfig(QStringLiteral("http://127.0.0.1:%1").arg(deadPort), QStringLiteral("t")));
    {
      const auto e = failure<ApiException>(env.client.syncHead());
      QVERIFY(e);
      QVERIFY(e->message().startsWith(QStringLiteral("Network error: ")));
      QVERIFY(!e->status());
    }

    // Without a base URL there is no host to ask.
    finish(env.client.saveConfig(QString(), QString()));
    {
      const auto e = failure<ApiException>(env.client.syncHead());
      QVERIFY(e);
      QVERIFY(e->message().startsWith(QStringLiteral("Network error: ")));
    }
  }

  // The deadline covers the whole answer, not only silence on the line.
  void deadlines() {
    ApiTestEnv env;
    // The first figure limits the GETs below and the second the PATCH; cloudCalls() uses the third
    // for a signup request.
    env.client.setTimeouts({150, 500, 150});
    env.server.route("GET", "/hang", [](const Request&) {
      Response r;
      r.hang = true;
      return r;
    });
    // The pieces come 60 ms apart, well inside 150, yet five of them take longer than 150 in all.
    // A timer restarted by each piece would let this pass, and joined up the pieces are valid
    // JSON, so the deadline is the one thing that can fail the call.
    env.server.route("GET", "/trickle", [](const Request&) {
      Response r;
      r.chunks = {"[1", ",2", ",3", ",4", ",5]"};
      r.chunkDelayMs = 60;
      return r;
    });
    env.server.route("PATCH", "/slow", [](const Request&) {
      Response r = Response::json(QByteArray("{}"));
      // 300 lies between the two limits: too long for a read at 150, in time for a write at 500.
      r.delayMs = 300;
      return r;
    });
    for (const char* path : {"/hang", "/trickle"}) {
      {
        const auto e = failure<ApiException>(env.client.send("GET", QString::fromLatin1(path)));
        QVERIFY(e);
        QCOMPARE(e->message(), QStringLiteral("Request timed out."));
        QVERIFY(!e->status());
      }
    }
    // Writes wait longer.
    auto patch = env.client.send("PATCH", QStringLiteral("/slow"), j("{}"));
    QVERIFY(finish(patch));
    QCOMPARE(patch.result(), Json::object());

    // A multipart upload gets its time for the head, then as much again for the body:
    // each phase well inside its deadline, both together well past one.
    env.client.setTimeouts({150, 600, 150});
    env.server.route("POST", "/api/import", [](const Request&) {
      Response r;
      r.delayMs = 350;
      r.chunks = {"{\"a\"", ":1", "}"};
      r.chunkDelayMs = 120;
      return r;
    });
    auto imported = env.client.importLibrary("Z");
    QVERIFY(finish(imported));
    QCOMPARE(imported.result(), j(R"({"a":1})"));
  }

  void redirects() {
    ApiTestEnv env;
    TestHttpServer other;
    QVERIFY(other.listen());
    // The two cursors show who answered: 5 comes from the other server, 6 from the client's own.
    other.routeJson("GET", "/elsewhere", R"({"cursor":5})");
    env.server.routeJson("GET", "/here", R"({"cursor":6})");
    env.server.route("GET", "/sync/head", [&](const Request&) {
      Response r = Response::text("", 302, "text/plain");
      // An absolute address leads to another server, while the 301 below names just a path and so
      // stays on the same one.
      r.headers = {{"Location", (other.baseUrl() + "/elsewhere").toUtf8()}};
      return r;
    });
    env.server.route("GET", "/api/canopy", [](const Request&) {
      Response r = Response::text("", 301, "text/plain");
      r.headers = {{"Location", "/here"}};
      return r;
    });
    auto head = env.client.syncHead();
    QVERIFY(finish(head));
    QCOMPARE(head.result(), 5);
    QCOMPARE(other.requests().size(), 1);
    // The token belongs to the configured server and must not follow a redirect to a different
    // one.
    QVERIFY(!other.requests().first().headers.contains("authorization"));

    // The same server keeps the token.
    finish(env.client.getCanopy());
    QCOMPARE(env.server.requestsTo("/here").size(), 1);
    QCOMPARE(env.server.requestsTo("/here").first().header("authorization"), QByteArray("Bearer tok-1"));

    // A redirect loop ends.
    env.server.route("GET", "/loop", [](const Request&) {
      Response r = Response::text("", 302, "text/plain");
      r.headers = {{"Location", "/loop"}};
      return r;
    });
    // Without a limit on redirects this future would never finish. Which error ends it is left
    // open.
    QVERIFY(failureOf(env.client.send("GET", QStringLiteral("/loop"))));
  }

  void idsThatWouldLeaveTheirSegment_data() {
    QTest::addColumn<QString>("id");
    // Escaping does not help with these three. An empty id gives /api/notes//purge, and dots are
    // not escaped, so resolving /api/notes/../purge would give /api/purge, a different address.
    QTest::newRow("empty") << QString();
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("..");
  }

  void idsThatWouldLeaveTheirSegment() {
    QFETCH(QString, id);
    ApiTestEnv env;
    {
      const auto e = failure<ApiException>(env.client.purgeNote(id));
      QVERIFY(e);
      // No status, because the id is refused before a server is asked.
      QVERIFY(!e->status());
    }
    QVERIFY(failureOf(env.client.updateNote(id, "b", {})));
    QVERIFY(failureOf(env.client.getAISettings(id)));
    // Lets the event loop run for a moment, so that a request sent by mistake has time to arrive.
    // Counting at once would find zero in either case.
    TestWait::run(20);
    QCOMPARE(env.server.requests().size(), 0);
  }

  void messageOfFailures_data() {
    // Holds the exception without throwing it, so that one row can carry any type, even one not
    // derived from std::exception.
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("server") << std::make_exception_ptr(ApiException(QStringLiteral("Note not found"), 404))
                            << QStringLiteral("Note not found");
    QTest::newRow("token refused") << std::make_exception_ptr(Unauthorized()) << Unauthorized::defaultMessage();
    QTest::newRow("other") << std::make_exception_ptr(std::runtime_error("disk full")) << QStringLiteral("disk full");
    // An int has no text to show, so the caller's fallback is used.
    QTest::newRow("not an exception") << std::make_exception_ptr(42) << QStringLiteral("fallback");
    // Null means that there is no exception. It has to be recognised before any rethrow, which
    // would be undefined for it.
    QTest::newRow("none") << std::exception_ptr() << QStringLiteral("fallback");
  }

  void messageOfFailures() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, message);
    QCOMPARE(ApiException::messageOf(error, QStringLiteral("fallback")), message);
  }

  void saveConfig() {
    ApiTestEnv env;
    // Has to exist before the first save, since a spy records only the signals sent after it was
    // connected.
    QSignalSpy saved(&env.client, &CorvelClient::configSaved);
    QVERIFY(finish(env.client.saveConfig(QStringLiteral("  https://notes.example.com//  "), QStringLiteral(" t1 "))));
    QCOMPARE(saved.size(), 1);
    // The two values part ways: the address goes to the preferences, the token to the secret
    // store, and the check further down makes sure that no copy of it is left in the preferences.
    QCOMPARE(env.prefs.getString(CorvelClient::baseUrlKey()), std::optional<QString>("https://notes.example.com"));
    QCOMPARE(env.secrets.values().value(QStringLiteral("corvel.token")), QStringLiteral("t1"));
    QCOMPARE(env.client.baseUrl(), QStringLiteral("https://notes.example.com"));
    QCOMPARE(env.client.token(), QStringLiteral("t1"));
    QVERIFY(env.client.isConfigured());
    QVERIFY(!env.prefs.contains(QStringLiteral("corvel.token")));

    // Clearing the settings is a save like any other: it succeeds and sends the signal again,
    // which makes two.
    QVERIFY(finish(env.client.saveConfig(QString(), QString())));
    QVERIFY(!env.client.isConfigured());
    QCOMPARE(saved.size(), 2);
  }

  void tokenLeftInThePreferences() {
    QTemporaryDir dir;
    KeyValueStore prefs(dir.filePath(QStringLiteral("corvel.conf")));
    // The token has to be in the file before the client is created, because it is picked up during
    // creation. That is why this test builds its own stores instead of using ApiTestEnv.
    prefs.setString(QStringLiteral("corvel.token"), QStringLiteral("old-token"));
    MemorySecretStore secrets;
    auto created = CorvelClient::create(&prefs, &secrets);
    QVERIFY(finish(created));
    CorvelClient* client = created.result();
    // The token is usable as soon as creation ends. The move to the secret store may finish later,
    // so the two checks after this one retry.
    QCOMPARE(client->token(), QStringLiteral("old-token"));
    // Moved into the credential store and out of the clear-text file.
    QTRY_COMPARE(secrets.values().value(QStringLiteral("corvel.token")), QStringLiteral("old-token"));
    QTRY_VERIFY(!prefs.contains(QStringLiteral("corvel.token")));
    // The caller owns the client. It is deleted here while prefs and secrets, whose addresses it
    // was given, still exist.
    delete client;
  }

  // Continuations written for the value get the value (not the future made into JSON).
  void valueContinuations() {
    ApiTestEnv env;
    env.server.routeJson("GET", "/api/site", R"({"title":"T"})");
    QString title;
    auto done = Futures::then(env.client.getSite(), this,
                              [&](const Json& site) { title = ApiJson::stringMember(site, "title"); });
    // The continuation writes to title by reference, so title may be read only after this wait.
    QVERIFY(finish(done));
    QCOMPARE(title, QStringLiteral("T"));
  }

  void addresses() {
    ApiTestEnv env;
    // No server is needed: the addresses are built from the stored base. It is saved with a
    // trailing slash to show that the results do not get a double one.
    finish(env.client.saveConfig(QStringLiteral("https://h.example/"), QStringLiteral("t")));
    QCOMPARE(env.client.resolveImageUrl(QStringLiteral("/attachments/a.png")),
             QStringLiteral("https://h.example/attachments/a.png"));
    QCOMPARE(env.client.resolveImageUrl(QStringLiteral("attachments/a.png")),
             QStringLiteral("https://h.example/attachments/a.png"));
    // An address with its own host is kept as it is, apart from the blanks around it.
    QCOMPARE(env.client.resolveImageUrl(QStringLiteral("  https://cdn.example/x.png ")),
             QStringLiteral("https://cdn.example/x.png"));
    QCOMPARE(env.client.publicUrl(QStringLiteral("p/slug")), QStringLiteral("https://h.example/p/slug"));
    QCOMPARE(env.client.streamUri(), QUrl(QStringLiteral("https://h.example/sync/stream")));
  }

  // Answers of the wrong shape give the documented defaults or a format error.
  void answerShapes() {
    ApiTestEnv env;
    // A cursor with a fraction is cut and not rounded: 12.9 is read as 12.
    env.server.routeJson("GET", "/sync/head", R"({"cursor":12.9})");
    // An array where an object is expected gives an empty page with cursor 0, not an error.
    env.server.routeJson("GET", "/sync/changes", R"([1,2])");
    // The empty answer names no tag, so the result is the requested path in lower case: Work/Plan
    // becomes work/plan.
    env.server.route("POST", "/api/tags/new", [](const Request&) { return Response::text("", 200, ""); });
    // An empty url counts as missing, and the link is built from the base address, "/s/" and the
    // token. The answer for note b has a url, which is used as it stands.
    env.server.routeJson("POST", "/api/notes/a/share", R"({"url":"","token":"tk"})");
    env.server.routeJson("POST", "/api/notes/b/share", "{\"url\":\"https://s.example/x\"}");
    // The text "true" is not the boolean true, so sharing reads as off, and missing items give an
    // empty list.
    env.server.routeJson("GET", "/api/notes/a/shares", R"({"sharing_enabled":"true"})");
    // The second share lacks both permission and url. It is kept, with "view" as its permission
    // and an empty link.
    env.server.routeJson("GET", "/api/notes/b/shares",
                         "{\"items\":[{\"id\":\"s1\",\"permission\":\"edit\",\"url\":\"https://s/1\"},{\"id\":\"s2\"}],\"sharing_enabled\":true}");
    // Missing items are accepted, but items of the wrong type are a format error.
    env.server.routeJson("GET", "/api/notes/c/shares", R"({"items":{"id":"s1"}})");
    // The route reads this flag by reference at each request, so setting it later turns the same
    // route into a refusal.
    bool refuseIds = false;
    env.server.route("GET", "/api/shares/ids", [&](const Request&) {
      return refuseIds ? Response::json(QByteArray(R"({"error":"x"})"), 401) : Response::json(QByteArray(R"({"ids":[1,"b"]})"));
    });
    // The number is dropped here, leaving a and b, whereas the share ids above turn the 1 into the
    // text "1".
    env.server.routeJson("GET", "/api/canopy", R"({"tags":["a",1,"b"]})");
    env.server.routeJson("GET", "/api/site", R"([])");
    // A 401 that does not reach the caller: the appearance call gives {} instead of Unauthorized.
    env.server.routeJson("GET", "/api/settings/appearance", R"({"error":"no"})", 401);
    env.server.routeJson("GET", "/version", R"({"version":"1.2.3"})");
    env.server.routeJson("POST", "/api/assets", R"({"id":"x","url":"/attachments/a.png","filename":"a.png","content_type":"image/png","kind":"image","size":3})");

    auto head = env.client.syncHead();
    QVERIFY(finish(head));
    QCOMPARE(head.result(), 12);
    auto page = env.client.syncChanges(0);
    QVERIFY(finish(page));
    QCOMPARE(page.result(), j(R"({"changes":[],"cursor":0})"));
    auto tag = env.client.createTag(QStringLiteral("Work/Plan"));
    QVERIFY(finish(tag));
    QCOMPARE(tag.result(), QStringLiteral("work/plan"));
    // Both calls are started before either is waited for, so their answers must not get mixed up.
    auto shareA = env.client.shareNote("a");
    auto shareB = env.client.shareNote("b");
    QVERIFY(finish(shareA) && finish(shareB));
    QCOMPARE(shareA.result(), env.server.baseUrl() + "/s/tk");
    QCOMPARE(shareB.result(), QStringLiteral("https://s.example/x"));
    auto sharesA = env.client.listShares("a");
    auto sharesB = env.client.listShares("b");
    QVERIFY(finish(sharesA) && finish(sharesB));
    QVERIFY(sharesA.result().items.isEmpty());
    QVERIFY(!sharesA.result().sharingEnabled);
    const ShareState state = sharesB.result();
    QVERIFY(state.sharingEnabled);
    QCOMPARE(state.items.size(), 2);
    QCOMPARE(state.items[1].permission, QStringLiteral("view"));
    QCOMPARE(state.byPermission("edit")->openUrl(), QStringLiteral("https://s/1/edit"));
    QCOMPARE(state.items[1].openUrl(), QString());
    QVERIFY(failure<FormatError>(env.client.listShares("c")));
    auto ids = env.client.sharedNoteIds();
    QVERIFY(finish(ids));
    QCOMPARE(ids.result(), (QSet<QString>{"1", "b"}));
    auto canopy = env.client.getCanopy();
    QVERIFY(finish(canopy));
    QCOMPARE(canopy.result(), (QStringList{"a", "b"}));
    QVERIFY(failure<FormatError>(env.client.getSite()));
    auto appearance = env.client.getAppearance();
    QVERIFY(finish(appearance));
    QCOMPARE(appearance.result(), Json::object());
    auto version = env.client.daemonVersion();
    QVERIFY(finish(version));
    QCOMPARE(version.result(), std::optional<QString>("1.2.3"));
    auto asset = env.client.uploadAsset("x", "image/png", "a.png");
    QVERIFY(finish(asset));
    QCOMPARE(asset.result().url, QStringLiteral("/attachments/a.png"));
    QCOMPARE(asset.result().kind, QStringLiteral("image"));

    // Failures that these calls swallow.
    refuseIds = true;
    auto noIds = env.client.sharedNoteIds();
    QVERIFY(finish(noIds));
    QVERIFY(noIds.result().isEmpty());

    // Empty id lists and an unset server make no request.
    env.server.clearRequests();
    auto notes = env.client.getNotesBatch({});
    auto tags = env.client.getTagsBatch({});
    QVERIFY(finish(notes) && finish(tags));
    finish(env.client.saveConfig(QString(), QStringLiteral("t")));
    auto info = env.client.hostingInfo();
    QVERIFY(finish(info));
    QCOMPARE(info.result(), Json::object());
    TestWait::run(20);
    QCOMPARE(env.server.requests().size(), 0);
  }

  void specialFailures() {
    ApiTestEnv env;
    env.server.routeJson("GET", "/api/notes/n1/speech", R"({"error":"No voice."})", 400);
    env.server.routeJson("GET", "/api/notes/n2/speech", R"({"error":""})", 502);
    env.server.routeJson("POST", "/api/assets", R"({"error":"too big"})", 413);
    env.server.routeJson("GET", "/api/export", R"({})", 401);
    // Puts an outcome into one string, text and status with "|" between them and -1 for no status,
    // so each case below is a single comparison. Null is handled first because it must not be
    // rethrown.
    auto message = [](std::exception_ptr e) {
      if (!e) return QStringLiteral("success");
      try {
        // The ApiException handler stands first, yet a 401 is expected to come out as
        // "unauthorized". So this order relies on Unauthorized not being derived from
        // ApiException.
        std::rethrow_exception(e);
      } catch (const ApiException& a) {
        return QStringLiteral("%1|%2").arg(a.message()).arg(a.status().value_or(-1));
      } catch (const Unauthorized&) {
        return QStringLiteral("unauthorized");
      } catch (...) {
        return QStringLiteral("other");
      }
    };
    QCOMPARE(message(failureOf(env.client.noteSpeech("n1", ""))), QStringLiteral("No voice.|400"));
    // Here an empty error text is replaced by the call's own wording with the status in it, unlike
    // a plain send(), which keeps the empty text.
    QCOMPARE(message(failureOf(env.client.noteSpeech("n2", ""))), QStringLiteral("Could not prepare audio (502).|502"));
    // The upload puts its own message in place of the server's "too big"; the status is what
    // survives.
    QCOMPARE(message(failureOf(env.client.uploadAsset("x", "a/b", "f"))), QStringLiteral("Upload failed (413).|413"));
    QCOMPARE(message(failureOf(env.client.exportLibrary())), QStringLiteral("unauthorized"));
    // No route is set for this call, so the test server's 404 is what gets reported.
    QCOMPARE(message(failureOf(env.client.importFiles("z", ""))), QStringLiteral("Import failed (404).|404"));
  }

  void revokeSelfAt() {
    TestHttpServer server;
    QVERIFY(server.listen());
    // A static call that needs no client and no stored settings: address and token are passed in.
    // Blanks and trailing slashes are removed as in saveConfig, otherwise the path checked below
    // would begin with extra slashes.
    auto done = CorvelClient::revokeSelfAt(" " + server.baseUrl() + "// ", QStringLiteral("old"));
    QVERIFY(finish(done));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().method, QByteArray("DELETE"));
    QCOMPARE(server.requests().first().path, QStringLiteral("/api/tokens/self"));
    QCOMPARE(server.requests().first().header("authorization"), QByteArray("Bearer old"));

    // A silent host cannot keep it waiting for ever; a broken address does nothing.
    server.route("DELETE", "/api/tokens/self", [](const Request&) {
      Response r;
      r.hang = true;
      return r;
    });
    // A null result means that the future ended without an exception, although the request ran
    // into the 150 ms limit. The caller learns nothing about the failure.
    QVERIFY(!failureOf(CorvelClient::revokeSelfAt(server.baseUrl(), "old", 150)));
    QVERIFY(!failureOf(CorvelClient::revokeSelfAt(QStringLiteral("not a url"), "old")));
  }

  void cloudCalls() {
    ApiTestEnv env;  // a token is stored and must not be sent
    TestHttpServer cloud;
    QVERIFY(cloud.listen());
    // The trailing slash and the mixed-case domain are deliberate: neither may affect the path of
    // a request or the matching of an account address.
    env.prefs.setString(CloudSettings::baseUrlKey(), cloud.baseUrl() + "/");
    env.prefs.setString(CloudSettings::domainKey(), QStringLiteral("Notes.Example"));
    cloud.routeJson("POST", "/_corvel/handoff/claim", "{\"url\":\"https://a.notes.example\",\"token\":\"t\",\"address\":\"a\"}");
    cloud.route("POST", "/signup/start", [](const Request& r) {
      // One route serves three cases, chosen by the email in the request. The last answer has no
      // body, so the client has to supply the message itself.
      const QString email = r.json().toObject().value("email").toString();
      if (email == "busy@x") return Response::text("<html>", 503, "text/html");
      if (email == "taken@x") return Response::json(QByteArray(R"({"error":"Handle taken."})"), 400);
      return Response::text("", 400, "");
    });
    cloud.route("POST", "/signup/verify", [](const Request&) { return Response::text("", 200, ""); });

    // The account is trimmed and put in lower case, and then the configured domain is taken off: "
    // Alice.NOTES.example " becomes alice.notes.example and then alice. The code and the email are
    // only trimmed.
    auto claim = env.client.claimCloud("  Alice.NOTES.example ", " C0DE ", " a@b.c ");
    QVERIFY(finish(claim));
    QCOMPARE(ApiJson::stringMember(claim.result(), "token"), QStringLiteral("t"));
    QCOMPARE(cloud.requests().last().body, QByteArray(R"({"email":"a@b.c","code":"C0DE","account":"alice"})"));
    QVERIFY(!cloud.requests().last().headers.contains("authorization"));
    QCOMPARE(cloud.requests().last().header("content-type"), QByteArray("application/json"));
    // A blank account leaves the key out of the body instead of sending an empty name.
    finish(env.client.claimCloud("   ", "c", "e"));
    QCOMPARE(cloud.requests().last().body, QByteArray(R"({"email":"e","code":"c"})"));

    // A 503 is not a failure here but a value the caller can test, and its HTML body is not
    // parsed.
    auto busy = env.client.signupStart("r", "busy@x", "h");
    QVERIFY(finish(busy));
    QCOMPARE(busy.result(), j(R"({"unavailable":true})"));
    QCOMPARE(cloud.requests().last().body, QByteArray(R"({"code":"r","email":"busy@x","handle":"h"})"));
    // Both pairs are deduced as pairs of const char*, which the braced list needs, since its
    // elements must have one type.
    for (const auto& [email, message] : {std::pair{"taken@x", "Handle taken."},
                                          std::pair{"e@x", "Signup failed. Please try again."}}) {
      const auto e = failure<ApiException>(env.client.signupStart("r", email, "h"));
      QVERIFY(e);
      QCOMPARE(e->message(), QString::fromUtf8(message));
      QCOMPARE(e->status(), std::optional<int>(400));
    }
    // Unlike claimCloud, this call sends its arguments untouched, blanks included. The empty
    // answer becomes {}.
    auto verified = env.client.signupVerify(" e@x ", " 123 ");
    QVERIFY(finish(verified));
    QCOMPARE(verified.result(), Json::object());
    QCOMPARE(cloud.requests().last().body, QByteArray(R"({"email":" e@x ","code":" 123 "})"));
    // Nothing in this test may have gone to the user's own server.
    QCOMPARE(env.server.requests().size(), 0);

    // An unreachable service is the network layer's own error; a silent one times out.
    cloud.route("POST", "/signup", [](const Request&) {
      Response r;
      r.hang = true;
      return r;
    });
    // Only the third limit is short, so that is the one that ends the silent request; the other
    // two are far too long to matter.
    env.client.setTimeouts({20000, 120000, 150});
    {
      // The type differs from the other calls: a timeout here comes through as TransportError and
      // not as an ApiException with a message.
      const auto e = failure<TransportError>(env.client.signupOneShot("r", "e", "h"));
      QVERIFY(e);
      QVERIFY(e->timedOut());
    }
  }
};

// Supplies a main with an event loop but no GUI, so the tests run without a display. The class is
// declared in a .cpp, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestCorvelClient)
#include "tst_corvel_client.moc"
