#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "app/models/new_token.h"
#include "app/state/token_lists.h"

class CorvelClient;

// The conversation behind the token lists of the settings (paired devices and agents):
// the list read and split off the GUI thread (a server may list a hundred thousand), a
// token revoked or made. A list that could not be read shows as empty.
class AccessTokensController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxShown = 200;

  explicit AccessTokensController(CorvelClient* client, QObject* parent = nullptr);

  const TokenLists& lists() const { return _lists; }
  // Changes with each list read (or failed).
  quint64 serial() const { return _serial; }
  bool loading() const { return _loading; }

  // Does nothing while the client is unconfigured. Loads may overlap: the last answer
  // wins, and whichever ends clears the loading state. `done` runs after (also when the
  // load failed or had nothing to do) while the controller lives.
  void load(std::function<void()> done = {});
  // Revokes, then reads the list again.
  void revoke(const QString& id);
  // Makes a token, reads the list again, then hands the new token to `show` while `owner`
  // lives. A token made after `owner` went is given up at once: nobody can be shown it.
  void create(const QString& label, const QString& scope, QObject* owner, std::function<void(const NewToken&)> show);

  // The tokens split by kind, each kind capped; runs on any thread.
  static TokenLists split(const QList<Token>& tokens);

 signals:
  void changed();
  void notice(const QString& text);

 private:
  void setList(TokenLists lists);

  CorvelClient* _client;
  TokenLists _lists;
  quint64 _serial = 0;
  bool _loading = false;
};
