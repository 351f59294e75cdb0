/*
 * Keeps the app's one appearance in step between its listeners, the local store and the server.
 * load() publishes what is stored and fixes the store for later writes; set() and setReporting()
 * adopt a local choice and then send it; pullFromDaemon() adopts the server's copy. _localChanges
 * counts the local choices, which lets a pull notice one made while it was waiting.
 */
#include "app/state/app_appearance.h"

#include "app/api/corvel_client.h"
#include "app/models/builtin_appearances.h"
#include "app/services/app_prefs.h"
#include "app/util/futures.h"
#include "platform/key_value_store.h"

namespace {
const QString kKey = QStringLiteral("corvel.appearance");
const QString kOlderThemeKey = QStringLiteral("corvel.themeMode");
}  // namespace

AppAppearance& AppAppearance::instance() {
  static AppAppearance appearance;
  return appearance;
}

AppAppearance::AppAppearance() : Observable<AppearanceSpec>(defaultAppearance()) {}

KeyValueStore& AppAppearance::store() { return _store ? *_store : KeyValueStore::instance(); }

void AppAppearance::adopt(const AppearanceSpec& appearance) {
  publish(appearance);
  store().setString(kKey, appearance.encode());
  store().sync();
}

void AppAppearance::load() { load(KeyValueStore::instance()); }

void AppAppearance::load(KeyValueStore& s) {
  _store = &s;
  if (const std::optional<QString> stored = s.getString(kKey); stored && !stored->isEmpty()) {
    publish(AppearanceSpec::decode(*stored));
    return;
  }
  // adopt() writes the newer key, so the next load() returns above and does not migrate again. The
  // id "paper" must stay among the built-in appearances, as the result is dereferenced at once.
  if (s.getString(kOlderThemeKey) == QLatin1String("light")) adopt(*builtinById(QStringLiteral("paper")));
}

QFuture<void> AppAppearance::set(const AppearanceSpec& appearance, CorvelClient* client) {
  // setReporting() has already turned a failed send into a value, so dropping that value drops the
  // failure too.
  return setReporting(appearance, client).then([](Push) {});
}

QFuture<AppAppearance::Push> AppAppearance::setReporting(const AppearanceSpec& appearance, CorvelClient* client) {
  // Counted even when nothing is sent: a pull that started at 3 finds 4 when its answer comes and
  // drops it.
  ++_localChanges;
  adopt(appearance);
  if (!client || !client->isConfigured() || !AppPrefs::syncAppearance().value())
    return QtFuture::makeReadyFuture(Push::notSent);
  // One continuation that sees the future itself: a push dropped unanswered (its request
  // gone with the network manager at exit) ends cancelled, and Qt 6.4's onFailed then
  // reads a result that was never made.
  return client->setAppearance(appearance.toJson()).then([](QFuture<void> f) {
    try {
      // Throws for a failed request but not for a cancelled one, so cancellation is asked about
      // separately.
      f.waitForFinished();
      return f.isCanceled() ? Push::failed : Push::sent;
    } catch (...) {
      return Push::failed;
    }
  });
}

QFuture<void> AppAppearance::pullFromDaemon(CorvelClient& client) {
  if (!client.isConfigured() || !AppPrefs::syncAppearance().value()) return QtFuture::makeReadyFuture();
  const quint64 startedAt = _localChanges;
  return Futures::onFailed(Futures::then(client.getAppearance(), this,
                                         [this, startedAt](const Json& map) {
                                           if (startedAt != _localChanges || !map.is_object() || map.empty())
                                             return;
                                           const AppearanceSpec remote = AppearanceSpec::fromJson(map);
                                           // Key order, 720 against 720.0, colour-digit case and extra keys
                                           // are no change.
                                           if (remote.encode() == value().encode()) return;
                                           // Neither counted as a local change nor sent, so the
                                           // server's own copy is not pushed back to it.
                                           adopt(remote);
                                         }),
                           this, [] {});
}
