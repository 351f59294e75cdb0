/*
 * Keeps the known libraries in two places: the entries as one JSON list in the key-value store,
 * and their tokens in the credential store with a copy in g_tokens. A change decodes the stored
 * list, edits it and hands the whole of it to writeRegistry(), which stores it and announces the
 * change; removing the last entry deletes the keys instead. The credential store answers by
 * callback, and PendingOps turns a batch of such calls into one future. Reads go through all(),
 * which takes a token missing from an entry from g_tokens.
 */
#include "app/services/libraries.h"

#include <QCryptographicHash>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/api/cloud_settings.h"
#include "app/api/corvel_client.h"
#include "app/util/futures.h"
#include "app/util/json_text.h"
#include "platform/key_value_store.h"
#include "platform/keychain_secret_store.h"

namespace {

using Json = nlohmann::ordered_json;

const QString kLibrariesKey = QStringLiteral("corvel.libraries");
const QString kCurrentKey = QStringLiteral("corvel.libraryCurrent");

// Null means the shared instance, see store().
KeyValueStore* g_store = nullptr;
QPointer<SecretStore> g_secrets;
int g_revokeTimeoutMs = CorvelClient::kBoundedTimeoutMs;
// Tokens read from or written to the credential store in this run, by library id.
QHash<QString, QString> g_tokens;

KeyValueStore& store() { return g_store ? *g_store : KeyValueStore::instance(); }

SecretStore& secrets() {
  // The QPointer becomes null when the object it points to is destroyed, so the next use makes a
  // keychain store instead of following a dead pointer.
  if (!g_secrets) g_secrets = new KeychainSecretStore(QStringLiteral("corvel"));
  return *g_secrets;
}

// The stored entry maps, tokens as stored; anything undecodable is the empty registry.
std::vector<Json> storedMaps(const KeyValueStore& s) {
  std::vector<Json> out;
  const std::optional<QString> text = s.getString(kLibrariesKey);
  if (!text || text->isEmpty()) return out;
  const std::optional<Json> parsed = jsonParse(*text);
  if (!parsed || !parsed->is_array()) return out;
  for (const Json& item : *parsed)
    if (item.is_object()) out.push_back(item);
  return out;
}

// A token inside the entry wins over the one in memory. An id that is in neither place keeps an
// empty token, which callers must expect.
CorvelLibrary withKnownToken(CorvelLibrary entry) {
  if (!entry.token().isEmpty()) return entry;
  return entry.withToken(g_tokens.value(entry.id()));
}

// Finishes once `count` credential-store operations have called back.
class PendingOps {
 public:
  // The count must match the number of done() callbacks that will run. With a count of zero no
  // callback would ever finish the promise, so that is done here.
  explicit PendingOps(int count) : _promise(std::make_shared<QPromise<void>>()), _left(std::make_shared<int>(count)) {
    _promise->start();
    if (count == 0) _promise->finish();
  }
  QFuture<void> future() const { return _promise->future(); }
  std::function<void()> done() const {
    // The callback shares the promise and the counter instead of pointing to this object, because
    // the callers' PendingOps is a local that is gone before late callbacks arrive.
    auto promise = _promise;
    auto left = _left;
    return [promise, left] {
      if (--*left == 0) promise->finish();
    };
  }

 private:
  std::shared_ptr<QPromise<void>> _promise;
  std::shared_ptr<int> _left;
};

// Replaces the whole stored list, so `entries` must hold every library that is to stay. The list,
// the current id and the change signal are done on return; the future covers only the token
// writes. Without a `currentId` the stored one is left as it is.
QFuture<void> writeRegistry(const QList<CorvelLibrary>& entries, const std::optional<QString>& currentId) {
  Json list = Json::array();
  for (const CorvelLibrary& e : entries) {
    Json map = e.toJson();
    map["token"] = "";
    list.push_back(std::move(map));
  }
  store().setString(kLibrariesKey, jsonDump(list));
  int writes = 0;
  // Entries without a token are not written, here and in the loop below alike: of three entries
  // with one token missing, the future waits for two writes. Both loops must use the same test.
  for (const CorvelLibrary& e : entries) writes += e.token().isEmpty() ? 0 : 1;
  PendingOps ops(writes);
  for (const CorvelLibrary& e : entries) {
    if (e.token().isEmpty()) continue;
    // Set before the write starts, so that all() gives the new token without waiting for the
    // credential store.
    g_tokens.insert(e.id(), e.token());
    secrets().write(Libraries::secretKey(e.id()), e.token(), [done = ops.done()](bool, bool) { done(); });
  }
  if (currentId) store().setString(kCurrentKey, *currentId);
  store().sync();
  LibraryRegistry::instance().tell();
  return ops.future();
}

void dropSecret(const QString& id, std::function<void()> done) {
  // Memory goes first, so no read gives the token while the credential store is still removing it.
  g_tokens.remove(id);
  secrets().remove(Libraries::secretKey(id), [done](bool) { done(); });
}

// Once the credential store holds a token that was found in the clear, the stored
// registry no longer carries it.
void blankClearToken(const QString& id, const QString& token) {
  std::vector<Json> maps = storedMaps(store());
  bool changed = false;
  for (Json& map : maps) {
    // The token is compared as well as the id: the write took time, and the entry may hold a
    // different token by now, which must not be blanked.
    if (CorvelLibrary::fromJson(map).id() == id && jsonText(map.value("token", Json())) == token) {
      map["token"] = "";
      changed = true;
    }
  }
  if (!changed) return;
  Json list(maps);
  store().setString(kLibrariesKey, jsonDump(list));
  store().sync();
}

QString distinctName(const CorvelLibrary& entry) {
  // Eight hex digits of the id's SHA-1, so the same id gives the same suffix on each run.
  const QByteArray hash = QCryptographicHash::hash(entry.id().toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
  QString name = entry.plainDbFile();
  // Takes off the three characters of ".db" so that the suffix goes before the extension: "x.db"
  // becomes "x_", the eight digits and ".db".
  name.chop(3);
  return name + QLatin1Char('_') + QString::fromLatin1(hash) + QStringLiteral(".db");
}

}  // namespace

KeyValueStore& Libraries::registryStore() { return store(); }

LibraryRegistry& LibraryRegistry::instance() {
  static LibraryRegistry registry;
  return registry;
}

// The key-value store is held by a bare pointer and must outlive its use here. The tokens in
// memory came from the previous store, so they are forgotten; null for either store brings back
// its default.
void Libraries::configure(KeyValueStore* s, SecretStore* secretStore) {
  g_store = s;
  g_secrets = secretStore;
  g_tokens.clear();
}

void Libraries::setRevokeTimeoutMs(int ms) { g_revokeTimeoutMs = ms; }

QString Libraries::secretKey(const QString& id) { return QStringLiteral("library:") + id; }

QFuture<void> Libraries::loadTokens() {
  const std::vector<Json> maps = storedMaps(store());
  // Each entry starts exactly one operation below, a write or a read, so the number of entries is
  // the count.
  PendingOps ops(int(maps.size()));
  for (const Json& map : maps) {
    const CorvelLibrary entry = CorvelLibrary::fromJson(map);
    const QString id = entry.id();
    if (!entry.token().isEmpty()) {
      const QString token = entry.token();
      // Known to all() at once, before the credential store has answered.
      g_tokens.insert(id, token);
      secrets().write(secretKey(id), token, [id, token, done = ops.done()](bool, bool persisted) {
        // Without a Secret Service the stored copy is the only one: it stays until one exists.
        if (persisted) blankClearToken(id, token);
        done();
      });
    } else {
      secrets().read(secretKey(id), [id, done = ops.done()](std::optional<QString> value, QString) {
        // A token written in this run meanwhile is newer than the stored one.
        if (value && !g_tokens.contains(id)) g_tokens.insert(id, *value);
        done();
      });
    }
  }
  return ops.future();
}

QList<CorvelLibrary> Libraries::all(const KeyValueStore& s) {
  QList<CorvelLibrary> out;
  for (const Json& map : storedMaps(s)) out.append(withKnownToken(CorvelLibrary::fromJson(map)));
  return out;
}

std::optional<QString> Libraries::currentId(const KeyValueStore& s) { return s.getString(kCurrentKey); }

// The stored id is only a preference: when it is unset or names no entry, the first entry is the
// current one.
std::optional<CorvelLibrary> Libraries::current(const KeyValueStore& s) {
  const QList<CorvelLibrary> entries = all(s);
  if (entries.isEmpty()) return std::nullopt;
  if (const std::optional<QString> id = currentId(s)) {
    for (const CorvelLibrary& e : entries)
      if (e.id() == *id) return e;
  }
  return entries.front();
}

// Matches on the id made from the host, so pairing again with a known server replaces its entry
// and token instead of adding a second one.
QFuture<void> Libraries::upsert(const QString& host, const QString& token, const std::optional<QString>& label) {
  const QString id = CorvelLibrary::idFromHost(host);
  const QList<CorvelLibrary> entries = all(store());
  std::optional<CorvelLibrary> existing;
  QList<CorvelLibrary> next;
  for (const CorvelLibrary& e : entries) {
    if (e.id() == id)
      existing = e;
    else
      next.append(e);
  }
  // A known library keeps its primary flag; a new one is primary only when the registry was empty.
  const bool primary = existing ? existing->primary() : entries.isEmpty();
  // The name is the trimmed label, else the one the entry already has, else one made from the id.
  // A label of spaces counts as none.
  QString name = label ? label->trimmed() : QString();
  if (name.isEmpty()) name = existing ? existing->label() : labelFor(id);

  // The distinct file name is carried over, since a known library would otherwise move to another
  // database file.
  CorvelLibrary entry(id, name, host, token, primary, existing ? existing->distinctDbFile() : std::nullopt);
  if (!existing && !primary) {
    // Two ids that differ only in case or punctuation must not share one database file.
    for (const CorvelLibrary& other : next) {
      if (other.dbFile() == entry.plainDbFile()) {
        entry = CorvelLibrary(id, name, host, token, primary, distinctName(entry));
        break;
      }
    }
  }
  // The entry goes to the end even when it replaces one: updating A in A, B, C gives B, C, A.
  next.append(entry);
  return writeRegistry(next, id);
}

void Libraries::setCurrent(const QString& id) {
  store().setString(kCurrentKey, id);
  store().sync();
  LibraryRegistry::instance().tell();
}

QFuture<std::optional<CorvelLibrary>> Libraries::remove(const QString& id) {
  std::optional<CorvelLibrary> removed;
  for (const CorvelLibrary& e : all(store()))
    if (e.id() == id) removed = e;
  if (!removed) return QtFuture::makeReadyFuture(current(store()));

  auto promise = std::make_shared<QPromise<std::optional<CorvelLibrary>>>();
  promise->start();
  // The answer, the failure and the timer can each call finish(); this shared flag lets only the
  // first one through.
  auto finished = std::make_shared<bool>(false);
  auto finish = [id, promise, finished] {
    if (*finished) return;
    *finished = true;
    // Read again: the registry may have changed while the revocation was under way.
    const QList<CorvelLibrary> entries = all(store());
    QList<CorvelLibrary> kept;
    for (const CorvelLibrary& e : entries)
      if (e.id() != id) kept.append(e);
    std::optional<CorvelLibrary> result;
    QList<QString> dropped;
    // With nothing left, both keys are deleted instead of storing an empty list, and the change is
    // announced here because writeRegistry() is not called.
    if (kept.isEmpty()) {
      store().remove(kLibrariesKey);
      store().remove(kCurrentKey);
      store().sync();
      LibraryRegistry::instance().tell();
      for (const CorvelLibrary& e : entries) dropped << e.id();
    } else {
      QString currentId = Libraries::currentId(store()).value_or(QString());
      // Only the loss of the current library moves the choice: in A, B, C with B current, removing
      // B makes A current, while removing C leaves B.
      if (currentId.isEmpty() || currentId == id) currentId = kept.front().id();
      writeRegistry(kept, currentId);
      dropped << id;
      result = kept.front();
      for (const CorvelLibrary& e : kept)
        if (e.id() == currentId) result = e;
    }
    // Done once the credential store has let go of the removed tokens.
    PendingOps ops(int(dropped.size()));
    for (const QString& d : dropped) dropSecret(d, ops.done());
    Futures::then(ops.future(), &secrets(), [promise, result] {
      promise->addResult(result);
      promise->finish();
    });
  };

  // Without a token or a host there is nothing to revoke.
  if (removed->token().isEmpty() || removed->host().isEmpty()) {
    finish();
    return promise->future();
  }
  // The revocation is bounded by its own time-out; the timer makes sure that an answer
  // that never comes cannot hold the removal.
  Futures::onFailed(
      Futures::then(CorvelClient::revokeSelfAt(removed->host(), removed->token(), g_revokeTimeoutMs),
                    &secrets(), [finish] { finish(); }),
      &secrets(), [finish] { finish(); });
  // The extra half second lets the request's own time-out answer first: with a limit of 4000 ms
  // the timer fires at 4500 ms.
  QTimer::singleShot(g_revokeTimeoutMs + 500, &secrets(), finish);
  return promise->future();
}

QFuture<void> Libraries::ensureSeeded(const CorvelClient& client) {
  // An existing registry is never touched, so this can run at each start.
  if (!client.isConfigured() || !all(store()).isEmpty()) return QtFuture::makeReadyFuture();
  const QString id = CorvelLibrary::idFromHost(client.baseUrl());
  const CorvelLibrary entry(id, labelFor(id), client.baseUrl(), client.token(), true);
  return writeRegistry({entry}, id);
}

QString Libraries::labelFor(const QString& id, const QString& cloudDomain) {
  if (id.isEmpty()) return QStringLiteral("This device");
  // The dot is part of the suffix, so only whole name parts match: with the domain "d.test",
  // "work.d.test" gives "work", while "d.test" and "word.test" stay as they are.
  const QString suffix = QLatin1Char('.') + cloudDomain;
  if (!cloudDomain.isEmpty() && id.endsWith(suffix) && id.size() > suffix.size())
    return id.left(id.size() - suffix.size());
  return id;
}

QString Libraries::labelFor(const QString& id) { return labelFor(id, CloudSettings(&store()).domain()); }
