#pragma once

#include <QList>
#include <QMenuBar>
#include <QPointer>

#include <functional>

class MethodChannel;
class QKeyEvent;

// The application's menu bar: File, Edit, View, Window, Help. Seven items are App's own
// commands, sent on "corvel/menu"; the rest are the desktop's standard commands. The bar
// hides until Alt is pressed alone; F10 opens its first menu, Alt and a menu's letter that
// menu, shown or not, and its shortcuts work either way. Menus and items carry mnemonics,
// as Linux menus do.
class MenuBar : public QMenuBar {
  Q_OBJECT
 public:
  MenuBar(QWidget* window, const MethodChannel* menuChannel);
  ~MenuBar() override;

  // Sends one command without reading the answer; nothing without a channel.
  void send(const QString& method) const;

  // The focused widget receives the editing key, so line edits and web views alike
  // undo, cut, copy and paste their own content; a widget with no use for the key
  // leaves it unused. While the bar holds the keyboard (after Alt), the key goes to the
  // widget the bar took it from.
  void sendEditKey(QKeySequence::StandardKey key);

  // What About shows besides the icon and the version.
  static constexpr const char* kSummary = "Local-first Markdown notes and tasks";
  static constexpr const char* kLicence = "proprietary";
  static constexpr const char* kSite = "https://corvel.cloud";

  // Help's two windows: every item's keys, and the program's name, summary, version,
  // licence and site. Both open over the window and close themselves.
  void showShortcuts();
  void showAbout();

  // What "Quit" runs; the application's quit unless replaced (a test sees it asked).
  void setQuit(std::function<void()> quit) { _quit = std::move(quit); }

 private:
  // The application's filter that sees Alt pressed alone, an object of its own.
  class AltWatch : public QObject {
   public:
    explicit AltWatch(MenuBar* bar) : QObject(bar), _bar(bar) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

   private:
    MenuBar* _bar;
  };
  // True when the key opened a menu and is spent.
  bool watchAlt(QObject* watched, QEvent* event);
  // The menu F10 or Alt with a letter opens; none for other keys.
  QAction* menuFor(const QKeyEvent* key) const;
  bool openMenu(QAction* top);

  QAction* command(QMenu* menu, const QString& text, const QKeySequence& key, const QString& method);
  QAction* standard(QMenu* menu, const QString& text, const QKeySequence& key,
                    std::function<void()> action);
  QAction* editItem(QMenu* menu, const QString& text, const QKeySequence& shortcut,
                    QKeySequence::StandardKey key);

  QWidget* _window;
  const MethodChannel* _channel;
  std::function<void()> _quit;
  QList<QAction*> _editItems;
  // The widget that held the keyboard before the bar took it.
  QPointer<QWidget> _keyboardFrom;
  bool _altAlone = false;
  // The bar was shown only for the menu that a key opened.
  bool _shownForMenu = false;
  AltWatch* _altWatch = nullptr;
};
