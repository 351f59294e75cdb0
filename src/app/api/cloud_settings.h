#pragma once

#include <QString>

class KeyValueStore;

// Where the hosted cloud service lives. Both values are preferences with built-in
// defaults, so a test or a staging build can point them elsewhere.
class CloudSettings {
 public:
  static QString baseUrlKey();  // "corvel.cloudBaseUrl"
  static QString domainKey();   // "corvel.cloudDomain"
  static QString defaultBaseUrl();
  static QString defaultDomain();

  explicit CloudSettings(const KeyValueStore* prefs) : _prefs(prefs) {}

  // Trimmed, without trailing "/"; the default when unset or blank.
  QString baseUrl() const;
  // Lower-cased, without a leading "."; the default when unset or blank.
  QString domain() const;

 private:
  const KeyValueStore* _prefs;
};
