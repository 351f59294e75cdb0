#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QListView>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/util/app_icons.h"

class NoteListModel;
class NoteRowDelegate;
class NoteThumbnails;
class QVariantAnimation;
class QMimeData;
struct Note;

enum class SwipeDirection { startToEnd, endToStart };

// What lies behind a row while it is swiped.
struct SwipeBackground {
  QColor tint;
  AppIcon icon = AppIcon::deleteOutlined;
  QColor iconColor;
};

// One accessibility action of a row: its label and what it does.
struct RowAction {
  QString label;
  std::function<void()> run;
};

// The virtualised list of note cards. Only the rows in view are painted; the rows are
// the NoteListModel's. Besides scrolling it turns pointer input into the row gestures:
// a tap, a horizontal swipe in either direction, a press held for 500 ms that drags the
// note, and a secondary click; scrolling up past the top with the wheel or touchpad
// asks for a refresh. Each row is one accessibility node with the row's actions.
class NoteListView : public QListView {
  Q_OBJECT
 public:
  static constexpr int kLayoutBatch = 500;  // rows laid out per turn of the event loop
  static constexpr int kLongPressMs = 500;
  static constexpr int kSwipeSlop = 10;          // pixels before a press becomes a swipe
  static constexpr double kSwipeCommitShare = 0.4;  // of the row's width
  static constexpr int kPullThreshold = 240;     // wheel units (two notches)
  static constexpr int kPullIdleMs = 350;

  NoteListView(NoteListModel* model, NoteThumbnails* thumbnails, QWidget* parent = nullptr);
  ~NoteListView() override;

  NoteListModel* noteModel() const { return _model; }

  // Gestures the list offers; a list without drag or swipe leaves them out.
  void setDragEnabledForNotes(bool on) { _dragNotes = on; }
  void setSwipeBackground(std::function<SwipeBackground(const Note&, SwipeDirection)> look) {
    _swipeLook = std::move(look);
  }
  void setRowActions(std::function<QList<RowAction>(int row)> actions) { _rowActions = std::move(actions); }
  // Starts a drag (tests record it instead of running the platform's drag).
  using DragStarter = std::function<void(QMimeData* data, const QPixmap& chip, const QPoint& hotSpot)>;
  void setDragStarter(DragStarter starter) { _dragStarter = std::move(starter); }

  // The swipe under way or being settled.
  std::optional<SwipeBackground> swipeBackgroundFor(const Note& note, SwipeDirection direction) const;
  double swipeOffsetFor(const QString& noteId) const;
  // After a committed swipe: slide the row back, or leave it out (it is leaving the list).
  void settleSwipe(bool slideBack);

  // The refresh that a pull asked for is under way: a line at the top says so.
  void setRefreshing(bool on);
  bool refreshing() const { return _refreshing; }
  double pullProgress() const { return _pull / double(kPullThreshold); }

  QList<RowAction> rowActions(int row) const { return _rowActions ? _rowActions(row) : QList<RowAction>(); }
  void activateRow(int row) { emit tapped(row); }

  // The text size step: 0.5 while the window's shorter side is under 600 pixels.
  double textStep() const;

  // Runs `change`, the same list read again: when it replaces the rows whole (a reset), the
  // note at the top of the view stays where it is once the new rows are laid out that far,
  // as long as it is still listed and the user does not scroll meanwhile. Rows that come
  // or go without a reset keep the scroll bar's place, as always.
  void keepTopNoteThrough(const std::function<void()>& change);

 signals:
  void tapped(int row);
  void swipeCommitted(int row, SwipeDirection direction);
  void contextMenuRequested(int row, const QPoint& windowPos);
  void refreshRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // No type-ahead: Qt's would read every row's note (its body with it) for one letter.
  void keyboardSearch(const QString&) override {}
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void updateGeometries() override;

 private:
  void startLongPressDrag();
  void animateSwipeTo(double target, std::function<void()> done = {});
  void resetPress();
  void repaintNote(const QString& id);

  NoteListModel* _model = nullptr;
  NoteRowDelegate* _delegate = nullptr;
  bool _dragNotes = false;
  std::function<SwipeBackground(const Note&, SwipeDirection)> _swipeLook;
  std::function<QList<RowAction>(int)> _rowActions;
  DragStarter _dragStarter;

  // The press under way.
  bool _pressed = false;
  QPoint _pressPos;
  QString _pressId;
  bool _moved = false;
  QTimer _longPress;

  // The swipe.
  QString _swipeId;
  double _swipeOffset = 0;
  bool _swiping = false;
  bool _swipeSettling = false;
  QPointer<QVariantAnimation> _swipeAnimation;

  // Pull to refresh.
  // Where the list was scrolled when rows came or went: the batched layout that follows
  // starts from an empty range, which pulls the scroll bar to the top; it goes back here once
  // the range reaches it again. -1: nothing to put back.
  int _keptPlace = -1;
  // The note kept through a reset: its id, its row's top in the viewport, its row after it.
  struct TopNote {
    QString id;
    int offset = 0;
    int row = -1;
  };
  std::optional<TopNote> _topNote;
  bool _keepTopNote = false;
  void placeTopNote();
  int _pull = 0;
  QTimer _pullIdle;
  bool _refreshing = false;
  double _lastStep = -1;
};
