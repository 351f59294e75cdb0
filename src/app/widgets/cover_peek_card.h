#pragma once

#include <QFrame>
#include <QList>
#include <QPointF>
#include <functional>

#include "app/util/app_icons.h"
#include "app/widgets/cover_peek.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class WindowSizeWatcher;

// The card of a cover's peek: a note (its title, snippet, status and tags, "Open"), a tag
// (its notes and the filter by it) or a map cluster (its notes). The cover calls
// setFields() on every redraw and setLocked() with its CoverPeekLock. On a narrow window
// the card has a grab handle and closes on a fast downward swipe.
class CoverPeekCard : public QFrame {
  Q_OBJECT
 public:
  struct Fields {
    CoverPeek peek = CoverNotePeek{};
    std::function<void()> onClose;
    std::function<void()> onOpen;  // given for note peeks only
    std::function<void(const Note&)> onPeekNote;
    std::function<void()> onTag;  // given for tag peeks only
    bool tagSelected = false;
  };

  static constexpr int kListedRows = 12;
  static constexpr int kRowHeight = 36;
  static constexpr int kOverflowHeight = 30;
  static constexpr int kListMaxHeight = 260;
  static constexpr double kCloseSwipeSpeed = 420;  // logical pixels per second, downwards

  explicit CoverPeekCard(QWidget* parent = nullptr);

  void setFields(Fields fields);
  const Fields& fields() const { return _fields; }
  // While locked the card takes no pointer input and runs neither its open nor its tag action.
  void setLocked(bool locked);
  bool locked() const { return _locked; }

  bool narrow() const;
  // The highest the card may be in its window: a share of the window's height, capped.
  int maximumCardHeight() const;
  static int maximumCardHeight(const CoverPeek& peek, const QSize& window);
  // The card's height at a width: its content's, at most maximumCardHeight().
  int cardHeight(int width) const;
  // The note list's height for that many notes: the rows shown and the overflow row.
  static int listHeight(int notes);

  // For tests.
  QString titleText() const;
  QWidget* grabHandle() const { return _handle; }
  QList<QWidget*> noteRows() const;
  QWidget* overflowRow() const;
  QString overflowText() const;
  QStringList chipLabels() const;
  bool hasStatusPill() const;
  QPushButton* actionButton() const;  // "Open", or the tag filter's button

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _rebuild();
  QWidget* _header(AppIcon icon, QWidget* title);
  QWidget* _noteBody(const Note& note);
  QWidget* _tagBody(const CoverTagPeek& peek);
  QWidget* _clusterBody(const CoverClusterPeek& peek);
  QWidget* _noteList(const QList<Note>& notes, std::function<void()> onOverflow);
  QWidget* _noteRow(const Note& note, bool divided);
  void _watchSwipes(QWidget* widget);

  Fields _fields;
  bool _locked = false;
  WindowSizeWatcher* _window = nullptr;
  QVBoxLayout* _column = nullptr;
  QWidget* _handle = nullptr;
  QWidget* _content = nullptr;
  bool _wasNarrow = false;
  // The vertical swipe under way: its last two samples (position, time in ms).
  bool _swiping = false;
  QPointF _lastPos, _prevPos;
  quint64 _lastTime = 0, _prevTime = 0;
};
