#pragma once

#include <QFrame>
#include <QString>
#include <functional>

class EditorCore;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

// The small floating bar of find and replace. The page does the matching and answers
// each request with the match count and the 1-based position of the current match.
class FindBar : public QFrame {
  Q_OBJECT
 public:
  using Answer = std::function<void(int count, int index)>;
  struct Callbacks {
    std::function<void(const QString& query, Answer)> onQuery;
    std::function<void(Answer)> onNext;
    std::function<void(Answer)> onPrev;
    std::function<void(const QString& replacement, Answer)> onReplace;
    std::function<void(const QString& replacement, Answer)> onReplaceAll;
    std::function<void()> onClose;
  };

  explicit FindBar(Callbacks callbacks, QWidget* parent = nullptr);
  // A bar whose queries, steps and replacements go to the search of the core's page.
  static FindBar* overPage(EditorCore* core, QWidget* parent);

  // The query field takes focus with its whole text selected.
  void focusQuery();
  // "index/count", "No results" for a query without match, else empty.
  static QString statusFor(int count, int index, const QString& query);

  // For tests.
  QLineEdit* queryField() const { return _query; }
  QLineEdit* replaceField() const { return _replace; }
  QString statusText() const;
  bool replaceOpen() const { return _replaceOpen; }
  QToolButton* iconButton(const QString& tooltip) const;
  QPushButton* textButton(const QString& text) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void _apply(int count, int index);
  void _setReplaceOpen(bool open);
  Answer _answer();

  Callbacks _callbacks;
  QLineEdit* _query = nullptr;
  QLineEdit* _replace = nullptr;
  QLabel* _status = nullptr;
  QToolButton* _replaceToggle = nullptr;
  QWidget* _replaceRow = nullptr;
  int _count = 0;
  int _index = 0;
  bool _replaceOpen = false;
};
