/*
 * Shows the model's rows and turns raw mouse, wheel and key events into signals that name a row. A
 * left press is remembered by note id and ends as a tap, a swipe or a drag; the swipe offset kept
 * here is read back by the delegate when it paints. A swipe past the limit emits swipeCommitted()
 * and then blocks further presses until settleSwipe() is called. Separately, the scroll position
 * is carried through model changes, either as a pixel value or as the note at the top, and put
 * back as the batched layout grows.
 */
#include "app/widgets/note_list_view.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFocusEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <utility>

#include "app/state/note_list_model.h"
#include "app/widgets/banded_scroll_bar.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/note_list_accessible.h"
#include "app/widgets/note_row_delegate.h"
#include "app/widgets/note_thumbnails.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/widgets_layout.h"

NoteListView::NoteListView(NoteListModel* model, NoteThumbnails* thumbnails, QWidget* parent)
    : QListView(parent), _model(model) {
  // A change of the list's length repaints the whole bar in the same frame as the rows.
  setVerticalScrollBar(new BandedScrollBar(Qt::Vertical, this));
  // The item view's own links to its bar go with the bar it made.
  connect(verticalScrollBar(), SIGNAL(actionTriggered(int)), this, SLOT(verticalScrollbarAction(int)));
  connect(verticalScrollBar(), SIGNAL(valueChanged(int)), this, SLOT(verticalScrollbarValueChanged(int)));
  NoteListAccessible::installFactory();
  setObjectName(QStringLiteral("noteListView"));
  setAccessibleName(QStringLiteral("Notes"));
  setModel(model);
  _delegate = new NoteRowDelegate(this, thumbnails);
  setItemDelegate(_delegate);
  // The highlighted row comes from the model's SelectedRole, not from Qt's selection; the current
  // index still moves, for the keyboard.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Task rows are taller than the others, so one row's size cannot stand for all.
  setUniformItemSizes(false);
  // A list of 100,000 rows is laid out a batch at a time between events, so that neither a
  // long list arriving nor a large search result holds the window.
  setLayoutMode(QListView::Batched);
  setBatchSize(kLayoutBatch);
  setMouseTracking(true);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setAcceptDrops(false);
  viewport()->setAttribute(Qt::WA_Hover);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
  verticalScrollBar()->setSingleStep(24);

  _longPress.setSingleShot(true);
  _longPress.setInterval(kLongPressMs);
  connect(&_longPress, &QTimer::timeout, this, &NoteListView::startLongPressDrag);
  _pullIdle.setSingleShot(true);
  _pullIdle.setInterval(kPullIdleMs);
  // A pull that gets no further wheel event for kPullIdleMs is forgotten, so separate small
  // scrolls do not add up to a refresh.
  connect(&_pullIdle, &QTimer::timeout, this, [this] {
    _pull = 0;
    viewport()->update();
  });
  // A theme change can alter the fonts and with them the row heights, so a repaint alone is not
  // enough.
  followTheme(this, [this] {
    scheduleDelayedItemsLayout();
    viewport()->update();
  });
  if (thumbnails)
    connect(thumbnails, &NoteThumbnails::imageReady, this, [this](const QString&) { viewport()->update(); });
  // Only the first of several changes records the place: by the second the bar may already have
  // been pulled to the top. A list at the top records nothing and stays there.
  auto keepPlace = [this] {
    if (_keptPlace < 0 && verticalScrollBar()->value() > 0) _keptPlace = verticalScrollBar()->value();
  };
  connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, keepPlace);
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, keepPlace);
  connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, keepPlace);
  // The flag is used up by the first reset, so one keepTopNoteThrough() call keeps one note. The
  // offset is usually zero or negative, as the top row may be partly scrolled out. The pixel place
  // is dropped so that the two ways of restoring do not compete.
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    if (!std::exchange(_keepTopNote, false) || verticalScrollBar()->value() == 0) return;
    const QModelIndex top = indexAt(QPoint(1, 0));
    if (!top.isValid()) return;
    _topNote = TopNote{top.data(NoteListModel::NoteIdRole).toString(), visualRect(top).top()};
    _keptPlace = -1;
  });
  // The row is looked up again among the new rows; a note that is no longer listed ends the
  // attempt.
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    if (!_topNote) return;
    _topNote->row = _model->rowOf(_topNote->id);
    if (_topNote->row < 0) _topNote.reset();
  });
  // Waits until the range is long enough. With 3000 kept, a first batch that reaches 1800 changes
  // nothing, and the next one at 3600 scrolls to 3000. The value is cleared before the scroll, so
  // it is put back once.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
    if (_keptPlace < 0 || max < _keptPlace) return;
    const int place = std::exchange(_keptPlace, -1);
    verticalScrollBar()->setValue(place);
  });
  // A scroll of the user's meanwhile is the place to keep.
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
    // setValue() does not emit actionTriggered, so the restoring scrolls above do not cancel
    // themselves here.
    _keptPlace = -1;
    _topNote.reset();
  });
  // Rows that leave or arrive move the accessibility nodes with them.
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    if (QAccessible::isActive()) {
      QAccessibleEvent event(this, QAccessible::ObjectReorder);
      QAccessible::updateAccessibility(&event);
    }
  });
}

NoteListView::~NoteListView() = default;

// The flag is up only while `change` runs, so the reset has to happen inside the call; one that
// comes later is treated like any other. It is lowered afterwards in case no reset came. `change`
// must not be empty.
void NoteListView::keepTopNoteThrough(const std::function<void()>& change) {
  _keepTopNote = true;
  change();
  _keepTopNote = false;
}

void NoteListView::updateGeometries() {
  QListView::updateGeometries();
  // Each batch of the layout ends here, whether or not the scroll bar's range changed.
  if (_topNote) placeTopNote();
}

// Scrolls so that the kept note's top is back at its old offset. If the bar is at 0, the row now
// lies at 900 and the offset was -20, the new value is 920.
void NoteListView::placeTopNote() {
  // The batched layout gives a row its place only once it has reached it.
  const QRect rect = visualRect(_model->index(_topNote->row));
  if (!rect.isValid()) return;
  const int value = verticalScrollBar()->value() + rect.top() - _topNote->offset;
  // Not enough rows are laid out below yet: setValue() would clamp and put the note in the wrong
  // place, so the next batch tries again.
  if (value > verticalScrollBar()->maximum()) return;
  // Cleared first, so that whatever the scroll sets off finds nothing left to place.
  _topNote.reset();
  verticalScrollBar()->setValue(value);
}

double NoteListView::textStep() const {
  const QSize window = this->window() ? this->window()->size() : size();
  return qMin(window.width(), window.height()) >= 600 ? 0.0 : 0.5;
}

// An invalid tint means the swipe is not offered for this note and direction. mouseMoveEvent()
// then holds the row still, and the delegate paints no background.
std::optional<SwipeBackground> NoteListView::swipeBackgroundFor(const Note& note, SwipeDirection direction) const {
  if (!_swipeLook) return std::nullopt;
  const SwipeBackground look = _swipeLook(note, direction);
  if (!look.tint.isValid()) return std::nullopt;
  return look;
}

double NoteListView::swipeOffsetFor(const QString& noteId) const {
  return !_swipeId.isEmpty() && noteId == _swipeId ? _swipeOffset : 0.0;
}

// Goes by id because rows can shift between two events of one swipe; a note that has left the list
// needs no repaint.
void NoteListView::repaintNote(const QString& id) {
  const int row = _model->rowOf(id);
  if (row >= 0) viewport()->update(visualRect(_model->index(row)));
}

// Starts from the present offset, so a row caught halfway does not jump. An animation stopped
// before its end does not emit finished(), so its `done` is not run. The QPointer clears itself
// when the stopped animation is deleted.
void NoteListView::animateSwipeTo(double target, std::function<void()> done) {
  if (_swipeAnimation) _swipeAnimation->stop();
  auto* animation = new QVariantAnimation(this);
  _swipeAnimation = animation;
  animation->setDuration(WidgetsLayout::kRowSwipeMs);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setStartValue(_swipeOffset);
  animation->setEndValue(target);
  const QString id = _swipeId;
  connect(animation, &QVariantAnimation::valueChanged, this, [this, id](const QVariant& v) {
    // Once another row is swiped or the swipe is cleared, the remaining frames of this animation
    // must not move it.
    if (_swipeId != id) return;
    _swipeOffset = v.toDouble();
    repaintNote(id);
  });
  connect(animation, &QVariantAnimation::finished, this, [this, done = std::move(done)] {
    if (done) done();
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NoteListView::settleSwipe(bool slideBack) {
  _swipeSettling = false;
  if (_swipeId.isEmpty()) return;
  // The offset is dropped at once. An animation still running finds the id changed and does
  // nothing more.
  if (!slideBack) {
    const QString id = _swipeId;
    _swipeId.clear();
    _swipeOffset = 0;
    repaintNote(id);
    return;
  }
  const QString id = _swipeId;
  animateSwipeTo(0, [this, id] {
    // The same row may have been taken up again during the slide; its new swipe keeps its state.
    if (_swipeId != id || _swipeSettling || _swiping) return;
    _swipeId.clear();
    _swipeOffset = 0;
    repaintNote(id);
  });
}

void NoteListView::setRefreshing(bool on) {
  if (_refreshing == on) return;
  _refreshing = on;
  viewport()->update();
}

// Leaves the swipe's id and offset alone: they outlive the press while the row slides back or
// waits for its action.
void NoteListView::resetPress() {
  _pressed = false;
  _moved = false;
  _swiping = false;
  _pressId.clear();
  _longPress.stop();
}

void NoteListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QListView::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const QModelIndex index = indexAt(event->position().toPoint());
  resetPress();
  // While a committed swipe is unsettled no new row gesture starts, since there is only one swipe
  // id and offset.
  if (!index.isValid() || _swipeSettling) return;
  setCurrentIndex(index);
  _pressed = true;
  _pressPos = event->position().toPoint();
  // The id, not the row, identifies the press, so rows that arrive or leave before the release do
  // not redirect it.
  _pressId = _model->noteAt(index.row()).id;
  if (_dragNotes) _longPress.start();
  event->accept();
}

void NoteListView::mouseMoveEvent(QMouseEvent* event) {
  if (!_pressed) {
    QListView::mouseMoveEvent(event);
    return;
  }
  const QPoint delta = event->position().toPoint() - _pressPos;
  // The gesture is decided once per press. A delta of (14, 5) passes the slop of 10 mostly
  // sideways and becomes a swipe; (4, 12) has a Manhattan length of 16 and only marks the press as
  // moved, which rules out both tap and drag.
  if (!_swiping && !_moved) {
    if (std::abs(delta.x()) > kSwipeSlop && std::abs(delta.x()) > std::abs(delta.y()) && _swipeLook) {
      _swiping = true;
      _longPress.stop();
      // A row still sliding back would otherwise fight the pointer over the same offset.
      if (_swipeAnimation) _swipeAnimation->stop();
      _swipeId = _pressId;
    } else if (delta.manhattanLength() > kSwipeSlop) {
      _moved = true;
      _longPress.stop();
    }
  }
  if (_swiping) {
    const int row = _model->rowOf(_swipeId);
    if (row < 0) return;
    double offset = qBound(-double(viewport()->width()), double(delta.x()), double(viewport()->width()));
    const SwipeDirection dir = offset > 0 ? SwipeDirection::startToEnd : SwipeDirection::endToStart;
    // A direction without a background keeps the row at 0, so its release can never commit.
    if (!swipeBackgroundFor(_model->noteAt(row), dir)) offset = 0;
    _swipeOffset = offset;
    repaintNote(_swipeId);
  }
  event->accept();
}

void NoteListView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_pressed) {
    QListView::mouseReleaseEvent(event);
    return;
  }
  _longPress.stop();
  if (_swiping) {
    const int row = _model->rowOf(_swipeId);
    // In a viewport 400 pixels wide the row has to be out by 160 to commit.
    const double needed = viewport()->width() * kSwipeCommitShare;
    if (row >= 0 && std::abs(_swipeOffset) >= needed) {
      const SwipeDirection dir = _swipeOffset > 0 ? SwipeDirection::startToEnd : SwipeDirection::endToStart;
      // The row stays out while the action decides; settleSwipe() ends it.
      _swipeSettling = true;
      resetPress();
      // Started before the signal, so that a handler calling settleSwipe() at once replaces this
      // slide instead of being overridden by it.
      animateSwipeTo(_swipeOffset > 0 ? viewport()->width() * 0.5 : -viewport()->width() * 0.5);
      emit swipeCommitted(row, dir);
    } else {
      resetPress();
      settleSwipe(true);
    }
    event->accept();
    return;
  }
  const QModelIndex index = indexAt(event->position().toPoint());
  // A tap needs the same note under the pointer at press and release. It is worked out before
  // resetPress() clears the id.
  const bool tap = !_moved && index.isValid() && _model->noteAt(index.row()).id == _pressId;
  resetPress();
  if (tap) emit tapped(index.row());
  event->accept();
}

void NoteListView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A second click is a second tap, never an edit.
  mousePressEvent(event);
}

void NoteListView::contextMenuEvent(QContextMenuEvent* event) {
  QModelIndex index = indexAt(event->pos());
  // The menu key may report a position with no row under it; the current row is used then, and the
  // menu opens at a row's centre.
  if (!index.isValid() && event->reason() == QContextMenuEvent::Keyboard) index = currentIndex();
  if (!index.isValid()) return;
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? visualRect(index).center() : event->pos();
  emit contextMenuRequested(index.row(), viewport()->mapTo(window(), at));
  event->accept();
}

void NoteListView::wheelEvent(QWheelEvent* event) {
  // Devices that report only pixels count double. At 120 units a notch, two notches from the top
  // reach 240 and ask for a refresh.
  const int dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y() * 2;
  const bool atTop = verticalScrollBar()->value() <= verticalScrollBar()->minimum();
  if (atTop && dy > 0) {
    // Past the top: the pull builds up until it asks for a refresh.
    if (!_refreshing) {
      _pull += dy;
      _pullIdle.start();
      if (_pull >= kPullThreshold) {
        _pull = 0;
        _pullIdle.stop();
        emit refreshRequested();
      }
      viewport()->update();
    }
    event->accept();
    return;
  }
  // Any scroll away from the top, or below it, starts the next pull from zero.
  _pull = 0;
  QListView::wheelEvent(event);
}

void NoteListView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
    emit tapped(currentIndex().row());
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void NoteListView::focusInEvent(QFocusEvent* event) {
  // Reached by the keyboard, the list starts at the open note.
  if ((event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) &&
      _model->selectedId()) {
    const int row = _model->rowOf(*_model->selectedId());
    // NoUpdate moves the current index without touching the selection. Focus by mouse skips this,
    // as the press sets the current row itself.
    if (row >= 0) selectionModel()->setCurrentIndex(_model->index(row), QItemSelectionModel::NoUpdate);
  }
  QListView::focusInEvent(event);
}

void NoteListView::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  // The badge is painted after the rows and so lies over them, for a pull under way or a refresh.
  if (_pull <= 0 && !_refreshing) return;
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF badge(viewport()->width() / 2.0 - 16, 8, 32, 32);
  p.setPen(Qt::NoPen);
  p.setBrush(theme.surfaceContainerHighest.isValid() ? theme.surfaceContainerHighest : theme.surface);
  p.drawEllipse(badge);
  p.setPen(QPen(theme.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
  const double share = _refreshing ? 0.75 : qMin(1.0, pullProgress());
  // Angles are in sixteenths of a degree: the arc starts at twelve o'clock and a negative span
  // runs clockwise. A pull of 120 out of 240 draws half a circle, -2880.
  p.drawArc(badge.adjusted(8, 8, -8, -8), 90 * 16, -int(360 * 16 * share));
}

void NoteListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  const double step = textStep();
  // Row heights depend on the step, so crossing the limit needs a new layout. The initial -1
  // equals no step and makes the first resize count.
  if (step != _lastStep) {
    _lastStep = step;
    scheduleDelayedItemsLayout();
  }
}

bool NoteListView::viewportEvent(QEvent* event) {
  // Repaints so that the row under the pointer loses its hover colour.
  if (event->type() == QEvent::Leave && !_pressed) viewport()->update();
  return QListView::viewportEvent(event);
}

// Runs when the timer fires. The press may have turned into something else or its note may have
// gone, so both are checked again.
void NoteListView::startLongPressDrag() {
  if (!_pressed || _moved || _swiping || _pressId.isEmpty()) return;
  const int row = _model->rowOf(_pressId);
  if (row < 0) return;
  const Note note = _model->noteAt(row);
    // The chip's corner keeps the offset the row's corner had from the pointer.
  const QPoint hotSpot = _pressPos - visualRect(_model->index(row)).topLeft() +
                         QPoint(WidgetsLayout::kRowChipShadow, WidgetsLayout::kRowChipShadow);
  // The drag takes over the mouse, so the release may not arrive here; the press is ended
  // beforehand.
  resetPress();
  auto* mime = new QMimeData;
  mime->setText(note.id);
  const QPixmap chip = NoteRowDelegate::dragChip(note, devicePixelRatioF());
  if (_dragStarter) {
    // The starter receives the mime data without an owner and has to take it over; in the other
    // branch QDrag owns it.
    _dragStarter(mime, chip, hotSpot);
    return;
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  drag->setPixmap(chip);
  drag->setHotSpot(hotSpot);
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}
