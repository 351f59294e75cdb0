#include "app/screens/editor/editor_focus.h"

#include <QApplication>
#include <QCborMap>
#include <QFocusEvent>
#include <QMenu>
#include <QMenuBar>
#include <chrono>

#include "app/state/workspace_controller.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/root_navigator.h"
#include "platform/method_channel.h"

EditorFocus::EditorFocus(QWidget* pane, WorkspaceController* workspace)
    : QObject(pane), _pane(pane), _workspace(workspace) {
  connect(qApp, &QApplication::focusChanged, this, &EditorFocus::_onAppFocusChanged);
  qApp->installEventFilter(this);
}

EditorFocus::~EditorFocus() {
  if (qApp) qApp->removeEventFilter(this);
}

bool EditorFocus::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::FocusIn || !watched->isWidgetType()) return false;
  // A window coming back, or a popup going, gives the keyboard back where it was: no move.
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
  if (!isWebWidget(static_cast<QWidget*>(watched))) ++_keyboardMoves;
  return false;
}

void EditorFocus::fillHooks(EditorCore::Hooks& hooks, Messenger* messenger) {
  QPointer<EditorFocus> self(this);
  if (!hooks.focusEditorNative && messenger) {
    // The runner gives the web view the window's keyboard focus; a failure changes nothing.
    QPointer<Messenger> channelMessenger(messenger);
    hooks.focusEditorNative = [channelMessenger, self] {
      // A dialog over the window keeps the keyboard until it closes.
      if (!self || !self->_pane || ModalLayer::topmost(self->_pane->window())) return;
      self->_resyncPageFocus();
      // The runner takes the call a turn later: it drops it if a click came meanwhile.
      const qint64 askedAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
      if (channelMessenger)
        MethodChannel(channelMessenger, QStringLiteral("corvel/window"))
            .invokeMethod(QStringLiteral("focusEditor"), QCborMap{{QStringLiteral("askedAt"), askedAt}});
    };
  }
  if (!hooks.mayTakeKeyboard) {
    hooks.mayTakeKeyboard = [self](bool movedSince) {
      if (!self || !self->_pane || ModalLayer::topmost(self->_pane->window())) return false;
      // A click since the editor asked, or the keyboard gone to another control since,
      // put it where the user wants it: what the page answers or says after is old news.
      QWidget* focused = QApplication::focusWidget();
      return !movedSince || !focused || self->isWebWidget(focused);
    };
  }
  if (!hooks.keyboardMoves) {
    hooks.keyboardMoves = [self] { return self ? self->_keyboardMoves : 0; };
  }
  if (!hooks.keyboardRefused) {
    hooks.keyboardRefused = [self] {
      if (!self || !self->_pane || !self->_workspace) return;
      // Under a dialog or a page over the pane the page keeps its caret for the keys typed
      // once it closes; elsewhere the page lets go, so that the editor-focused flag tells the truth.
      if (ModalLayer::topmost(self->_pane->window()) || self->_overThePane(QApplication::focusWidget()))
        self->_workspace->setEditorFocused(false);
      else self->_workspace->requestEditorBlur();
    };
  }
}

void EditorFocus::follow(EditorCore* core) {
  connect(core, &EditorCore::dropAppFocusRequested, this, [this] {
    if (!_pane || ModalLayer::topmost(_pane->window())) return;
    QWidget* focused = QApplication::focusWidget();
    if (focused && !isWebWidget(focused)) focused->clearFocus();
  });
}

bool EditorFocus::isWebWidget(const QWidget* widget) const {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (_view && w == _view) return true;
  return false;
}

void EditorFocus::_resyncPageFocus() {
  // The web view can hold the keyboard while its page never learnt that it came back (a
  // quick out and in through a closing menu): the page's last report says it has none.
  // Going out and in once more tells the page again.
  QWidget* proxy = _view ? _view->focusProxy() : nullptr;
  if (!proxy || !proxy->hasFocus() || !_workspace || _workspace->editorFocused()) return;
  proxy->clearFocus();
  proxy->setFocus(Qt::OtherFocusReason);
}

bool EditorFocus::_overThePane(QWidget* widget) const {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (qobject_cast<ModalLayer*>(w)) return true;
  // The window's menu bar (F10, Alt and a letter) gives the keyboard back when its menu
  // closes, as a popup does.
  if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QMenu*>(widget)) return true;
  // A page pushed over the pane's route (the settings, a picker): the navigator gives the
  // keyboard back to the web view when it goes.
  RootNavigator* navigator = _pane ? RootNavigator::of(_pane) : nullptr;
  QWidget* route = navigator ? navigator->routeOf(widget) : nullptr;
  return route && route != navigator->routeOf(_pane);
}

void EditorFocus::_onAppFocusChanged(QWidget*, QWidget* now) {
  if (!now || isWebWidget(now) || !_workspace || !_workspace->editorFocused()) return;
  // A menu, a sheet or a page over the pane borrows the keyboard: the page keeps its caret
  // where it was, so that the keys typed as soon as it closes land in the note.
  if (_overThePane(now)) return _workspace->setEditorFocused(false);
  _workspace->requestEditorBlur();
}
