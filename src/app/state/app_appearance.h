#pragma once

#include <QFuture>

#include "app/models/appearance_spec.h"
#include "app/util/observable.h"

class CorvelClient;
class KeyValueStore;

// The current appearance of the whole app, "charcoal" until load() runs. Stored
// encoded under "corvel.appearance"; while appearance sync is on and a server is
// connected, local choices are sent to the server and the server's copy is adopted
// when its encoded text differs. Every change publishes: listeners always hear it.
class AppAppearance : public Observable<AppearanceSpec> {
 public:
  static AppAppearance& instance();

  // Reads the stored appearance, or migrates the older "corvel.themeMode" = "light"
  // once; later writes go to the same store.
  void load(KeyValueStore& store);
  void load();

  // Makes the appearance current, stores it, and sends it when a client is given, it is
  // configured and appearance sync is on (failures dropped). The future finishes when
  // the push has answered.
  QFuture<void> set(const AppearanceSpec& appearance, CorvelClient* client = nullptr);
  // What became of a send.
  enum class Push { notSent, sent, failed };
  // set(), telling whether the send reached the server, for callers that report it.
  QFuture<Push> setReporting(const AppearanceSpec& appearance, CorvelClient* client = nullptr);
  // Adopts the server's copy when it differs. Failures change nothing. An answer that
  // started before a local set is dropped.
  QFuture<void> pullFromDaemon(CorvelClient& client);

 private:
  AppAppearance();
  KeyValueStore& store();
  void adopt(const AppearanceSpec& appearance);

  KeyValueStore* _store = nullptr;
  quint64 _localChanges = 0;
};
