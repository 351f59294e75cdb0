#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/services/corvel_library.h"

class CorvelClient;
class SyncEngine;

// The libraries this device knows and the moves between them: a switch saves another
// library's connection; a removal forgets one (its copy deleted) and connects to the next,
// if any. What a move does after its start runs while the client lives; what it tells
// (busy, the new connection, a notice) is dropped once this controller is gone.
class LibraryListController : public QObject {
  Q_OBJECT
 public:
  // `engine`, the open library's, may be null.
  LibraryListController(CorvelClient* client, SyncEngine* engine, QObject* parent = nullptr);

  QList<CorvelLibrary> libraries() const;
  // The current library's id; without a stored one, the trimmed base URL stands for it (it
  // marks a library only when that was stored without its scheme).
  QString currentId() const;

  void switchTo(const CorvelLibrary& library);
  void remove(const CorvelLibrary& library);

  // Changes in a library's copy that its server has not acknowledged: read from its file,
  // 0 when there is none or it cannot be read.
  static int unsyncedEdits(const CorvelLibrary& library);

 signals:
  // The list or the current library may differ.
  void listChanged();
  // A move started or ended.
  void busyChanged(bool busy);
  // A move saved a new connection.
  void connectionChanged();
  void notice(const QString& text);
  // A move ended with its connection saved.
  void moved();

 private:
  CorvelClient* _client;
  QPointer<SyncEngine> _engine;
};
