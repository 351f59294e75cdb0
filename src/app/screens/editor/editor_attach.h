#pragma once

#include <QObject>
#include <QPointer>

class ActionScreen;
class EditorBackend;
class EditorCore;
class EditorMedia;
class QMimeData;
class QWidget;
class WorkspaceController;

// What the user brings into the pane: the Attach menu's files and drawings for the open
// note, and files dropped on the pane, attached to the open note or, without one, each
// imported as a note of its own.
class EditorAttach : public QObject {
  Q_OBJECT
 public:
  // `pane` hosts the menu and is asked whether it is shown; `messages` reports the imports.
  EditorAttach(QWidget* pane, EditorCore* core, EditorMedia* media, EditorBackend* backend,
               WorkspaceController* workspace, ActionScreen* messages);

  // The Attach menu ("Choose Image", "Camera" when there is one, "Choose File", and the
  // drawings for a saved note), under `anchor` when given.
  void openMenu(QWidget* anchor = nullptr);
  // Files dropped on the pane; `selected` tells whether a note is open.
  void takeDrop(const QMimeData& drop, bool selected);

 signals:
  void message(const QString& text);

 private:
  QPointer<QWidget> _pane;
  QPointer<EditorCore> _core;
  QPointer<EditorMedia> _media;
  QPointer<EditorBackend> _backend;
  QPointer<WorkspaceController> _workspace;
  ActionScreen* _messages;
};
