/*
 * Keeps the hosting choice as an observable value and mirrors it to the key-value store. load()
 * fixes which store later writes go to; without it, set() falls back to the shared instance.
 */
#include "app/state/hosting_mode_store.h"

#include "platform/key_value_store.h"

namespace {
const QString kKey = QStringLiteral("corvel.hostingMode");
}

QString valueName(HostingMode mode) {
  return mode == HostingMode::ownDaemon ? QStringLiteral("ownDaemon") : QStringLiteral("cloud");
}

HostingModeStore& HostingModeStore::instance() {
  static HostingModeStore store;
  return store;
}

HostingModeStore::HostingModeStore() : Observable<HostingMode>(HostingMode::cloud) {}

void HostingModeStore::load() { load(KeyValueStore::instance()); }

void HostingModeStore::load(KeyValueStore& store) {
  _store = &store;
  // The base setter is called by name, since this class's own set() would write the value just
  // read back to the store.
  Observable::set(store.getString(kKey) == QLatin1String("ownDaemon") ? HostingMode::ownDaemon
                                                                     : HostingMode::cloud);
}

void HostingModeStore::set(HostingMode mode) {
  Observable::set(mode);
  KeyValueStore& store = _store ? *_store : KeyValueStore::instance();
  store.setString(kKey, valueName(mode));
  store.sync();
}
