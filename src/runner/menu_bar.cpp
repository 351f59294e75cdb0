#include "runner/menu_bar.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QScopedValueRollback>

#include "platform/method_channel.h"
#include "platform/quit_guard.h"

MenuBar::MenuBar(QWidget* window, const MethodChannel* menuChannel)
    : QMenuBar(window), _window(window), _channel(menuChannel), _quit([] {
        if (QuitGuard::mayGo([] { QCoreApplication::quit(); })) QCoreApplication::quit();
      }) {
  setObjectName(QStringLiteral("menuBar"));

  QMenu* file = addMenu(QStringLiteral("&File"));
  command(file, QStringLiteral("&New Note"), QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("newNote"));
  command(file, QStringLiteral("New &To-Do"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
          QStringLiteral("newTask"));
  file->addSeparator();
  standard(file, QStringLiteral("&Close Window"), QKeySequence(Qt::CTRL | Qt::Key_W),
           [this]() { _window->close(); });
  standard(file, QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this]() { _quit(); });

  QMenu* edit = addMenu(QStringLiteral("&Edit"));
  editItem(edit, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence::Undo);
  editItem(edit, QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo);
  edit->addSeparator();
  editItem(edit, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence::Cut);
  editItem(edit, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence::Copy);
  editItem(edit, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence::Paste);
  editItem(edit, QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence::SelectAll);
  edit->addSeparator();
  command(edit, QStringLiteral("&Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
          QStringLiteral("openSettings"));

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

  QMenu* help = addMenu(QStringLiteral("&Help"));
  standard(help, QStringLiteral("&Keyboard Shortcuts"), {}, [this]() { showShortcuts(); });
  standard(help, QStringLiteral("&About Corvel"), {}, [this]() { showAbout(); });

  // A menu opened from a hidden bar (F10, Alt and a letter) takes the bar away again once
  // it closes and no other menu of the bar has opened, giving the keyboard back.
  for (QAction* top : actions())
    connect(top->menu(), &QMenu::aboutToHide, this, [this]() {
      QMetaObject::invokeMethod(this, [this]() {
        if (!_shownForMenu || QApplication::activePopupWidget()) return;
        _shownForMenu = false;
        if (hasFocus() && _keyboardFrom) _keyboardFrom->setFocus(Qt::MenuBarFocusReason);
        hide();
      }, Qt::QueuedConnection);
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

bool MenuBar::AltWatch::eventFilter(QObject* watched, QEvent* event) { return _bar->watchAlt(watched, event); }

QAction* MenuBar::menuFor(const QKeyEvent* key) const {
  if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) return actions().value(0);
  if (key->modifiers() != Qt::AltModifier || key->text().isEmpty()) return nullptr;
  // The key's letter, as the keyboard layout gives it, against each menu's mnemonic.
  const QChar letter = key->text().at(0).toLower();
  for (QAction* top : actions()) {
    const QString text = top->text();
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    if (at >= 0 && at + 1 < text.size() && text.at(at + 1).toLower() == letter) return top;
  }
  return nullptr;
}

bool MenuBar::openMenu(QAction* top) {
  if (!top || !top->menu()) return false;
  if (!isVisible()) {
    _shownForMenu = true;
    show();
  }
  setActiveAction(top);
  return true;
}

bool MenuBar::watchAlt(QObject* watched, QEvent* event) {
  // Alt pressed and released alone shows or hides the bar.
  if (event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    _altAlone = ke->key() == Qt::Key_Alt && !ke->isAutoRepeat();
    // F10, and Alt with a menu's letter, open the menu whether or not the bar shows; the
    // shown bar's own mnemonics go on working as they do. Only the key meant for this
    // window, once.
    auto* w = qobject_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    const bool target = w && w->window() == _window && (w == focus || (!focus && w == _window));
    if (target && !ke->isAutoRepeat() && !QApplication::activePopupWidget() &&
        (ke->key() == Qt::Key_F10 || !isVisible()))
      if (QAction* top = menuFor(ke); top && openMenu(top)) return true;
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
  return false;
}

void MenuBar::showShortcuts() {
  // Every item with a key, menu by menu, as the bar holds them now.
  auto* dialog = new QDialog(_window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
  auto* layout = new QVBoxLayout(dialog);
  auto* table = new QTreeWidget(dialog);
  table->setObjectName(QStringLiteral("shortcutsTable"));
  table->setColumnCount(2);
  table->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Keys")});
  table->setRootIsDecorated(false);
  table->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
  for (QAction* top : actions()) {
    if (!top->menu()) continue;
    QTreeWidgetItem* group = nullptr;
    for (QAction* a : top->menu()->actions()) {
      if (a->shortcut().isEmpty()) continue;
      if (!group) {
        group = new QTreeWidgetItem(table, {QString(top->text()).remove(QLatin1Char('&'))});
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
      }
      new QTreeWidgetItem(table, {QStringLiteral("    ") + QString(a->text()).remove(QLatin1Char('&')),
                                  a->shortcut().toString(QKeySequence::NativeText)});
    }
  }
  // F10 and Alt open the bar; they belong to no item.
  auto* bar = new QTreeWidgetItem(table, {QStringLiteral("Menu bar")});
  QFont bold = bar->font(0);
  bold.setBold(true);
  bar->setFont(0, bold);
  new QTreeWidgetItem(table, {QStringLiteral("    Open the menu bar"), QStringLiteral("F10")});
  new QTreeWidgetItem(table, {QStringLiteral("    Show or hide the menu bar"), QStringLiteral("Alt")});
  table->resizeColumnToContents(0);
  layout->addWidget(table);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog->resize(460, 520);
  dialog->open();
}

void MenuBar::showAbout() {
  auto* box = new QMessageBox(_window);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("aboutDialog"));
  box->setWindowTitle(QStringLiteral("About Corvel"));
  box->setIconPixmap(_window->windowIcon().pixmap(96, 96));
  box->setTextFormat(Qt::RichText);
  box->setText(QStringLiteral("<h2>Corvel</h2><p>%1</p><p>Version %2</p>")
                   .arg(QString::fromLatin1(kSummary).toHtmlEscaped(), QCoreApplication::applicationVersion()));
  box->setInformativeText(QStringLiteral("<p>Licence: %1</p><p><a href=\"%2\">%2</a></p>")
                              .arg(QString::fromLatin1(kLicence), QString::fromLatin1(kSite)));
  box->setTextInteractionFlags(Qt::TextBrowserInteraction);
  box->setStandardButtons(QMessageBox::Close);
  box->open();
}
