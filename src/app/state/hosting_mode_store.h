#pragma once

#include <QString>

#include "app/util/observable.h"

class KeyValueStore;

// Whether the user chose the hosted cloud service or a server of their own.
enum class HostingMode { cloud, ownDaemon };

QString valueName(HostingMode mode);

// The app-wide hosting choice, `cloud` until load() runs; stored by value name under
// "corvel.hostingMode".
class HostingModeStore : public Observable<HostingMode> {
 public:
  static HostingModeStore& instance();

  // "ownDaemon" gives ownDaemon; anything else, absent included, cloud. Later writes
  // go to the same store.
  void load(KeyValueStore& store);
  void load();
  // Changes the value at once, then writes it.
  void set(HostingMode mode);

 private:
  HostingModeStore();
  KeyValueStore* _store = nullptr;
};
