#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/models/agent_profile.h"

class CorvelClient;

// The conversation behind the agents' profile: its load, and its save, which is refused
// until a load has succeeded (so an empty form never replaces what the server holds).
class AgentProfileController : public QObject {
  Q_OBJECT
 public:
  explicit AgentProfileController(CorvelClient* client, QObject* parent = nullptr);

  bool loading() const { return _loading; }
  bool saving() const { return _saving; }
  // The server's profile has been read at least once.
  bool loaded() const { return _loaded; }
  // What the last save did, or "".
  QString status() const { return _status; }
  // The last load's failure, or "".
  QString loadError() const { return _loadError; }

  void load();
  // Sends the profile, each part trimmed. False when it was refused here.
  bool save(const AgentProfile& profile);

 signals:
  // Anything above changed.
  void changed();
  // A load succeeded with this profile.
  void profileLoaded(const AgentProfile& profile);

 private:
  QPointer<CorvelClient> _client;
  bool _loading = false;
  bool _saving = false;
  bool _loaded = false;
  QString _status;
  QString _loadError;
};
