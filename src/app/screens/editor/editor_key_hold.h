#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QWidget;

// Keys typed while a new note is on its way to the editor page belong to that note. From
// the moment it is asked for (Ctrl+N, the new-note button) until the page shows it with
// its caret in the title, the keys of the window are held here instead of reaching
// whatever had the keyboard (the old note, the button, nothing), and are then handed to
// the page in the order they were typed. Ctrl+N itself is taken here, wherever in the
// window it is pressed, so that the hold starts with it. The same goes for the note
// switch keys (Ctrl+Alt+Down, Ctrl+Alt+Up) pressed in the page: the keys typed after them
// wait for the next note. The editor pane owns it.
class EditorKeyHold : public QObject {
  Q_OBJECT
 public:
  // Keys are held for `window` (the editor's window), and handed to `target` (the web
  // view's input widget) when released; `composeNew` asks for the new note, `stepNote`
  // selects the next (1) or previous (-1) note and says whether the selection moved.
  EditorKeyHold(QWidget* window, std::function<QWidget*()> target, std::function<void()> composeNew,
                std::function<bool(int)> stepNote, QObject* parent = nullptr);
  ~EditorKeyHold() override;

  // Starts holding; a hold that nobody releases ends by itself after `kMaxHoldMs`.
  void begin();
  // Gives the target the keyboard and hands it the held keys.
  void release();
  bool holding() const { return _holding; }
  // The key presses the target was given so far.
  qint64 sentToPage() const { return _sent; }

  static constexpr int kMaxHoldMs = 10000;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool _inWindow(QObject* watched) const;

  QPointer<QWidget> _window;
  std::function<QWidget*()> _target;
  std::function<void()> _composeNew;
  std::function<bool(int)> _stepNote;
  bool _holding = false;
  qint64 _sent = 0;
  std::vector<std::unique_ptr<QKeyEvent>> _held;
  QTimer _limit;
};
