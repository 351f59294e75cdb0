#pragma once

#include <QWidget>

#include "app/api/api_json.h"

class QVBoxLayout;
class SettingsContext;

// The server's access tokens of one kind (paired devices, or agents) as the settings
// loaded them: a ring while they load, one tile per token, a quiet line when there are
// none. The token this device uses is marked and cannot be revoked here; every other
// token's bin asks first, then revokes it and reads the list again.
class SettingsTokenList : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { devices, agents };
  SettingsTokenList(SettingsContext* ctx, Kind kind, QWidget* parent = nullptr);

  void revoke(const Json& token);

  // A member's text form: texts as they are, numbers in decimal, anything else "".
  static QString textOf(const Json& object, const char* key);
  // "token" when the token has no label.
  static QString labelOf(const Json& token);
  // "write · used 5m ago", "read · never used".
  static QString subtitleOf(const Json& token);

 private:
  void refresh();

  SettingsContext* _ctx;
  Kind _kind;
  QVBoxLayout* _rows = nullptr;
};
