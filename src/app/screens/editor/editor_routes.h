#pragma once

#include <QObject>
#include <QPointer>

class EditorBackend;
class EditorCore;
class PlainNoteView;
class RootNavigator;
class QWidget;
class WorkspaceController;

// The pages the pane opens over the window for the open note: the link picker, whose
// choice goes into the note as a link; the notes that link here; the server's versions,
// with the restore.
class EditorRoutes : public QObject {
  Q_OBJECT
 public:
  EditorRoutes(QWidget* pane, EditorCore* core, PlainNoteView* plain, EditorBackend* backend,
               WorkspaceController* workspace);

  void linkToNote();
  void openBacklinks();
  void openVersions();

 signals:
  void message(const QString& text);
  // A page of the note went: the note's caret is to have the keyboard again.
  void keyboardBack();

 private:
  // Pushes `page` over the window; the note has the keyboard again once it goes.
  void _push(RootNavigator* navigator, QWidget* page);

  QPointer<QWidget> _pane;
  QPointer<EditorCore> _core;
  QPointer<PlainNoteView> _plain;
  QPointer<EditorBackend> _backend;
  QPointer<WorkspaceController> _workspace;
};
