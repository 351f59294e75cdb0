/*
 * Turns calls to the configured server and to the hosted cloud service into futures of decoded
 * values. A JSON call is built by requestSpec, answered through takeResponse and coreAnswer, and
 * then narrowed by a shape helper such as sendObject, sendNone or sendNote; raw bytes and form
 * uploads go through sendSpecial instead. Cloud calls take their address from CloudSettings and
 * carry no device token. The shared state is small: the base URL is read from the preferences per
 * request and the token from the token holder, so loadToken has to finish before the first
 * authorized request, which create() arranges. Failures travel inside the future: Unauthorized for
 * a 401 from the configured server, ApiException for other refusals, while a few lenient readers
 * turn them into an empty value.
 */
#include "app/api/corvel_client.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <stdexcept>

#include "app/api/api_exception.h"
#include "app/api/json_counts.h"
#include "app/api/token_holder.h"
#include "app/api/transport_error.h"
#include "app/api/unauthorized.h"
#include "app/models/format_error.h"
#include "app/models/json_fields.h"
#include "app/util/futures.h"
#include "app/util/json_text.h"
#include "app/util/local_time_converter.h"
#include "platform/key_value_store.h"

using Response = HttpRequest::Response;
using json_fields::qtext;
using json_fields::utf8;

namespace {

QString withoutTrailingSlashes(QString text) {
  while (text.endsWith(QLatin1Char('/'))) text.chop(1);
  return text;
}

// Makes an id fit into one path segment. Callers build such paths inside Futures::guard, so that a
// throw during building happens within the guard and not in the caller's face. Those lambdas
// capture by reference and therefore rely on guard running them before it returns.
QString seg(const QString& id) { return UrlEncoding::pathSegment(id); }

// A 3xx that gets this far counts as a failure, just like 4xx and 5xx.
bool isSuccess(int status) { return status >= 200 && status <= 299; }

// A header value never carries a line break or another control character, whatever
// the stored text holds.
QByteArray headerValue(const QString& text) {
  QByteArray out = text.toUtf8();
  // The test c >= 0 matters where char is signed: the bytes of "é" (C3 A9) are then -61 and -87,
  // which are below 0x20, and without the test every non-ASCII letter would be dropped.
  out.removeIf([](char c) { return (c >= 0 && c < 0x20) || c == 0x7f; });
  return out;
}

// An empty token still yields a header, "Bearer " with nothing after it; isConfigured() is the
// check that tells whether there is a token to send.
QByteArray bearer(const QString& token) { return QByteArray("Bearer ") + headerValue(token); }

// The body as UTF-8 text: in the charset its Content-Type names; UTF-8 when it names
// none and the type is JSON; otherwise ISO-8859-1.
QByteArray bodyAsUtf8(const Response& r) {
  const QByteArray type = r.header("Content-Type");
  // For `text/plain; Charset="ISO-8859-1"` the first part gives the type text/plain and the loop
  // below finds the charset ISO-8859-1. Without a Content-Type the type stays empty, value(0)
  // being harmless on a short list, and the Latin-1 branch at the end applies.
  const QList<QByteArray> parts = type.split(';');
  const QByteArray mime = parts.value(0).trimmed().toLower();
  QByteArray charset;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QByteArray p = parts[i].trimmed();
    const qsizetype eq = p.indexOf('=');
    // The position must be above 0, so a parameter without a name is passed over. If charset is
    // given twice, the last one wins.
    if (eq > 0 && p.left(eq).trimmed().toLower() == "charset") {
      charset = p.mid(eq + 1).trimmed();
      // The size test keeps a lone quote character from being taken for both the opening and the
      // closing one.
      if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"')) charset = charset.mid(1, charset.size() - 2);
    }
  }
  if (!charset.isEmpty()) {
    const QByteArray lower = charset.toLower();
    // The common case hands the bytes on as they are, without decoding and encoding them again;
    // malformed UTF-8 is left for the JSON parser to judge.
    if (lower == "utf-8" || lower == "utf8") return r.body;
    QStringDecoder decoder(charset.constData());
    // A charset name Qt cannot decode is no reason to fail: the bytes are passed on unchanged, as
    // if they were UTF-8.
    if (!decoder.isValid()) return r.body;
    return QString(decoder(r.body)).toUtf8();
  }
  if (mime == "application/json") return r.body;
  // Each Latin-1 byte is one code point, so this cannot fail: the byte E9 becomes the two bytes C3
  // A9.
  return QString::fromLatin1(r.body).toUtf8();
}

// The answer of a request, or the ApiException of a request that got none.
const Response& takeResponse(QFuture<Response>& f) {
  try {
    // The result is a reference, so a caller has to use or copy it while its own future is still
    // alive. Exceptions other than TransportError pass through untouched.
    return Futures::value(f);
  } catch (const TransportError& e) {
    // The order picks the wording: a timeout gets a fixed sentence, an answer over the size cap
    // keeps its own message, and the remaining transport errors get the "Network error: " prefix.
    // None of these carries an HTTP status, since no full answer came.
    if (e.timedOut()) throw ApiException(QStringLiteral("Request timed out."));
    if (e.tooLarge()) throw ApiException(e.message());
    throw ApiException(QStringLiteral("Network error: ") + e.message());
  }
}

// The "error" text of a JSON object body, if any.
std::optional<QString> errorMember(const QByteArray& utf8Body) {
  const Json parsed = ApiJson::tryParse(utf8Body);
  // A body that is no JSON object, such as an HTML error page from a proxy, simply has no error
  // text, and the caller falls back to its own message.
  if (!parsed.is_object()) return std::nullopt;
  const auto it = parsed.find("error");
  if (it == parsed.end() || !it->is_string()) return std::nullopt;
  return qtext(it->get_ref<const std::string&>());
}

// The request core's reading of an answer.
Json coreAnswer(const Response& r) {
  if (isSuccess(r.status)) {
    // An empty success body, as a 204 has, is no JSON text and would not parse, so it is read as
    // null. sendObjectOrEmpty later makes {} of it, and member() finds nothing in it.
    if (r.body.isEmpty()) return Json();
    return ApiJson::parse(bodyAsUtf8(r));
  }
  // Decided before the body is looked at, so that a refused token has its own exception type
  // whatever text the server sent with it.
  if (r.status == 401) throw Unauthorized();
  const QString fallback = QStringLiteral("Request failed (%1).").arg(r.status);
  // The status goes along with the message. A 422 with {"error":"Name taken"} says "Name taken";
  // one without such a member says "Request failed (422)."
  throw ApiException(errorMember(bodyAsUtf8(r)).value_or(fallback), r.status);
}

// The notes of a list's objects, read in place. Anything that is no readable note is left
// out rather than costing the whole list.
QList<Note> notesOf(const Json& value, int* unreadable = nullptr) {
  QList<Note> out;
  // A value that is no list gives an empty result and leaves the counter alone: the counter stands
  // for entries of a list, not for a missing list.
  if (!value.is_array()) return out;
  out.reserve(qsizetype(value.size()));
  LocalTimeConverter converter;
  for (const Json& o : value) {
    try {
      // Thrown so that an entry of the wrong type takes the same way as a note that fromJson
      // rejects: it is skipped and counted below. Exceptions of another type still end the whole
      // reading.
      if (!o.is_object()) throw FormatError("not an object");
      out.append(Note::fromJson(o, converter));
    } catch (const FormatError&) {
      if (unreadable) ++*unreadable;
    }
  }
  return out;
}

// The shape for callers that want the answer unchanged. Shapes are plain function pointers, so a
// lambda passed as one cannot capture anything, which also means it cannot reach into the client
// from another thread.
Json keep(Json&& answer) { return std::move(answer); }

// A call outside the request core (no token, or another host): bounded in time and held to
// the cap of the small answers, like every JSON call.
HttpRequest::Spec smallCall(const QByteArray& method, const QUrl& url, int timeoutMs) {
  // No headers are set here. A caller adds what its host may see, so the device token does not
  // reach another host unless it is put in on purpose.
  HttpRequest::Spec spec;
  spec.method = method;
  spec.url = url;
  spec.timeoutMs = timeoutMs;
  spec.maxBodyBytes = CorvelClient::kSmallAnswerBytes;
  return spec;
}

const Json& member(const Json& object, const char* key) {
  // A missing key, or an object that is none, leads to this one shared null, so calls can be
  // followed by a type test without a check in between. It is constant and its initialisation is
  // thread-safe, which matters because answers are also read on pool threads. Otherwise the
  // reference points into the given object, which must outlive it.
  static const Json null;
  if (!object.is_object()) return null;
  const auto it = object.find(key);
  return it == object.end() ? null : *it;
}

// A JSON object of the given members, in this order.
Json obj(std::initializer_list<std::pair<const char*, Json>> members) {
  Json out = Json::object();
  // Should a key be listed twice, the later value replaces the earlier one.
  for (const auto& [key, value] : members) out[key] = value;
  return out;
}

// Shared by signupStart and signupOneShot, so both ways of signing up send the same three fields.
Json signupBody(const QString& code, const QString& email, const QString& handle) {
  const Json b = obj({{"code", utf8(code)}, {"email", utf8(email)}, {"handle", utf8(handle)}});
  return b;
}

QString randomBoundary() {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QByteArray out("corvel-boundary-");
  // The alphabet has 26 + 26 + 10 = 62 characters and bounded(62) gives 0 to 61, so the
  // terminating zero of the array is not picked. With the 16 characters of the prefix the boundary
  // is 40 long, within the 70 that MIME allows.
  for (int i = 0; i < 24; ++i) out.append(alphabet[QRandomGenerator::global()->bounded(62)]);
  return QString::fromLatin1(out);
}

// A form-data parameter value in quotes: a quote and line breaks are escaped as browsers do.
QByteArray quotedParam(const QString& text) {
  // A raw quote would end the file name early, and a raw line break would start a new header line
  // within the part. The name a"b.md is sent as "a%22b.md".
  QByteArray out = text.toUtf8();
  out.replace("\"", "%22");
  out.replace("\r", "%0D");
  out.replace("\n", "%0A");
  return '"' + out + '"';
}

}  // namespace

// Not the key of CloudSettings, which is "corvel.cloudBaseUrl": the configured server and the
// hosted service have separate addresses.
QString CorvelClient::baseUrlKey() { return QStringLiteral("corvel.baseUrl"); }

// Gives the size limit for an answer by its path, without the query. A new endpoint that returns
// notes or long lists under another path has to be added here, or its answers are held to the
// small limit and a longer one fails as too large.
qint64 CorvelClient::answerCap(const QString& path) {
  // Whatever answers with notes: they carry whole bodies.
  static const QStringList large = {QStringLiteral("/sync/changes"), QStringLiteral("/api/tags/batch"),
                                    QStringLiteral("/api/tags/tree"), QStringLiteral("/api/capture")};
  // The prefix ends in a slash, so "/api/notes/batch" and "/api/notes/x/versions" get the large
  // limit while a path such as "/api/notesettings" would not.
  if (large.contains(path) || path == QLatin1String("/api/notes") || path.startsWith(QLatin1String("/api/notes/")))
    return kLargeAnswerBytes;
  return kSmallAnswerBytes;
}

QFuture<CorvelClient*> CorvelClient::create(KeyValueStore* prefs, SecretStore* secrets, QObject* parent) {
  // Owned by the given parent; with a null parent the caller has to delete it. The future merely
  // carries the pointer and delivers it after loadToken is done, so the receiver can send requests
  // at once.
  auto* client = new CorvelClient(prefs, secrets, parent);
  return Futures::then(client->loadToken(), client, [client]() { return client; });
}

// The preferences are kept as a plain pointer and have to outlive the client. They may be null for
// reading, which makes baseUrl() empty and the client unconfigured, but saveConfig needs them.
CorvelClient::CorvelClient(KeyValueStore* prefs, SecretStore* secrets, QObject* parent)
    : QObject(parent), _prefs(prefs), _token(new TokenHolder(secrets, prefs, this)) {}

CorvelClient::~CorvelClient() = default;

QFuture<void> CorvelClient::loadToken() {
  // Without a server no token is needed, and asking the Secret Service may pop up a
  // prompt to unlock the keyring: a connection saved later brings its own token. A token
  // an earlier installation left in the clear is still moved out of the preferences.
  const bool leftInTheClear = _prefs && _prefs->contains(TokenHolder::key());
  if (baseUrl().isEmpty() && !leftInTheClear) return Futures::ready();
  return _token->load();
}

QString CorvelClient::baseUrl() const {
  // Read afresh at each call, so an address saved by saveConfig applies from the next request.
  // Trailing slashes are not removed here; uri() strips them when it joins the address with a
  // path.
  return _prefs ? _prefs->getString(baseUrlKey()).value_or(QString()).trimmed() : QString();
}

QString CorvelClient::token() const { return _token->value(); }

// Both halves are needed: an address without a token, or a token without an address, counts as not
// set up.
bool CorvelClient::isConfigured() const { return !baseUrl().isEmpty() && !token().isEmpty(); }

QFuture<void> CorvelClient::saveConfig(const QString& baseUrl, const QString& token) {
  return Futures::guard<void>([&]() -> QFuture<void> {
    // The address is written and flushed before the token is touched. If the flush fails, the
    // throw leaves the stored token as it was and configSaved is not emitted, though the new
    // address has already been set in the store.
    _prefs->setString(baseUrlKey(), withoutTrailingSlashes(baseUrl.trimmed()));
    if (!_prefs->sync()) throw std::runtime_error("The settings could not be saved.");
    // The signal waits for the token to be saved, so a listener that starts requests on it finds
    // both the new address and the new token in place.
    return Futures::then(_token->save(token.trimmed()), this, [this]() { emit configSaved(); });
  });
}

QUrl CorvelClient::uri(const QString& path, const std::optional<Query>& query) const {
  QUrl url(withoutTrailingSlashes(baseUrl()) + path);
  // The query is encoded already. StrictMode keeps QUrl from repairing percent signs in it a
  // second time.
  if (query) url.setQuery(QString::fromLatin1(UrlEncoding::formQuery(*query)), QUrl::StrictMode);
  return url;
}

// Takes the token held at this moment. A request already under way keeps the header it was built
// with when the token changes.
CorvelClient::Header CorvelClient::authorizationHeader() const { return {"Authorization", bearer(token())}; }

QList<CorvelClient::Header> CorvelClient::headers() const {
  return {authorizationHeader(),
          {"Content-Type", "application/json"},
          {"Accept", "application/json"}};
}

QFuture<Json> CorvelClient::send(const QByteArray& method, const QString& path, const std::optional<Json>& body,
                                 const std::optional<Query>& query) {
  // Without a shape of its own the answer comes back as coreAnswer read it, null for an empty body
  // included.
  return send(method, path, body, query, keep);
}

HttpRequest::Spec CorvelClient::requestSpec(const QByteArray& method, const QString& path,
                                            const std::optional<Json>& body, const std::optional<Query>& query) const {
  HttpRequest::Spec spec;
  spec.method = method;
  spec.url = uri(path, query);
  spec.headers = headers();
  // The method decides two things: only these three send a body, so one given with GET or DELETE
  // is dropped, and they get the long time limit, even when they have no body.
  const bool writes = method == "POST" || method == "PUT" || method == "PATCH";
  if (writes && body) {
    spec.body = ApiJson::dump(*body);
    // Set apart from the text, so that a POST without a body, such as restoring a note, stays
    // different from one that sends a body.
    spec.hasBody = true;
  }
  spec.timeoutMs = writes ? _timeouts.longMs : _timeouts.shortMs;
  // The plain path is passed, not the finished URL, because answerCap compares whole paths and a
  // base path or query would make them miss.
  spec.maxBodyBytes = answerCap(path);
  return spec;
}

QFuture<Json> CorvelClient::send(const QByteArray& method, const QString& path, const std::optional<Json>& body,
                                 const std::optional<Query>& query, Json (*shape)(Json&&)) {
  // The continuation captures the shape and nothing of the client, so it still works if the client
  // is destroyed while the request runs. It has no context object and runs wherever the request
  // finishes.
  return Futures::guard<Json>([&]() {
    return HttpRequest::send(requestSpec(method, path, body, query)).then([shape](QFuture<Response> f) {
      return shape(coreAnswer(takeResponse(f)));
    });
  });
}

QFuture<Json> CorvelClient::sendDecodedAside(const QByteArray& method, const QString& path,
                                             const std::optional<Json>& body, const std::optional<Query>& query,
                                             Json (*shape)(Json&&)) {
  // Like send(), but reading and shaping the answer happen on a thread pool thread, so a long list
  // does not freeze the window. A further then() without a context usually runs there too, so
  // neither the shape nor such a continuation may touch the client or a widget.
  return Futures::guard<Json>([&]() {
    return HttpRequest::send(requestSpec(method, path, body, query))
        .then(QtFuture::Launch::Async, [shape](QFuture<Response> f) { return shape(coreAnswer(takeResponse(f))); });
  });
}

Json CorvelClient::decodeMap(const QByteArray& text) {
  // An empty body, broken JSON and JSON of another kind, such as [1], all become {}. Callers can
  // then look up members without testing the type first, and find them missing.
  if (text.isEmpty()) return Json::object();
  Json parsed = ApiJson::tryParse(text);
  return parsed.is_object() ? parsed : Json::object();
}

QUrl CorvelClient::streamUri() const { return uri(QStringLiteral("/sync/stream")); }

QString CorvelClient::resolveImageUrl(const QString& urlOrPath) const {
  const QString t = urlOrPath.trimmed();
  if (t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"))) return t;
  const QString base = withoutTrailingSlashes(baseUrl());
  return t.startsWith(QLatin1Char('/')) ? base + t : base + QLatin1Char('/') + t;
}

// Expects a path without a leading "/", because the slash is put in here; resolveImageUrl is the
// one that takes both forms.
QString CorvelClient::publicUrl(const QString& path) const {
  return withoutTrailingSlashes(baseUrl()) + QLatin1Char('/') + path;
}

// --- Answer shapes ------------------------------------------------------------------

QFuture<Json> CorvelClient::sendObject(const QByteArray& method, const QString& path, const std::optional<Json>& body,
                                       const std::optional<Query>& query) {
  return send(method, path, body, query).then([](QFuture<Json> f) {
    Json v = Futures::value(f);
    // Here an empty success body is an error, as it was read as null. Use sendObjectOrEmpty where
    // the server may have nothing to say.
    ApiJson::requireObject(v);
    return v;
  });
}

QFuture<Json> CorvelClient::sendObjectOrEmpty(const QByteArray& method, const QString& path,
                                              const std::optional<Json>& body, const std::optional<Query>& query) {
  return send(method, path, body, query).then([](QFuture<Json> f) {
    // Taking the value rethrows a failed request, so just a successful answer of the wrong kind
    // turns into {}.
    Json v = Futures::value(f);
    return v.is_object() ? v : Json::object();
  });
}

QFuture<void> CorvelClient::sendNone(const QByteArray& method, const QString& path, const std::optional<Json>& body,
                                     const std::optional<Query>& query) {
  // The value is taken although nobody wants it: a continuation that receives the future itself
  // has to ask for the result, or a failed request would look like a success.
  return send(method, path, body, query).then([](QFuture<Json> f) { (void)Futures::value(f); });
}

QFuture<JsonList> CorvelClient::sendList(const QByteArray& method, const QString& path,
                                         const std::optional<Query>& query) {
  // Lists have no length bound but the cap (a hundred thousand tokens): read off the GUI thread.
  return sendDecodedAside(method, path, std::nullopt, query, keep).then([](QFuture<Json> f) {
    return ApiJson::asList(Futures::value(f));
  });
}

// The note is the whole answer here, so one that cannot be read is an error, whereas notesOf
// leaves such an entry out of a list.
QFuture<Note> CorvelClient::sendNote(const QByteArray& method, const QString& path, const std::optional<Json>& body) {
  return send(method, path, body).then([](QFuture<Json> f) {
    const Json& v = Futures::value(f);
    return Note::fromJson(ApiJson::requireObject(v));
  });
}

QFuture<QList<Note>> CorvelClient::sendNotes(const QByteArray& method, const QString& path,
                                             const std::optional<Query>& query) {
  // An answer that is no list reads as no notes, and unreadable notes are dropped without a count.
  // readNotesBatch is the variant that reports them.
  return send(method, path, std::nullopt, query).then([](QFuture<Json> f) { return notesOf(Futures::value(f)); });
}

// --- Sync ---------------------------------------------------------------------------

QFuture<qint64> CorvelClient::syncHead() {
  return send("GET", QStringLiteral("/sync/head")).then([](QFuture<Json> f) -> qint64 {
    const Json& cursor = member(Futures::value(f), "cursor");
    // A missing cursor, or one that is no number, reads as 0. A failed request still throws, so 0
    // does not stand for a network error.
    return cursor.is_number() ? json_fields::truncateNumber(cursor) : 0;
  });
}

QFuture<Json> CorvelClient::syncChanges(qint64 cursor) {
  return sendDecodedAside("GET", QStringLiteral("/sync/changes"), std::nullopt,
                          Query{{QStringLiteral("since"), QString::number(cursor)}}, [](Json&& v) {
                // An object is passed on without a look at its members. For another kind of
                // answer, including an empty body, the lines below build one with no changes and
                // the cursor 0, so the caller finds both members.
                if (v.is_object()) return std::move(v);
                Json empty = Json::object();
                empty["changes"] = Json::array();
                empty["cursor"] = 0;
                return empty;
              });
}

QFuture<Json> CorvelClient::syncPush(const JsonList& notePayloads, const JsonList& taskPayloads) {
  // Both lists are sent, an empty one as []. The answer may be {}, so the caller has to allow for
  // missing members.
  return sendObjectOrEmpty("POST", QStringLiteral("/api/sync/push"),
                           obj({{"notes", Json(notePayloads)}, {"tasks", Json(taskPayloads)}}));
}

QFuture<QList<Note>> CorvelClient::getNotesBatch(const QStringList& ids) {
  // Drops the count of unreadable notes. A caller that must tell a note the server did not send
  // from one that could not be decoded needs readNotesBatch.
  return readNotesBatch(ids).then([](QFuture<NotesBatch> f) { return Futures::value(f).notes; });
}

QFuture<CorvelClient::NotesBatch> CorvelClient::readNotesBatch(const QStringList& ids) {
  // Nothing asked for, nothing sent: the future is ready at once with an empty batch.
  if (ids.isEmpty()) return Futures::ready(NotesBatch());
  const Json request = obj({{"ids", json_fields::textArray(ids)}});
  return sendDecodedAside("POST", QStringLiteral("/api/notes/batch"), request, std::nullopt, keep).then([](QFuture<Json> f) {
    const Json& v = Futures::value(f);
    NotesBatch batch;
    // Of three entries with one malformed, notes holds two and unreadable is 1. An answer that is
    // no object leaves both at their defaults.
    if (v.is_object()) batch.notes = notesOf(member(v, "notes"), &batch.unreadable);
    return batch;
  });
}

QFuture<JsonList> CorvelClient::getTagsBatch(const QStringList& ids) {
  if (ids.isEmpty()) return Futures::ready(JsonList());
  const Json request = obj({{"ids", json_fields::textArray(ids)}});
  return sendDecodedAside("POST", QStringLiteral("/api/tags/batch"), request, std::nullopt, keep).then([](QFuture<Json> f) {
    const Json& v = Futures::value(f);
    // An answer other than an object gives no tags rather than an error, as in readNotesBatch.
    return v.is_object() ? ApiJson::asList(member(v, "tags")) : JsonList();
  });
}

QFuture<JsonList> CorvelClient::fetchTagTree() {
  // Thousands of tags in a large library.
  return sendDecodedAside("GET", QStringLiteral("/api/tags/tree"), std::nullopt, std::nullopt, keep)
      .then([](QFuture<Json> f) { return ApiJson::asList(Futures::value(f)); });
}

// --- Notes and media ----------------------------------------------------------------

QFuture<Note> CorvelClient::createNote(const QString& body, const QStringList& tags) {
  const Json b = obj({{"body", utf8(body)}, {"tags", json_fields::textArray(tags)}});
  return sendNote("POST", QStringLiteral("/api/notes"), b);
}

QFuture<Note> CorvelClient::updateNote(const QString& id, const QString& body, const QStringList& tags) {
  return Futures::guard<Note>([&]() {
    const Json b = obj({{"body", utf8(body)}, {"tags", json_fields::textArray(tags)}});
    return sendNote("PUT", QStringLiteral("/api/notes/") + seg(id), b);
  });
}

QFuture<Note> CorvelClient::capture(const Json& captureObject) {
  return sendNote("POST", QStringLiteral("/api/capture"), captureObject);
}

QFuture<QList<Note>> CorvelClient::searchNotes(const QString& query) {
  return sendNotes("GET", QStringLiteral("/api/notes/search"),
                   Query{{QStringLiteral("q"), query}, {QStringLiteral("mode"), QStringLiteral("hybrid")}});
}

QFuture<QList<Note>> CorvelClient::listTrash() { return sendNotes("GET", QStringLiteral("/api/notes/trash")); }

QFuture<Note> CorvelClient::restoreNote(const QString& id) {
  return Futures::guard<Note>(
      [&]() { return sendNote("POST", QStringLiteral("/api/notes/%1/restore").arg(seg(id))); });
}

QFuture<void> CorvelClient::purgeNote(const QString& id) {
  return Futures::guard<void>(
      [&]() { return sendNone("DELETE", QStringLiteral("/api/notes/%1/purge").arg(seg(id))); });
}

QFuture<QList<NoteVersion>> CorvelClient::listVersions(const QString& id) {
  return Futures::guard<QList<NoteVersion>>([&]() {
    return sendList("GET", QStringLiteral("/api/notes/%1/versions").arg(seg(id)))
        .then([](const JsonList& list) {
          QList<NoteVersion> versions;
          versions.reserve(qsizetype(list.size()));
          for (const Json& entry : list) {
            const auto number = entry.find("version");
            // An entry without a numeric "version" is kept with the number 0 rather than left out.
            // If the request failed, this continuation is skipped and the error passes on, because
            // it takes the list itself and not the future.
            versions.append(
                {number != entry.end() && number->is_number() ? json_fields::truncateNumber(*number) : 0,
                 ApiJson::stringMember(entry, "created_at"), ApiJson::stringMember(entry, "source"),
                 ApiJson::stringMember(entry, "body")});
          }
          return versions;
        });
  });
}

QFuture<Note> CorvelClient::restoreVersion(const QString& id, qint64 version) {
  return Futures::guard<Note>([&]() {
    // Both values go in with a single arg() call. An encoded id may contain "%2", as "a%2Fb" does,
    // and a second, chained arg() would take that for the placeholder and write the version into
    // the id.
    return sendNote("POST", QStringLiteral("/api/notes/%1/versions/%2/restore").arg(seg(id), QString::number(version)));
  });
}

QFuture<Json> CorvelClient::noteIndexStatus(const QString& id) {
  return Futures::guard<Json>(
      [&]() { return sendObject("GET", QStringLiteral("/api/notes/%1/index-status").arg(seg(id))); });
}

QFuture<void> CorvelClient::reembedNote(const QString& id) {
  return Futures::guard<void>(
      [&]() { return sendNone("POST", QStringLiteral("/api/notes/%1/reembed").arg(seg(id))); });
}

QFuture<void> CorvelClient::reextractAttachment(const QString& attachmentId) {
  return Futures::guard<void>(
      [&]() { return sendNone("POST", QStringLiteral("/api/attachments/%1/reextract").arg(seg(attachmentId))); });
}

// One request that exercises the address, the network and the token together: a bad token arrives
// as Unauthorized, the rest as ApiException. The limit of 1 keeps the answer short, and the notes
// in it are discarded.
QFuture<void> CorvelClient::testConnection() {
  return sendNone("GET", QStringLiteral("/api/notes"), std::nullopt,
                  Query{{QStringLiteral("limit"), QStringLiteral("1")}});
}

// --- Tags and pinned tags -----------------------------------------------------------

QFuture<QString> CorvelClient::createTag(const QString& path) {
  const Json b = obj({{"path", utf8(path)}});
  // The path is captured by value, as the caller's string may be gone when the answer arrives.
  return send("POST", QStringLiteral("/api/tags/new"), b).then([path](QFuture<Json> f) {
    const Json& v = Futures::value(f);
    const Json& p = member(v, "path");
    // The server's spelling of the path wins. Without one, the requested path is returned in lower
    // case: "Work/Ideas" gives "work/ideas".
    return p.is_string() ? qtext(p.get_ref<const std::string&>()) : path.toLower();
  });
}

QFuture<void> CorvelClient::moveTag(const QString& id, const std::optional<QString>& parentId, bool toRoot) {
  return Futures::guard<void>([&]() {
    Json b = Json::object();
    // toRoot wins over a given parent, so the two members are not sent together. With neither, the
    // body is {} and names no target.
    if (toRoot)
      b["to_root"] = true;
    else if (parentId)
      b["parent_id"] = utf8(*parentId);
    return sendNone("PATCH", QStringLiteral("/api/tags/") + seg(id), b);
  });
}

QFuture<void> CorvelClient::deleteTag(const QString& id) {
  return Futures::guard<void>([&]() { return sendNone("DELETE", QStringLiteral("/api/tags/") + seg(id)); });
}

QFuture<QStringList> CorvelClient::getCanopy() {
  return send("GET", QStringLiteral("/api/canopy")).then([](QFuture<Json> f) {
    const Json& v = Futures::value(f);
    ApiJson::requireObject(v);
    // Strict about the answer and lenient about its content: a non-object has already failed
    // above, while missing "tags" or entries that are no text are just left out.
    QStringList out;
    const Json& tags = member(v, "tags");
    if (tags.is_array())
      for (const Json& t : tags)
        if (t.is_string()) out.append(qtext(t.get_ref<const std::string&>()));
    return out;
  });
}

QFuture<void> CorvelClient::setCanopy(const QStringList& paths) {
  const Json b = obj({{"tags", json_fields::textArray(paths)}});
  return sendNone("PUT", QStringLiteral("/api/canopy"), b);
}

// --- Sharing ------------------------------------------------------------------------

QFuture<QString> CorvelClient::shareNote(const QString& id) {
  return Futures::guard<QString>([&]() {
    // This continuation needs baseUrl(), so it is tied to the client as its context, unlike the
    // ones that work on the answer alone.
    return Futures::then(sendObject("POST", QStringLiteral("/api/notes/%1/share").arg(seg(id))), this,
                         [this](QFuture<Json> f) {
                           const Json& v = Futures::value(f);
                           const QString url = ApiJson::stringMember(v, "url");
                           if (!url.isEmpty()) return url;
                           return baseUrl() + QStringLiteral("/s/") + ApiJson::stringMember(v, "token");
                         });
  });
}

QFuture<ShareState> CorvelClient::listShares(const QString& id) {
  return Futures::guard<ShareState>([&]() {
    return sendObject("GET", QStringLiteral("/api/notes/%1/shares").arg(seg(id))).then([](QFuture<Json> f) {
      const Json& v = Futures::value(f);
      ShareState state;
      const Json& items = member(v, "items");
      // Missing or null items mean no links. Anything else that is no list is an error, and so is
      // a single entry that is no object: a link left out silently would make the note look less
      // shared than it is.
      if (!items.is_null()) {
        if (!items.is_array()) throw FormatError("\"items\" must be a list");
        for (const Json& item : items) {
          ApiJson::requireObject(item);
          state.items.append(ShareLinkInfo::fromJson(item));
        }
      }
      const Json& enabled = member(v, "sharing_enabled");
      // Nothing but a JSON true switches this on; 1, "true" or a missing member reads as false.
      state.sharingEnabled = enabled.is_boolean() && enabled.get<bool>();
      return state;
    });
  });
}

QFuture<ShareLinkInfo> CorvelClient::createShare(const QString& id, const QString& permission) {
  return Futures::guard<ShareLinkInfo>([&]() {
    const Json b = obj({{"permission", utf8(permission)}});
    return sendObject("POST", QStringLiteral("/api/notes/%1/shares").arg(seg(id)), b).then([](QFuture<Json> f) {
      return ShareLinkInfo::fromJson(Futures::value(f));
    });
  });
}

QFuture<void> CorvelClient::revokeShare(const QString& shareId) {
  return Futures::guard<void>([&]() { return sendNone("DELETE", QStringLiteral("/api/shares/") + seg(shareId)); });
}

QFuture<QSet<QString>> CorvelClient::sharedNoteIds() {
  return send("GET", QStringLiteral("/api/shares/ids")).then([](QFuture<Json> f) {
    QSet<QString> out;
    // A failure of any kind, a refused token included, ends as an empty set. An empty result is
    // therefore no proof that nothing is shared.
    try {
      const Json& ids = member(Futures::value(f), "ids");
      if (ids.is_array())
        for (const Json& id : ids) out.insert(json_fields::textForm(id));
    } catch (...) {
      // Ids may have been collected before the throw; clearing them makes the result either the
      // full set or nothing, not a part of it.
      out.clear();
    }
    return out;
  });
}

QFuture<bool> CorvelClient::getSharingEnabled() {
  return sendObject("GET", QStringLiteral("/api/settings/sharing")).then([](QFuture<Json> f) {
    const Json& enabled = member(Futures::value(f), "enabled");
    return enabled.is_boolean() && enabled.get<bool>();
  });
}

QFuture<void> CorvelClient::setSharingEnabled(bool enabled) {
  const Json b = obj({{"enabled", enabled}});
  return sendNone("PUT", QStringLiteral("/api/settings/sharing"), b);
}

// --- Device tokens and agents -------------------------------------------------------

namespace {
// A member as the token records read it: a text as it is, a number in its JSON form,
// anything else "".
QString scalarText(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !(it->is_string() || it->is_number())) return QString();
  // Ids may come as text or as numbers: 42 and "42" both read as "42", so later comparisons and
  // paths need not care.
  return json_fields::textForm(*it);
}

// The records of a list answer; entries that are no object are left out.
template <typename T>
QList<T> recordsOf(const Json& answer, T (*decode)(const Json&)) {
  QList<T> out;
  if (!answer.is_array()) return out;
  out.reserve(qsizetype(answer.size()));
  for (const Json& entry : answer)
    if (entry.is_object()) out << decode(entry);
  return out;
}

// The values fill the record by position, so a change in the order of its fields has to be made
// here too. recordsOf passes objects only. In the last value contains() must come first, because
// reading a missing key with [] is undefined on a const Json.
Token tokenOf(const Json& r) {
  // Looked up separately from the text of the same member: the flag is false for a missing, null
  // or "" value and true for anything else, even a number.
  const auto used = r.find("last_used_at");
  return Token{scalarText(r, "id"),
               ApiJson::stringMember(r, "label"),
               ApiJson::stringMember(r, "scope"),
               scalarText(r, "kind"),
               ApiJson::stringMember(r, "last_used_at"),
               used != r.end() && !used->is_null() && !(used->is_string() && used->get_ref<const std::string&>().empty()),
               r.contains("current") && r["current"].is_boolean() && r["current"].get<bool>()};
}

AgentLink agentLinkOf(const Json& r) {
  // Any value other than null marks the link as claimed; what the value says is not read.
  const auto claimed = r.find("claimed_at");
  return AgentLink{scalarText(r, "id"), scalarText(r, "url"), scalarText(r, "expires_at"),
                   claimed != r.end() && !claimed->is_null()};
}

CatalogPack catalogPackOf(const Json& r) {
  return CatalogPack{ApiJson::stringMember(r, "slug"),    ApiJson::stringMember(r, "title"),
                     ApiJson::stringMember(r, "author"),  ApiJson::stringMember(r, "summary"),
                     JsonCounts::whole(r, "note_count"), JsonCounts::isTrue(r, "system")};
}

InstalledPack installedPackOf(const Json& r) {
  return InstalledPack{ApiJson::stringMember(r, "slug"), ApiJson::stringMember(r, "title"),
                       JsonCounts::whole(r, "version", 1), JsonCounts::whole(r, "note_count")};
}

// Also has to cope with {}, since installPack and importPackFile both pass on an answer that was
// replaced by an empty object when it was of another kind.
PackInstall packInstallOf(const Json& r) {
  return PackInstall{JsonCounts::whole(r, "created"), JsonCounts::whole(r, "updated"), JsonCounts::whole(r, "skipped"),
                     JsonCounts::whole(r, "conflicts")};
}

PendingAgent pendingAgentOf(const Json& r) {
  return PendingAgent{scalarText(r, "id"), ApiJson::stringMember(r, "client_name"), ApiJson::stringMember(r, "code")};
}
}  // namespace

QFuture<QList<Token>> CorvelClient::listTokens() {
  return sendDecodedAside("GET", QStringLiteral("/api/tokens"), std::nullopt, std::nullopt, keep)
      .then([](QFuture<Json> f) { return recordsOf(Futures::value(f), tokenOf); });
}

QFuture<NewToken> CorvelClient::createToken(const QString& label, const QString& scope) {
  const Json b = obj({{"label", utf8(label)}, {"scope", utf8(scope)}});
  return sendObject("POST", QStringLiteral("/api/tokens"), b).then([](QFuture<Json> f) {
    const Json& r = Futures::value(f);
    // Tells a token of the wrong type from one that is absent: 123 sets this flag, while a missing
    // or null token does not.
    const bool notText = r.contains("token") && !r["token"].is_null() && !r["token"].is_string();
    return NewToken{r.contains("id") && !r["id"].is_null() ? json_fields::textForm(r["id"]) : QString(),
                    ApiJson::stringMember(r, "token"), notText, ApiJson::stringMember(r, "mcp_url")};
  });
}

QFuture<void> CorvelClient::revokeToken(const QString& tokenId) {
  return Futures::guard<void>([&]() { return sendNone("DELETE", QStringLiteral("/api/tokens/") + seg(tokenId)); });
}

// Host and token are parameters, not the saved ones, so an old connection can be signed off when
// the configuration already names another.
QFuture<void> CorvelClient::revokeSelfAt(const QString& host, const QString& token, int timeoutMs) {
  const QUrl url(withoutTrailingSlashes(host.trimmed()) + QStringLiteral("/api/tokens/self"));
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    return Futures::ready();
  HttpRequest::Spec spec = smallCall("DELETE", url, timeoutMs);
  spec.headers = {{"Authorization", bearer(token)}};
  return HttpRequest::send(std::move(spec)).then([](QFuture<Response> f) {
    // Done on a best-effort basis: transport errors are swallowed and the status is not looked at,
    // so a finished future does not prove that the token was revoked.
    try {
      (void)Futures::value(f);
    } catch (...) {
    }
  });
}

QFuture<QList<AgentLink>> CorvelClient::listConnectCodes() {
  return sendDecodedAside("GET", QStringLiteral("/api/connect/codes"), std::nullopt, std::nullopt, keep)
      .then([](QFuture<Json> f) { return recordsOf(Futures::value(f), agentLinkOf); });
}

QFuture<AgentLink> CorvelClient::createConnectCode() {
  const Json b = obj({{"label", "agent link"}, {"scope", "write"}});
  // A new code is read by the same decoder as the entries of listConnectCodes, so both look alike
  // to the caller.
  return sendObject("POST", QStringLiteral("/api/connect/codes"), b).then([](QFuture<Json> f) {
    return agentLinkOf(Futures::value(f));
  });
}

QFuture<void> CorvelClient::revokeConnectCode(const QString& code) {
  return Futures::guard<void>(
      [&]() { return sendNone("DELETE", QStringLiteral("/api/connect/codes/") + seg(code)); });
}

QFuture<QList<PendingAgent>> CorvelClient::listPendingAgents() {
  return sendDecodedAside("GET", QStringLiteral("/oauth/pending"), std::nullopt, std::nullopt, keep)
      .then([](QFuture<Json> f) { return recordsOf(Futures::value(f), pendingAgentOf); });
}

QFuture<void> CorvelClient::approveAgent(const QString& id) {
  return Futures::guard<void>(
      [&]() { return sendNone("POST", QStringLiteral("/oauth/pending/%1/approve").arg(seg(id))); });
}

QFuture<void> CorvelClient::denyAgent(const QString& id) {
  return Futures::guard<void>(
      [&]() { return sendNone("POST", QStringLiteral("/oauth/pending/%1/deny").arg(seg(id))); });
}

// --- Public site and account --------------------------------------------------------

QFuture<Json> CorvelClient::getSite() { return sendObject("GET", QStringLiteral("/api/site")); }

QFuture<void> CorvelClient::updateSite(const Json& site) { return sendNone("PUT", QStringLiteral("/api/site"), site); }

QFuture<SiteIdentity> CorvelClient::siteIdentity() {
  return getSite().then([](QFuture<Json> f) {
    const Json& r = Futures::value(f);
    if (!r.is_object()) throw FormatError("the site record is not an object");
    // Missing or null gives "", but a value of the wrong type is an error. Were it read as "", a
    // later saveSiteIdentity would write the blank over what the server holds.
    const auto text = [&r](const char* key) {
      if (!r.contains(key) || r[key].is_null()) return QString();
      if (!r[key].is_string()) throw FormatError(std::string("the site record's ") + key + " is not text");
      return qtext(r[key].get_ref<const std::string&>());
    };
    SiteIdentity out{text("name"), text("tagline"), text("avatar_url")};
    // Kept as raw JSON, so members of an entry that this code does not know survive a round trip
    // through saveSiteIdentity.
    if (r.contains("socials") && r["socials"].is_array()) out.socials = r["socials"];
    return out;
  });
}

// Sends all four members each time. A caller that wants to change one should start from what
// siteIdentity returned.
QFuture<void> CorvelClient::saveSiteIdentity(const SiteIdentity& identity) {
  Json site = Json::object();
  site["name"] = utf8(identity.name);
  site["tagline"] = utf8(identity.tagline);
  site["avatar_url"] = utf8(identity.avatarUrl);
  site["socials"] = identity.socials;
  return updateSite(site);
}

namespace {
// A record's value in its text form; "" when absent or null.
QString recordText(const Json& record, const char* key) {
  if (!record.contains(key)) return QString();
  return jsonText(record[key]).value_or(QString());
}

// Only a JSON true is true.
bool recordFlag(const Json& record, const char* key) {
  return record.contains(key) && record[key].is_boolean() && record[key].get<bool>();
}

bool hasValue(const Json& record, const char* key) { return record.contains(key) && !record[key].is_null(); }
}  // namespace

QFuture<Vhost> CorvelClient::getVhost() {
  return sendObject("GET", QStringLiteral("/api/vhost")).then([](QFuture<Json> f) {
    const Json& r = Futures::value(f);
    // A missing or null can_rename_at stays without a value; recordText alone would turn it into
    // "", which could not be told from a text the server sent.
    return Vhost{recordText(r, "name"), recordText(r, "host"), recordText(r, "fallback_host"),
                 hasValue(r, "can_rename_at") ? std::optional<QString>(recordText(r, "can_rename_at")) : std::nullopt};
  });
}

QFuture<void> CorvelClient::setVhost(const QString& name) {
  const Json b = obj({{"name", utf8(name)}});
  // The answer is discarded, yet it must be an object: sendObject rejects an empty success body
  // that sendNone would accept.
  return sendObject("POST", QStringLiteral("/api/vhost"), b).then([](QFuture<Json> f) { (void)Futures::value(f); });
}

QFuture<VhostCheck> CorvelClient::checkVhost(const QString& name) {
  return sendObject("GET", QStringLiteral("/api/vhost/check"), std::nullopt, Query{{QStringLiteral("name"), name}})
      .then([](QFuture<Json> f) {
        const Json& r = Futures::value(f);
        return VhostCheck{recordFlag(r, "available"), recordText(r, "reason")};
      });
}

QFuture<QList<Domain>> CorvelClient::listDomains() {
  return sendObject("GET", QStringLiteral("/api/domains")).then([](QFuture<Json> f) {
    const Json& answer = Futures::value(f);
    QList<Domain> out;
    // Tested first, because [] must not be used for a missing key on a const object. No "domains"
    // member means no domains, not an error.
    if (!answer.contains("domains")) return out;
    for (const Json& r : ApiJson::asList(answer["domains"])) {
      // A missing or null record_type is taken as TXT, while the other texts fall back to "".
      out << Domain{recordText(r, "domain"),
                    recordFlag(r, "verified"),
                    hasValue(r, "record_type") ? recordText(r, "record_type") : QStringLiteral("TXT"),
                    recordText(r, "record_name"),
                    recordText(r, "record_value"),
                    recordText(r, "routing_target")};
    }
    return out;
  });
}

QFuture<void> CorvelClient::addDomain(const QString& domain) {
  const Json b = obj({{"domain", utf8(domain)}});
  return sendObject("POST", QStringLiteral("/api/domains"), b).then([](QFuture<Json> f) { (void)Futures::value(f); });
}

QFuture<bool> CorvelClient::verifyDomain(const QString& domain) {
  const Json b = obj({{"domain", utf8(domain)}});
  return sendObject("POST", QStringLiteral("/api/domains/verify"), b).then([](QFuture<Json> f) {
    // False is a regular outcome here: the request worked, but "verified" was not true. A request
    // that failed throws instead.
    return recordFlag(Futures::value(f), "verified");
  });
}

QFuture<void> CorvelClient::removeDomain(const QString& domain) {
  // The domain travels in the query because requestSpec does not send a body with DELETE.
  return sendNone("DELETE", QStringLiteral("/api/domains"), std::nullopt, Query{{QStringLiteral("domain"), domain}});
}

QFuture<AgentProfile> CorvelClient::getProfile() {
  return sendObject("GET", QStringLiteral("/api/profile")).then([](QFuture<Json> f) {
    const Json& r = Futures::value(f);
    // Any value of a part reads as its text; null or none is "".
    const auto part = [&r](const char* key) {
      return r.contains(key) ? jsonText(r[key]).value_or(QString()) : QString();
    };
    return AgentProfile{part("role"), part("focus"), part("projects"), part("preferences")};
  });
}

QFuture<void> CorvelClient::setProfile(const Json& profile) {
  return sendNone("PUT", QStringLiteral("/api/profile"), profile);
}

QFuture<void> CorvelClient::saveAgentProfile(const AgentProfile& profile) {
  // All four parts are sent, empty ones as "", so a part the user cleared is sent as cleared
  // rather than left out.
  return setProfile(obj({{"role", utf8(profile.role)},
                         {"focus", utf8(profile.focus)},
                         {"projects", utf8(profile.projects)},
                         {"preferences", utf8(profile.preferences)}}));
}

QFuture<Json> CorvelClient::getEmailAddress() { return sendObject("GET", QStringLiteral("/api/email-address")); }

QFuture<std::optional<QString>> CorvelClient::inboxAddress() {
  return getEmailAddress().then([](QFuture<Json> f) -> std::optional<QString> {
    const Json& answer = Futures::value(f);
    // Three outcomes are kept apart: no "address" member gives "", an address that is null or no
    // text gives no value, and a text is returned as it is.
    if (!answer.contains("address")) return QString();
    const Json& address = answer["address"];
    if (!address.is_string()) return std::nullopt;
    return qtext(address.get_ref<const std::string&>());
  });
}

QFuture<Json> CorvelClient::regenerateEmailAddress() {
  return sendObject("POST", QStringLiteral("/api/email-address/regenerate"));
}

QFuture<QString> CorvelClient::regenerateInboxAddress() {
  return regenerateEmailAddress().then(
      [](QFuture<Json> f) { return ApiJson::stringMember(Futures::value(f), "address").trimmed(); });
}

// --- Server settings ----------------------------------------------------------------

QFuture<Json> CorvelClient::getAppearance() {
  return send("GET", QStringLiteral("/api/settings/appearance")).then([](QFuture<Json> f) {
    // Does not fail: a network error, a refused token and an answer of another kind all give {},
    // so the caller falls back to whatever it uses for missing members.
    try {
      Json v = Futures::value(f);
      if (v.is_object()) return v;
    } catch (...) {
    }
    return Json(Json::object());
  });
}

QFuture<void> CorvelClient::setAppearance(const Json& appearance) {
  return sendNone("PUT", QStringLiteral("/api/settings/appearance"), appearance);
}

QFuture<Json> CorvelClient::getAISettings(const QString& capability) {
  return Futures::guard<Json>(
      [&]() { return sendObject("GET", QStringLiteral("/api/settings/") + seg(capability)); });
}

QFuture<void> CorvelClient::setAISettings(const QString& capability, const Json& settings) {
  return Futures::guard<void>(
      [&]() { return sendNone("PUT", QStringLiteral("/api/settings/") + seg(capability), settings); });
}

QFuture<Json> CorvelClient::getEmbeddingConfig() {
  return sendObject("GET", QStringLiteral("/api/settings/embedding"));
}

QFuture<void> CorvelClient::setEmbeddingConfig(const Json& config) {
  return sendNone("PUT", QStringLiteral("/api/settings/embedding"), config);
}

QFuture<Json> CorvelClient::getBackupConfig() { return sendObject("GET", QStringLiteral("/api/backup-config")); }

QFuture<void> CorvelClient::setBackupConfig(const Json& config) {
  return sendNone("PUT", QStringLiteral("/api/backup-config"), config);
}

// --- Backups, exports, imports and knowledge packs ----------------------------------

QFuture<Json> CorvelClient::prepareBackup() { return sendObjectOrEmpty("POST", QStringLiteral("/api/backup/prepare")); }

QFuture<Json> CorvelClient::prepareExport() {
  // The scope goes into the query, and this POST has no body. It still gets the long time limit
  // that requestSpec gives to writing methods.
  return sendObjectOrEmpty("POST", QStringLiteral("/api/export/prepare"), std::nullopt,
                           Query{{QStringLiteral("scope"), QStringLiteral("all")}});
}

QFuture<Json> CorvelClient::downloadStatus(const QString& downloadId) {
  // An answer of another kind reads as {}, so a caller has to allow for missing members.
  return sendObjectOrEmpty("GET", QStringLiteral("/api/backup/status"), std::nullopt,
                           Query{{QStringLiteral("id"), downloadId}});
}

QFuture<QList<InstalledPack>> CorvelClient::listInstalledPacks() {
  return sendObject("GET", QStringLiteral("/api/packs")).then([](QFuture<Json> f) {
    return recordsOf(member(Futures::value(f), "items"), installedPackOf);
  });
}

QFuture<QList<CatalogPack>> CorvelClient::listPackCatalog(const QString& search) {
  const QString q = search.trimmed();
  std::optional<Query> query;
  // A search of blanks counts as none, and the parameter is then left out instead of being sent
  // empty.
  if (!q.isEmpty()) query = Query{{QStringLiteral("q"), q}};
  return sendObject("GET", QStringLiteral("/api/packs/catalog"), std::nullopt, query).then([](QFuture<Json> f) {
    return recordsOf(member(Futures::value(f), "items"), catalogPackOf);
  });
}

QFuture<PackInstall> CorvelClient::installPack(const QString& slug) {
  Json b = Json::object();
  // An empty slug is left out as well, which makes the body {}.
  if (!slug.isEmpty()) b["slug"] = utf8(slug);
  return sendObjectOrEmpty("POST", QStringLiteral("/api/packs/install"), b).then([](QFuture<Json> f) {
    return packInstallOf(Futures::value(f));
  });
}

// --- Special request kinds ----------------------------------------------------------

QFuture<QByteArray> CorvelClient::sendSpecial(const Special& r) {
  return Futures::guard<QByteArray>([&]() {
    HttpRequest::Spec spec;
    spec.method = r.method;
    spec.url = uri(r.path, r.query);
    // Starts from the token alone instead of headers(), whose JSON content type would be wrong for
    // a file or a form.
    spec.headers = {authorizationHeader()};
    if (!r.contentType.isEmpty()) spec.headers.append(Header("Content-Type", r.contentType));
    if (r.acceptJson) spec.headers.append(Header("Accept", "application/json"));
    spec.body = r.body;
    spec.hasBody = r.hasBody;
    // These limits come from the request record as they are; callers set the ones that matter to
    // them and leave the others at the record's defaults.
    spec.timeoutMs = r.timeoutMs;
    spec.headTimeoutMs = r.headTimeoutMs;
    spec.bodyTimeoutMs = r.bodyTimeoutMs;
    spec.maxBodyBytes = r.maxBodyBytes;
    // Copied out of the record, because the caller's local Special is gone by the time the answer
    // arrives.
    const QString prefix = r.failurePrefix;
    const bool errorMemberWins = r.errorMemberWins;
    return HttpRequest::send(std::move(spec)).then([prefix, errorMemberWins](QFuture<Response> f) {
      const Response response = takeResponse(f);
      // Handed over byte for byte, without the charset conversion of the JSON calls, which would
      // damage an archive or a sound file.
      if (isSuccess(response.status)) return response.body;
      if (response.status == 401) throw Unauthorized();
      // The prefix is filled in first, so it must not contain a marker such as "%2", or the status
      // would land inside it. "Upload failed" with 413 gives "Upload failed (413)."
      QString message = QStringLiteral("%1 (%2).").arg(prefix).arg(response.status);
      if (errorMemberWins) {
        const std::optional<QString> error = errorMember(bodyAsUtf8(response));
        // An empty error text does not replace the message, so the user is not shown a blank one.
        if (error && !error->isEmpty()) message = *error;
      }
      throw ApiException(message, response.status);
    });
  });
}

QFuture<QByteArray> CorvelClient::sendMultipart(const QString& path, const std::optional<Query>& query,
                                                const QByteArray& bytes, const QString& fileName,
                                                const QByteArray& contentType, const std::optional<QString>& tagField,
                                                const QString& failurePrefix, bool errorMemberWins) {
  // The bytes are not searched for the boundary: with 24 random characters out of 62, a chance
  // match within a file is out of the question.
  const QByteArray boundary = randomBoundary().toLatin1();
  QByteArray body;
  // The optional tag is a part of its own and stands before the file. Its text needs no escaping,
  // as it is part content and ends at the next boundary line.
  if (tagField) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"tag\"\r\n\r\n";
    body += tagField->toUtf8() + "\r\n";
  }
  // The file name is escaped, but contentType is written as it is, so the caller must pass one
  // without line breaks; dictate cleans its own with headerValue. The empty line after it
  // separates the part's headers from the bytes.
  body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=" + quotedParam(fileName) +
          "\r\nContent-Type: " + contentType + "\r\n\r\n";
  body += bytes;
  // The line break before the dashes belongs to the delimiter and not to the file, so the bytes
  // arrive at their exact length. The two dashes at the end mark the last part.
  body += "\r\n--" + boundary + "--\r\n";
  Special s;
  s.method = "POST";
  s.path = path;
  s.query = query;
  s.body = body;
  s.hasBody = true;
  s.contentType = "multipart/form-data; boundary=" + boundary;
  // The wait for the headers and the wait for the body each get the long limit, instead of one
  // limit for the whole exchange.
  s.headTimeoutMs = _timeouts.longMs;
  s.bodyTimeoutMs = _timeouts.longMs;
  s.failurePrefix = failurePrefix;
  s.errorMemberWins = errorMemberWins;
  return sendSpecial(s);
}

QFuture<Asset> CorvelClient::uploadAsset(const QByteArray& bytes, const QString& contentType, const QString& fileName,
                                         const QString& noteId) {
  Special s;
  s.method = "POST";
  s.path = QStringLiteral("/api/assets");
  Query q{{QStringLiteral("filename"), fileName}};
  // Left out when there is no note, so the server is not sent an empty id.
  if (!noteId.isEmpty()) q.append(qMakePair(QStringLiteral("note_id"), noteId));
  s.query = q;
  s.body = bytes;
  s.hasBody = true;
  // The type comes from the caller and ends up in a header, so line breaks and other control
  // characters are taken out.
  s.contentType = headerValue(contentType);
  s.acceptJson = true;
  s.failurePrefix = QStringLiteral("Upload failed");
  return sendSpecial(s).then([](QFuture<QByteArray> f) {
    // sendSpecial returns bytes without their headers, so the answer is parsed directly, with no
    // regard to a charset named in its Content-Type.
    const Json v = ApiJson::parse(Futures::value(f));
    return Asset::fromJson(ApiJson::requireObject(v));
  });
}

QFuture<QByteArray> CorvelClient::exportLibrary(const QString& scope) {
  Special s;
  s.method = "GET";
  s.path = QStringLiteral("/api/export");
  if (!scope.isEmpty()) s.query = Query{{QStringLiteral("scope"), scope}};
  s.timeoutMs = _timeouts.longMs;
  // Raises the limit above the one for ordinary answers. The whole export is held in memory;
  // BackupDownload is the way that streams to a file.
  s.maxBodyBytes = kDownloadBytes;
  s.failurePrefix = QStringLiteral("Export failed");
  return sendSpecial(s);
}

QFuture<QByteArray> CorvelClient::noteSpeech(const QString& id, const QString& voice) {
  return Futures::guard<QByteArray>([&]() {
    Special s;
    s.method = "GET";
    s.path = QStringLiteral("/api/notes/%1/speech").arg(seg(id));
    if (!voice.isEmpty()) s.query = Query{{QStringLiteral("voice"), voice}};
    s.timeoutMs = _timeouts.longMs;
    s.maxBodyBytes = kDownloadBytes;
    s.failurePrefix = QStringLiteral("Could not prepare audio");
    // Here the server's own explanation is preferred, and the prefix with the status is used when
    // there is none.
    s.errorMemberWins = true;
    return sendSpecial(s);
  });
}

QFuture<Json> CorvelClient::importLibrary(const QByteArray& zip, const QString& tag) {
  std::optional<Query> query;
  std::optional<QString> field;
  // A tag is sent twice, in the query and as a form field ahead of the file; an empty one is sent
  // in neither place. importFiles does the same for its own endpoint.
  if (!tag.isEmpty()) {
    query = Query{{QStringLiteral("tag"), tag}};
    field = tag;
  }
  return sendMultipart(QStringLiteral("/api/import"), query, zip, QStringLiteral("import.zip"),
                       "application/octet-stream", field, QStringLiteral("Import failed"), false)
      .then([](QFuture<QByteArray> f) { return decodeMap(Futures::value(f)); });
}

QFuture<Json> CorvelClient::importFiles(const QByteArray& zip, const QString& tag) {
  std::optional<Query> query;
  std::optional<QString> field;
  if (!tag.isEmpty()) {
    query = Query{{QStringLiteral("tag"), tag}};
    field = tag;
  }
  return sendMultipart(QStringLiteral("/api/import/files"), query, zip, QStringLiteral("files.zip"),
                       "application/octet-stream", field, QStringLiteral("Import failed"), false)
      .then([](QFuture<QByteArray> f) { return decodeMap(Futures::value(f)); });
}

QFuture<Json> CorvelClient::importPack(const QByteArray& bytes, const QString& fileName) {
  return sendMultipart(QStringLiteral("/api/packs/import"), std::nullopt, bytes, fileName,
                       "application/octet-stream", std::nullopt, QStringLiteral("Import failed"), false)
      .then([](QFuture<QByteArray> f) { return decodeMap(Futures::value(f)); });
}

QFuture<LibraryMerge> CorvelClient::mergeExport(const QByteArray& zip) {
  return importLibrary(zip).then([](QFuture<Json> f) {
    const Json& answer = Futures::value(f);
    // importLibrary has already replaced an unreadable success answer by {}, so the counts are
    // then taken from an empty object.
    return LibraryMerge{JsonCounts::whole(answer, "notes"), JsonCounts::whole(answer, "attachments")};
  });
}

QFuture<PackInstall> CorvelClient::importPackFile(const QByteArray& bytes, const QString& fileName) {
  return importPack(bytes, fileName).then([](QFuture<Json> f) { return packInstallOf(Futures::value(f)); });
}

QFuture<Note> CorvelClient::dictate(const QByteArray& audio, const QString& fileName, const QByteArray& contentType) {
  // The type is placed in a header line of the file's part, where a line break would start another
  // header, hence the cleaning. The last argument lets the server's error text replace the general
  // message.
  return sendMultipart(QStringLiteral("/api/voice/dictate"), std::nullopt, audio, fileName, headerValue(QString::fromLatin1(contentType)),
                       std::nullopt, QStringLiteral("Voice request failed"), true)
      .then([](QFuture<QByteArray> f) {
        const Json v = ApiJson::parse(Futures::value(f));
        return Note::fromJson(ApiJson::requireObject(v));
      });
}

// --- Server information -------------------------------------------------------------

QFuture<std::optional<QString>> CorvelClient::daemonVersion() {
  return send("GET", QStringLiteral("/version")).then([](QFuture<Json> f) -> std::optional<QString> {
    try {
      // Copied, not referenced. A failure of any kind, like a missing version, ends as no value,
      // so the caller cannot tell an unreachable server from one that does not name its version.
      const Json v = member(Futures::value(f), "version");
      if (v.is_string()) return qtext(v.get_ref<const std::string&>());
    } catch (...) {
    }
    return std::nullopt;
  });
}

QFuture<Json> CorvelClient::hostingInfo() {
  // Without an address there is nobody to ask; the same {} is returned as for a server that does
  // not answer.
  if (baseUrl().isEmpty()) return Futures::ready(Json(Json::object()));
  // Bounded like every GET, so a silent server cannot keep the settings waiting.
  HttpRequest::Spec spec = smallCall("GET", uri(QStringLiteral("/version")), _timeouts.shortMs);
  return HttpRequest::send(std::move(spec)).then([](QFuture<Response> f) {
    try {
      // Asks the same path as daemonVersion but without the token, so it also works before one is
      // saved. A failure status, a body that is no object and a network error all end in the {}
      // below.
      const Response r = Futures::value(f);
      if (isSuccess(r.status)) {
        Json v = ApiJson::tryParse(bodyAsUtf8(r));
        if (v.is_object()) return v;
      }
    } catch (...) {
    }
    return Json(Json::object());
  });
}

QFuture<HostingInfo> CorvelClient::hostingSummary() {
  return hostingInfo().then([](QFuture<Json> f) {
    const Json& info = Futures::value(f);
    HostingInfo out;
    if (info.is_object() && info.contains("managed")) {
      const Json& managed = info["managed"];
      // Stays at the record's default when "managed" is missing; when present, only a JSON true
      // sets it.
      out.managed = managed.is_boolean() && managed.get<bool>();
    }
    out.account = ApiJson::stringMember(info, "account").trimmed();
    return out;
  });
}

// --- Hosted cloud service -----------------------------------------------------------

QString CorvelClient::normalizeCloudAccount(const QString& account) const {
  QString name = account.trimmed().toLower();
  // The dot is part of the suffix, so "Notes.Corvel.cloud" becomes "notes" with the domain
  // corvel.cloud, while "mycorvel.cloud" stays whole. Both sides are in lower case, as domain()
  // lower-cases its value too.
  const QString suffix = QLatin1Char('.') + cloud().domain();
  if (name.endsWith(suffix)) name.chop(suffix.size());
  return name;
}

QFuture<Json> CorvelClient::sendCloud(const QString& path, const Json& body, const QString& defaultMessage,
                                      bool unavailableOn503) {
  // Goes to the hosted service, not to the configured server, and sends no Authorization header.
  HttpRequest::Spec spec = smallCall("POST", QUrl(cloud().baseUrl() + path), _timeouts.boundedMs);
  spec.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  spec.body = ApiJson::dump(body);
  spec.hasBody = true;
  return HttpRequest::send(std::move(spec)).then([defaultMessage, unavailableOn503](QFuture<Response> f) {
    const Response r = Futures::value(f);  // a TransportError reaches the caller as it is
    // Checked before the body is read. The caller gets {"unavailable": true} as a normal answer
    // instead of an exception, which is what startSignup looks for.
    if (unavailableOn503 && r.status == 503) {
      Json unavailable = Json::object();
      unavailable["unavailable"] = true;
      return unavailable;
    }
    // Read leniently, so that an error page in HTML becomes {} and the default message is used
    // below instead of a parse error.
    Json map = decodeMap(bodyAsUtf8(r));
    if (isSuccess(r.status)) return map;
    const std::optional<QString> error = json_fields::optText(map, "error");
    // A 401 is an ordinary ApiException here, not Unauthorized: no device token was sent, so the
    // answer says nothing about it.
    throw ApiException(error.value_or(defaultMessage), r.status);
  });
}

QFuture<Json> CorvelClient::signupStart(const QString& code, const QString& email, const QString& handle) {
  // The final true turns a 503 into an answer. signupOneShot passes false, so there the same
  // status is an error.
  return sendCloud(QStringLiteral("/signup/start"), signupBody(code, email, handle),
                   QStringLiteral("Signup failed. Please try again."), true);
}

QFuture<Json> CorvelClient::signupOneShot(const QString& code, const QString& email, const QString& handle) {
  return sendCloud(QStringLiteral("/signup"), signupBody(code, email, handle),
                   QStringLiteral("Signup failed. Please try again."), false);
}

QFuture<Json> CorvelClient::signupVerify(const QString& email, const QString& code) {
  const Json b = obj({{"email", utf8(email)}, {"code", utf8(code)}});
  return sendCloud(QStringLiteral("/signup/verify"), b, QStringLiteral("That code did not work. Please try again."),
                   false);
}

QFuture<Json> CorvelClient::claimCloud(const QString& account, const QString& code, const QString& email) {
  Json b = obj({{"email", utf8(email.trimmed())}, {"code", utf8(code.trimmed())}});
  const QString name = normalizeCloudAccount(account);
  // The account is optional: when nothing is left after normalising, the member is omitted rather
  // than sent as "".
  if (!name.isEmpty()) b["account"] = utf8(name);
  return sendCloud(QStringLiteral("/_corvel/handoff/claim"), b, QStringLiteral("That claim did not work. Check the code."),
                   false);
}

QFuture<Json> CorvelClient::signupCheck(const QString& handle) {
  HttpRequest::Spec spec = smallCall("GET",
                                     QUrl(cloud().baseUrl() + QStringLiteral("/signup/check?handle=") +
                                          QString::fromLatin1(UrlEncoding::formValue(handle))),
                                     _timeouts.boundedMs);
  spec.headers = {{"Accept", "application/json"}};
  return HttpRequest::send(std::move(spec)).then([](QFuture<Response> f) {
    // The status is not examined. An error answer that is a JSON object is returned like a
    // success, and checkSignupHandle reads it as not available unless it says otherwise; a body
    // that is no object fails.
    const Response r = Futures::value(f);
    return ApiJson::requireObject(ApiJson::parse(bodyAsUtf8(r)));
  });
}

QFuture<Json> CorvelClient::registerSelfHost() {
  HttpRequest::Spec spec = smallCall("POST", QUrl(cloud().baseUrl() + QStringLiteral("/register")), _timeouts.boundedMs);
  spec.headers = {{"Accept", "application/json"}};
  return HttpRequest::send(std::move(spec)).then([](QFuture<Response> f) {
    const Response r = Futures::value(f);
    // Stricter than the other calls: 200 alone is accepted, and the message is fixed, whatever
    // text the server sent.
    if (r.status != 200) throw ApiException(QStringLiteral("Could not reserve a host."), r.status);
    return ApiJson::requireObject(ApiJson::parse(bodyAsUtf8(r)));
  });
}

namespace {
// The claim answer names the server in "url" and the two signup answers in "host"; the key is a
// parameter so that one reader serves all three.
CloudConnection cloudConnection(const Json& answer, const char* serverKey) {
  if (!answer.is_object()) return {};
  return {json_fields::text(answer, serverKey), json_fields::text(answer, "token"), json_fields::text(answer, "address")};
}
}  // namespace

QFuture<CloudConnection> CorvelClient::claimCloudConnection(const QString& account, const QString& code,
                                                            const QString& email) {
  return claimCloud(account, code, email).then([](QFuture<Json> f) { return cloudConnection(Futures::value(f), "url"); });
}

QFuture<SignupStart> CorvelClient::startSignup(const QString& code, const QString& email, const QString& handle) {
  return signupStart(code, email, handle).then([](QFuture<Json> f) {
    const Json& answer = Futures::value(f);
    // sendCloud sets this member for a 503. Any other answer means the two-step way goes on, with
    // a code to be entered next.
    return answer.contains("unavailable") && answer["unavailable"] == true ? SignupStart::oneStep : SignupStart::codeSent;
  });
}

QFuture<CloudConnection> CorvelClient::signupInOneStep(const QString& code, const QString& email, const QString& handle) {
  return signupOneShot(code, email, handle).then([](QFuture<Json> f) { return cloudConnection(Futures::value(f), "host"); });
}

QFuture<CloudConnection> CorvelClient::verifySignup(const QString& email, const QString& code) {
  return signupVerify(email, code).then([](QFuture<Json> f) { return cloudConnection(Futures::value(f), "host"); });
}

QFuture<VhostCheck> CorvelClient::checkSignupHandle(const QString& handle) {
  return signupCheck(handle).then([](QFuture<Json> f) {
    const Json& answer = Futures::value(f);
    const bool available = answer.contains("available") && answer["available"].is_boolean() &&
                           answer["available"].get<bool>();
    // A missing or non-text reason becomes "", so the caller can show it without a check.
    const QString reason = answer.contains("reason") && answer["reason"].is_string()
                               ? QString::fromStdString(answer["reason"].get<std::string>())
                               : QString();
    return VhostCheck{available, reason};
  });
}

QFuture<SelfHostReservation> CorvelClient::reserveSelfHost() {
  return registerSelfHost().then([](QFuture<Json> f) {
    const Json& answer = Futures::value(f);
    // These stay optional, so the caller can tell a member the service left out from one it sent
    // empty.
    return SelfHostReservation{json_fields::optText(answer, "account"), json_fields::optText(answer, "host"),
                               json_fields::optText(answer, "token")};
  });
}

QFuture<QByteArray> CorvelClient::cloudInstallScript() {
  HttpRequest::Spec spec = smallCall("GET", QUrl(cloud().baseUrl() + QStringLiteral("/install.sh")), _timeouts.boundedMs);
  return HttpRequest::send(std::move(spec)).then([](QFuture<Response> f) {
    const Response r = Futures::value(f);
    if (r.status != 200) throw ApiException(QStringLiteral("Could not read the install script."), r.status);
    // Returned byte for byte, with no charset conversion. Like the other small calls it is held to
    // kSmallAnswerBytes, so a longer script would fail rather than be cut short.
    return r.body;
  });
}
