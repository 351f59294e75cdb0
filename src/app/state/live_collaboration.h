#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class CorvelClient;
class EditorPageBridge;

// Decides whether the editor page joins a note's live session and hands it what it needs:
// the note must have an edit link on a server that allows sharing. Every failure on the
// way leaves the note in ordinary local editing, silently.
class LiveCollaboration : public QObject {
  Q_OBJECT
 public:
  LiveCollaboration(CorvelClient* client, EditorPageBridge* bridge, QObject* parent = nullptr);

  // Asks the server about `noteId` and, when it has a live session to offer, starts the
  // page's. `stillWanted` is asked after each wait: false when the editor moved on.
  void maybeJoin(const QString& noteId, std::function<bool()> stillWanted);

  // The owner's name for the others in the session: the site's trimmed "name", else "Me".
  void ownerDisplayName(std::function<void(const QString& name)> done);

 private:
  QPointer<CorvelClient> _client;
  EditorPageBridge* _bridge;
};
