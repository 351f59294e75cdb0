#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

#include "app/models/agent_link.h"
#include "app/models/pending_agent.h"

class CorvelClient;

// The conversation behind connecting an agent: the agents waiting for approval, the
// one-time links not yet claimed, minting one (a link minted after the controller went is
// revoked: nobody can hand it on), approving and denying. Loads that fail leave what was
// there; the actions that fail say so through notice().
class AgentConnectionController : public QObject {
  Q_OBJECT
 public:
  explicit AgentConnectionController(CorvelClient* client, QObject* parent = nullptr);

  // The server's address the agents connect to; "" when none is saved.
  QString baseUrl() const;
  const QList<PendingAgent>& pending() const { return _pending; }
  const QList<AgentLink>& links() const { return _links; }
  // The link minted last, until it is revoked.
  const std::optional<AgentLink>& lastLink() const { return _lastLink; }
  bool minting() const { return _minting; }
  bool approving(const QString& id) const { return _approving.contains(id); }

  void loadPending();
  void loadCodes();
  // Ignored while a link is being minted.
  void mintLink();
  // The link leaves the list at once; the server is told after.
  void revokeLink(const QString& id);
  // Ignored while the same request is being approved.
  void approve(const QString& id);
  // The request leaves the list at once; the server is told after.
  void deny(const QString& id);

 signals:
  // Anything shown changed.
  void changed();
  // A link was minted: its address can be handed on.
  void linkMinted(const AgentLink& link);
  void notice(const QString& text);

 private:
  void mintEnded(const QString& message);

  CorvelClient* _client;
  QList<PendingAgent> _pending;
  QList<AgentLink> _links;
  std::optional<AgentLink> _lastLink;
  bool _minting = false;
  QSet<QString> _approving;
};
