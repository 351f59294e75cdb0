#include "runner/menu_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScopedValueRollback>

#include "platform/method_channel.h"

MenuBar::MenuBar(QWidget* window, const MethodChannel* menuChannel)
    : QMenuBar(window), _window(window), _channel(menuChannel) {
  setObjectName(QStringLiteral("menuBar"));
  const QString product = QStringLiteral("Corvel");

  QMenu* app = addMenu(product);
  standard(app, QStringLiteral("About ") + product, {}, [this, product]() {
    QMessageBox::about(_window, QStringLiteral("About ") + product,
                       product + QStringLiteral(" ") + QCoreApplication::applicationVersion());
  });
  app->addSeparator();
  command(app, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
          QStringLiteral("openSettings"));
  app->addSeparator();
  // The desktop offers no services to list here.
  QMenu* services = app->addMenu(QStringLiteral("Services"));
  services->setEnabled(false);
  app->addSeparator();
  standard(app, QStringLiteral("Hide ") + product, QKeySequence(Qt::CTRL | Qt::Key_H),
           [this]() { _window->showMinimized(); });
  standard(app, QStringLiteral("Quit ") + product, QKeySequence(Qt::CTRL | Qt::Key_Q),
           []() { QCoreApplication::quit(); });

  QMenu* file = addMenu(QStringLiteral("File"));
  command(file, QStringLiteral("New Note"), QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("newNote"));
  command(file, QStringLiteral("New To-Do"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
          QStringLiteral("newTask"));
  file->addSeparator();
  standard(file, QStringLiteral("Close Window"), QKeySequence(Qt::CTRL | Qt::Key_W),
           [this]() { _window->close(); });

  QMenu* edit = addMenu(QStringLiteral("Edit"));
  standard(edit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
           []() { sendEditKey(QKeySequence::Undo); });
  standard(edit, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
           []() { sendEditKey(QKeySequence::Redo); });
  edit->addSeparator();
  standard(edit, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), []() { sendEditKey(QKeySequence::Cut); });
  standard(edit, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), []() { sendEditKey(QKeySequence::Copy); });
  standard(edit, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
           []() { sendEditKey(QKeySequence::Paste); });
  standard(edit, QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
           []() { sendEditKey(QKeySequence::SelectAll); });

  QMenu* view = addMenu(QStringLiteral("View"));
  command(view, QStringLiteral("Search Notes"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
          QStringLiteral("focusSearch"));
  view->addSeparator();
  command(view, QStringLiteral("Toggle Tags Sidebar"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T),
          QStringLiteral("toggleTags"));
  command(view, QStringLiteral("Toggle Notes List"), QKeySequence(Qt::CTRL | Qt::Key_Backslash),
          QStringLiteral("toggleNotes"));
  command(view, QStringLiteral("Focus on Note"), {}, QStringLiteral("focusNote"));
  view->addSeparator();
  standard(view, QStringLiteral("Enter Full Screen"), QKeySequence(Qt::Key_F11), [this]() {
    _window->isFullScreen() ? _window->showNormal() : _window->showFullScreen();
  });

  QMenu* windowMenu = addMenu(QStringLiteral("Window"));
  standard(windowMenu, QStringLiteral("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M),
           [this]() { _window->showMinimized(); });
  standard(windowMenu, QStringLiteral("Zoom"), {}, [this]() {
    _window->isMaximized() ? _window->showNormal() : _window->showMaximized();
  });
  windowMenu->addSeparator();
  standard(windowMenu, QStringLiteral("Bring All to Front"), {}, [this]() {
    _window->raise();
    _window->activateWindow();
  });

  hide();
  qApp->installEventFilter(this);
}

void MenuBar::send(const QString& method) const {
  if (_channel) _channel->invokeMethod(method);
}

QAction* MenuBar::command(QMenu* menu, const QString& text, const QKeySequence& key, const QString& method) {
  return standard(menu, text, key, [this, method]() { send(method); });
}

QAction* MenuBar::standard(QMenu* menu, const QString& text, const QKeySequence& key,
                           std::function<void()> action) {
  QAction* a = menu->addAction(text);
  a->setShortcut(key);
  a->setShortcutContext(Qt::WindowShortcut);
  connect(a, &QAction::triggered, this, [action]() { action(); });
  // Window-level too: a hidden menu bar's shortcuts would not fire.
  if (!key.isEmpty()) _window->addAction(a);
  return a;
}

void MenuBar::sendEditKey(QKeySequence::StandardKey key) {
  // A key sent by hand is first offered to the shortcuts again; a widget that does not
  // claim it (a button, a list) would bring it back here, without end, until the stack
  // overflowed. The key sent from here goes to the widget only.
  static bool sending = false;
  if (sending) return;
  QWidget* target = QApplication::focusWidget();
  const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
  if (!target || bindings.isEmpty()) return;
  const QScopedValueRollback<bool> guard(sending, true);
  const QKeyCombination combo = bindings.first()[0];
  QKeyEvent press(QEvent::KeyPress, combo.key(), combo.keyboardModifiers());
  QKeyEvent release(QEvent::KeyRelease, combo.key(), combo.keyboardModifiers());
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

bool MenuBar::eventFilter(QObject* watched, QEvent* event) {
  // Alt pressed and released alone shows or hides the bar.
  if (event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    _altAlone = ke->key() == Qt::Key_Alt && !ke->isAutoRepeat();
  } else if (event->type() == QEvent::KeyRelease) {
    auto* ke = static_cast<QKeyEvent*>(event);
    auto* w = qobject_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    const bool target = w && w->window() == _window && (w == focus || (!focus && w == _window));
    if (_altAlone && ke->key() == Qt::Key_Alt && target) {
      setVisible(!isVisible());
    }
    if (ke->key() != Qt::Key_Alt) _altAlone = false;
  } else if (event->type() == QEvent::MouseButtonPress) {
    _altAlone = false;
  }
  return QMenuBar::eventFilter(watched, event);
}
