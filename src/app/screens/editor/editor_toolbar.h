#pragma once

#include <QFrame>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

class QScrollArea;
class QToolButton;

// The floating bar of formatting buttons under the document. Each button sends one named
// command to the page; the page applies it and reports the marks at the cursor, which
// light the buttons that carry them.
class EditorToolbar : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kHeight = 44;
  static constexpr int kMaxWidth = 560;

  struct Item {
    QString label;      // also the tooltip; empty for a separator
    QString glyph;
    QString command;    // sent on press; empty for Table and Attach
    QString activeKey;  // the mark that lights it; empty for none
  };
  // The row's items in order.
  static const QList<Item>& items();
  // The Table menu's rows: command and label.
  static const QList<std::pair<QString, QString>>& tableCommands();

  // `dismissed` runs when the Table menu closes without a choice.
  EditorToolbar(std::function<void(const QString& command)> command, std::function<void()> attach,
                std::function<void()> dismissed, QWidget* parent = nullptr);

  void setActiveMarks(const QSet<QString>& marks);
  // The keyboard button at the right end, only with a toggle (layouts with an on-screen
  // keyboard); `visible` tells which way it toggles.
  void setKeyboardToggle(std::function<void()> toggle, bool keyboardVisible);

  // For tests.
  QToolButton* button(const QString& label) const;
  bool isLit(const QString& label) const;
  QToolButton* keyboardButton() const { return _keyboard; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _showTableMenu();
  void _paintButtons();

  std::function<void(const QString&)> _command;
  std::function<void()> _attach;
  std::function<void()> _dismissed;
  std::function<void()> _toggleKeyboard;
  QSet<QString> _active;
  QScrollArea* _scroll = nullptr;
  QList<std::pair<QToolButton*, QString>> _buttons;  // with their active key
  QFrame* _keyboardLine = nullptr;
  QToolButton* _keyboard = nullptr;
};
