#pragma once

#include <QObject>
#include <QPointer>

#include "app/state/editor_core.h"

class Messenger;
class QWidget;
class WorkspaceController;

// The keyboard between the editor page and the rest of the window: the page takes it
// only when no dialog is over the window and no click or key since sent it elsewhere, the
// runner hands the web view the window's focus, and a control of the app that takes the
// keyboard makes the page let go of it (a menu or sheet over the window only borrows it).
class EditorFocus : public QObject {
  Q_OBJECT
 public:
  EditorFocus(QWidget* pane, WorkspaceController* workspace);
  ~EditorFocus() override;

  // Fills the core's keyboard hooks not given already; the window's channel goes through `messenger`.
  void fillHooks(EditorCore::Hooks& hooks, Messenger* messenger);
  // The core's requests to take the keyboard from the app's controls.
  void follow(EditorCore* core);
  void setView(QWidget* view) { _view = view; }
  // The web view or a widget of it.
  bool isWebWidget(const QWidget* widget) const;

 protected:
  // Counts the keyboard's moves to the app's other controls.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _resyncPageFocus();
  void _onAppFocusChanged(QWidget* old, QWidget* now);
  // A menu or sheet over the window, or a page pushed over the pane, holds `widget`.
  bool _overThePane(QWidget* widget) const;

  QPointer<QWidget> _pane;
  QPointer<WorkspaceController> _workspace;
  QPointer<QWidget> _view;
  quint64 _keyboardMoves = 0;
};
