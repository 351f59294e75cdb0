#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "app/models/share_link_info.h"
#include "app/models/share_state.h"

class CorvelClient;

// The share links of one note on the server: read, made (an edit link turns the server's
// sharing on first when it is off) and revoked. Each answer comes while the controller
// lives; once the client has gone nothing is asked and nothing answers.
class ShareLinksController : public QObject {
  Q_OBJECT
 public:
  ShareLinksController(CorvelClient* client, QString noteId, QObject* parent = nullptr);

  bool hasClient() const;

  // The links and the sharing switch, or none when they could not be read.
  void load(std::function<void(std::optional<ShareState> state)> done);
  // A new link with `permission` ("view" or "edit"); `sharingOn` is the switch as last read.
  // None when the server made none (a refused switch makes none).
  void create(const QString& permission, bool sharingOn,
              std::function<void(std::optional<ShareLinkInfo> link)> done);
  // Whether the server revoked the link.
  void revoke(const QString& shareId, std::function<void(bool revoked)> done);

 private:
  QPointer<CorvelClient> _client;
  QString _noteId;
};
