#include "runner/menu_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScopedValueRollback>

#include "platform/method_channel.h"
#include "platform/quit_guard.h"

MenuBar::MenuBar(QWidget* window, const MethodChannel* menuChannel)
    : QMenuBar(window), _window(window), _channel(menuChannel), _quit([] {
        if (QuitGuard::mayGo([] { QCoreApplication::quit(); })) QCoreApplication::quit();
      }) {
  setObjectName(QStringLiteral("menuBar"));
  const QString product = QStringLiteral("Corvel");

  QMenu* app = addMenu(QStringLiteral("&") + product);
  standard(app, QStringLiteral("&About ") + product, {}, [this, product]() {
    QMessageBox::about(_window, QStringLiteral("About ") + product,
                       product + QStringLiteral(" ") + QCoreApplication::applicationVersion());
  });
  app->addSeparator();
  command(app, QStringLiteral("&Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
          QStringLiteral("openSettings"));
  app->addSeparator();
  standard(app, QStringLiteral("&Quit ") + product, QKeySequence(Qt::CTRL | Qt::Key_Q), [this]() { _quit(); });

  QMenu* file = addMenu(QStringLiteral("&File"));
  command(file, QStringLiteral("&New Note"), QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("newNote"));
  command(file, QStringLiteral("New &To-Do"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
          QStringLiteral("newTask"));
  file->addSeparator();
  standard(file, QStringLiteral("&Close Window"), QKeySequence(Qt::CTRL | Qt::Key_W),
           [this]() { _window->close(); });

  QMenu* edit = addMenu(QStringLiteral("&Edit"));
  editItem(edit, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence::Undo);
  editItem(edit, QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo);
  edit->addSeparator();
  editItem(edit, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence::Cut);
  editItem(edit, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence::Copy);
  editItem(edit, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence::Paste);
  editItem(edit, QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence::SelectAll);

  QMenu* view = addMenu(QStringLiteral("&View"));
  command(view, QStringLiteral("&Search Notes"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
          QStringLiteral("focusSearch"));
  view->addSeparator();
  command(view, QStringLiteral("Toggle &Tags Sidebar"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T),
          QStringLiteral("toggleTags"));
  command(view, QStringLiteral("Toggle &Notes List"), QKeySequence(Qt::CTRL | Qt::Key_Backslash),
          QStringLiteral("toggleNotes"));
  command(view, QStringLiteral("&Focus on Note"), {}, QStringLiteral("focusNote"));
  view->addSeparator();
  standard(view, QStringLiteral("&Enter Full Screen"), QKeySequence(Qt::Key_F11), [this]() {
    _window->isFullScreen() ? _window->showNormal() : _window->showFullScreen();
  });

  QMenu* windowMenu = addMenu(QStringLiteral("&Window"));
  standard(windowMenu, QStringLiteral("Mi&nimize"), QKeySequence(Qt::CTRL | Qt::Key_M),
           [this]() { _window->showMinimized(); });
  standard(windowMenu, QStringLiteral("&Zoom"), {}, [this]() {
    _window->isMaximized() ? _window->showNormal() : _window->showMaximized();
  });
  windowMenu->addSeparator();
  standard(windowMenu, QStringLiteral("&Bring All to Front"), {}, [this]() {
    _window->raise();
    _window->activateWindow();
  });

  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (now == this && old != this) _keyboardFrom = old;
  });
  hide();
  // The toolkit's own Alt handling installs this bar as the application's filter while Alt
  // is down and removes it after: on the bar itself the watch would go with it, and Alt
  // alone would never show or hide the bar again.
  _altWatch = new AltWatch(this);
  qApp->installEventFilter(_altWatch);
}

MenuBar::~MenuBar() { qApp->removeEventFilter(_altWatch); }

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

QAction* MenuBar::editItem(QMenu* menu, const QString& text, const QKeySequence& shortcut,
                          QKeySequence::StandardKey key) {
  QAction* a = standard(menu, text, shortcut, [this, key]() { sendEditKey(key); });
  _editItems << a;
  return a;
}

void MenuBar::sendEditKey(QKeySequence::StandardKey key) {
  // A key sent by hand is first offered to the shortcuts again; a widget that does not
  // claim it (a button, a list) would bring it back here, without end, until the stack
  // overflowed. The key sent from here goes to the widget only.
  static bool sending = false;
  if (sending) return;
  QWidget* target = QApplication::focusWidget();
  if (target == this && _keyboardFrom) {
    // The bar gives the keyboard back, leaving its own navigation, and the key follows.
    target = _keyboardFrom;
    target->setFocus(Qt::MenuBarFocusReason);
  }
  const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
  if (!target || target == this || target->window() != _window || bindings.isEmpty()) return;
  const QScopedValueRollback<bool> guard(sending, true);
  const QKeyCombination combo = bindings.first()[0];
  QKeyEvent press(QEvent::KeyPress, combo.key(), combo.keyboardModifiers());
  QKeyEvent release(QEvent::KeyRelease, combo.key(), combo.keyboardModifiers());
  // A key sent to a widget first asks the shortcuts, these items' own among them: they
  // stand aside while it travels, so the key reaches the widget once and never comes
  // back here.
  for (QAction* a : std::as_const(_editItems)) a->setEnabled(false);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
  for (QAction* a : std::as_const(_editItems)) a->setEnabled(true);
}

bool MenuBar::AltWatch::eventFilter(QObject* watched, QEvent* event) {
  _bar->watchAlt(watched, event);
  return false;
}

void MenuBar::watchAlt(QObject* watched, QEvent* event) {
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
      // A bar going away gives back the keyboard it took.
      if (isVisible() && hasFocus() && _keyboardFrom) _keyboardFrom->setFocus(Qt::MenuBarFocusReason);
      setVisible(!isVisible());
    }
    if (ke->key() != Qt::Key_Alt) _altAlone = false;
  } else if (event->type() == QEvent::MouseButtonPress) {
    _altAlone = false;
  }
}
