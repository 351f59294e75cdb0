#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class CorvelClient;
class EditorCore;
class LocalStore;
class PlainNoteView;
class QWidget;
class SyncEngine;
class WorkspaceController;

// The pages the pane opens over the window for the open note: the link picker, whose
// choice goes into the note as a link; the notes that link here; the server's versions,
// with the restore.
class EditorRoutes : public QObject {
  Q_OBJECT
 public:
  EditorRoutes(QWidget* pane, EditorCore* core, PlainNoteView* plain, std::shared_ptr<LocalStore> store,
               WorkspaceController* workspace, CorvelClient* client, SyncEngine* engine);

  void linkToNote();
  void openBacklinks();
  void openVersions();

 signals:
  void message(const QString& text);

 private:
  QPointer<QWidget> _pane;
  QPointer<EditorCore> _core;
  QPointer<PlainNoteView> _plain;
  std::shared_ptr<LocalStore> _store;
  QPointer<WorkspaceController> _workspace;
  QPointer<CorvelClient> _client;
  QPointer<SyncEngine> _engine;
};
