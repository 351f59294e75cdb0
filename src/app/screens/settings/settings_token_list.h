#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "app/models/token.h"
#include "app/state/access_tokens_controller.h"

class QLabel;
class QListView;
class SettingsContext;
class TokenListModel;

// One token as the list shows it.
struct TokenRow {
  QString id;
  QString label;     // labelOf
  QString subtitle;  // subtitleOf
  bool current = false;
};

// The server's access tokens of one kind (paired devices, or agents) as the settings
// loaded them: a ring while they load, one row per token in a list view, a quiet line when
// there are none. A server may list any number of tokens: the first kMaxShown show, and a
// line under them says how many more there are. The token this device uses is marked and
// cannot be revoked here; every other token's bin (or Delete on its row) asks first, then
// revokes it and reads the list again.
class SettingsTokenList : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { devices, agents };
  static constexpr int kMaxShown = AccessTokensController::kMaxShown;
  // The model's roles beside Qt::DisplayRole (the label).
  enum Role { SubtitleRole = Qt::UserRole + 1, CurrentRole, IdRole };

  SettingsTokenList(SettingsContext* ctx, Kind kind, QWidget* parent = nullptr);

  void revoke(const TokenRow& token);

  // "token" when the token has no label.
  static QString labelOf(const Token& token);
  // "write · used 5m ago", "read · never used".
  static QString subtitleOf(const Token& token);
  // "1,200 more not shown."
  static QString moreText(qsizetype hidden);

 private:
  void refresh();

  SettingsContext* _ctx;
  Kind _kind;
  quint64 _shownSerial = 0;  // of the controller's list now in the model
  QWidget* _loading = nullptr;
  QListView* _view = nullptr;
  TokenListModel* _model = nullptr;
  QLabel* _more = nullptr;
  QWidget* _empty = nullptr;
};
