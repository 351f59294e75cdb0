#pragma once

#include <QMenuBar>

#include <functional>

class MethodChannel;

// The application's menu bar. Seven items are App's own commands, sent on
// "corvel/menu"; the rest are the desktop's standard commands. The bar hides until Alt
// is pressed alone (the window draws its own title bar); its shortcuts work either way.
class MenuBar : public QMenuBar {
  Q_OBJECT
 public:
  MenuBar(QWidget* window, const MethodChannel* menuChannel);

  // Sends one command without reading the answer; nothing without a channel.
  void send(const QString& method) const;

  // The focused widget receives the editing key, so line edits and web views alike
  // undo, cut, copy and paste their own content.
  static void sendEditKey(QKeySequence::StandardKey key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* command(QMenu* menu, const QString& text, const QKeySequence& key, const QString& method);
  QAction* standard(QMenu* menu, const QString& text, const QKeySequence& key,
                    std::function<void()> action);

  QWidget* _window;
  const MethodChannel* _channel;
  bool _altAlone = false;
};
