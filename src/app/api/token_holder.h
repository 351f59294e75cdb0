#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

class KeyValueStore;
class SecretStore;

// The device token, read from the secure credential store once at start and kept in
// memory, so that every request reads the value saved last without waiting. It never
// leaves through a log line, an error text or a URL.
class TokenHolder : public QObject {
  Q_OBJECT
 public:
  static QString key();  // "corvel.token"

  // `prefs` is only read for a token that an earlier installation left in the clear.
  TokenHolder(SecretStore* secrets, KeyValueStore* prefs, QObject* parent = nullptr);

  // Reads the stored token. A token found only in the preferences is taken, moved into
  // the credential store, and removed from the preferences once it is stored there.
  QFuture<void> load();

  const QString& value() const { return _value; }

  // Takes the value at once, then stores it; fails when the credential store refuses.
  // A token left in the preferences is removed.
  QFuture<void> save(const QString& token);

 private:
  void moveLegacyToken(const QString& token);

  QPointer<SecretStore> _secrets;
  KeyValueStore* _prefs;
  QString _value;
  bool _loaded = false;
};
