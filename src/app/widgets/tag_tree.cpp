#include "app/widgets/tag_tree.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

#include "app/widgets/icon_painter.h"
#include "app/widgets/key_bindings.h"
#include "app/widgets/tag_tree_delegate.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {
// The payload of an in-window drag; drags that carry files are not ours.
std::optional<QString> payloadOf(const QMimeData* mime) {
  if (!mime || mime->hasUrls() || !mime->hasText()) return std::nullopt;
  return mime->text();
}

QPixmap dragLabel(const QString& text, qreal dpr) {
  const ThemeColors& theme = ThemeColors::current();
  const QFont font = uiFont(12.5, 600);
  const QFontMetrics fm(font);
  const QSize size(fm.horizontalAdvance(text) + 20, fm.height() + 10);
  QPixmap pm(size * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(theme.primary);
  p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), size.height() / 2.0, size.height() / 2.0);
  p.setFont(font);
  p.setPen(theme.onPrimary);
  p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
  return pm;
}
}  // namespace

TagTree::TagTree(QWidget* parent) : QListView(parent) {
  setObjectName(QStringLiteral("tagTree"));
  setAccessibleName(QStringLiteral("Tags"));
  _model = new TagTreeModel(this);
  _delegate = new TagTreeDelegate(this);
  setModel(_model);
  setItemDelegate(_delegate);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // Reached by Tab, never taken by a click: a click on a tag leaves the keyboard in the note.
  setFocusPolicy(Qt::TabFocus);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));

  _field = new QLineEdit(viewport());
  _field->setObjectName(QStringLiteral("tagFilterField"));
  _field->setPlaceholderText(QStringLiteral("Filter tags"));
  _field->setAccessibleName(QStringLiteral("Filter tags"));
  _field->setFont(uiFont(13));
  const ThemeColors& theme = ThemeColors::current();
  _field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                       " border-radius: 8px; padding: 0 4px; }")
                            .arg(withAlpha(theme.onSurface, 0.05).name(QColor::HexArgb), theme.onSurface.name(),
                                 withAlpha(theme.outline, 0.8).name(QColor::HexArgb)));
  _field->addAction(makeIcon(AppIcon::search, theme.muted(), 16), QLineEdit::LeadingPosition);
  QAction* close = _field->addAction(makeIcon(AppIcon::close, theme.muted(), 16), QLineEdit::TrailingPosition);
  close->setToolTip(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("closeFilter"));
  _field->hide();
  _field->installEventFilter(this);
  // The field's own binding: nearer the focus than any Escape of the window.
  auto* keys = new KeyBindings(_field);
  keys->add(plainActivator(Qt::Key_Escape), [this] { _model->escapeSearch(); });
  connect(close, &QAction::triggered, this, [this] { _model->closeSearch(); });
  connect(_field, &QLineEdit::textChanged, this, [this](const QString& text) { _model->setQuery(text); });
  connect(_field, &QLineEdit::returnPressed, this, [this] {
    // The keyboard is the tree's before the choice rearranges the column, or the toolkit
    // hands it from the closing field to the column's next button.
    const bool inField = _field->hasFocus() && isVisible();
    if (inField) setFocus(Qt::OtherFocusReason);
    if (!_model->submitSearch() && inField && _field->isVisible()) _field->setFocus(Qt::OtherFocusReason);
  });
  connect(_model, &TagTreeModel::searchOpened, this, [this] {
    placeField();
    focusFieldSoon();
  });
  auto clearField = [this] {
    const QSignalBlocker block(_field);
    _field->clear();
  };
  connect(_model, &TagTreeModel::searchCleared, this, clearField);
  connect(_model, &TagTreeModel::searchClosed, this, [this, clearField] {
    // The keyboard that was in the field goes back to the tree rather than nowhere.
    const bool hadFocus = _field->hasFocus();
    clearField();
    // Straight to the tree: a field that merely lets go leaves the keyboard for the toolkit
    // to hand to the next control (the column's buttons).
    if (hadFocus && isVisible()) setFocus(Qt::OtherFocusReason);
    else _field->clearFocus();
    placeField();
    // Once the key that closed it has gone its way (Enter travels on from the field).
    if (hadFocus)
      QTimer::singleShot(0, this, [this] {
        if (isVisible() && !QApplication::focusWidget()) setFocus(Qt::OtherFocusReason);
      });
  });
  // A rebuild that changes the number of rows resets the view: keep the scroll position.
  connect(_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    _savedScroll = verticalScrollBar()->value();
    const QModelIndex current = currentIndex();
    _savedCurrent.reset();
    if (current.isValid()) _savedCurrent = _model->row(current.row());
  });
  connect(_model, &QAbstractItemModel::modelReset, this, [this] {
    doItemsLayout();
    verticalScrollBar()->setValue(_savedScroll);
    if (const auto saved = std::exchange(_savedCurrent, std::nullopt)) {
      // The same row again: an entry by its group and place, a caption by its kind, a
      // tag by its path; its count or open state may have changed.
      const auto& rows = _model->rows();
      for (size_t i = 0; i < rows.size(); ++i) {
        const TagTreeModel::Row& r = rows[i];
        const bool same =
            r.kind == saved->kind &&
            (r.kind == TagTreeModel::Kind::entry     ? r.group == saved->group && r.entry == saved->entry
             : r.kind == TagTreeModel::Kind::caption ? r.caption == saved->caption
                                                     : r.path == saved->path);
        if (same) {
          selectionModel()->setCurrentIndex(_model->index(int(i)), QItemSelectionModel::NoUpdate);
          break;
        }
      }
    }
    placeField();
  });
  connect(_model, &QAbstractItemModel::dataChanged, this, [this] { placeField(); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeField(); });

  _longPress.setSingleShot(true);
  _longPress.setInterval(kLongPressMs);
  connect(&_longPress, &QTimer::timeout, this, [this] {
    if (_pressRow < 0) return;
    _pressConsumed = true;
    _model->showActions(_pressRow, viewport()->mapToGlobal(_pressPos));
  });
}

TagTree::~TagTree() = default;

int TagTree::rowAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  return index.isValid() ? index.row() : -1;
}

void TagTree::focusFieldSoon() {
  // After the frame that shows the field; only while the tree is still there.
  QPointer<QLineEdit> field(_field);
  QTimer::singleShot(0, this, [field] {
    if (field && field->isVisible()) field->setFocus(Qt::OtherFocusReason);
  });
}

void TagTree::placeField() {
  if (!_field) return;  // a layout while the view is still being made
  const int row = _model->findRow(TagTreeModel::Kind::searchField);
  if (row < 0) {
    _field->hide();
    return;
  }
  const QRect rect = visualRect(_model->index(row));
  _field->setGeometry(TagTreeDelegate::fieldRect(rect));
  if (!_field->isVisible()) {
    _field->show();
    focusFieldSoon();
  }
}

void TagTree::updateGeometries() {
  QListView::updateGeometries();
  placeField();
}

void TagTree::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  _pressRow = rowAt(pos);
  _pressPos = pos;
  _pressConsumed = false;
  if (event->button() == Qt::LeftButton && _pressRow >= 0) {
    const auto kind = _model->row(_pressRow).kind;
    if (kind == TagTreeModel::Kind::tag || kind == TagTreeModel::Kind::pinned) _longPress.start();
  }
  event->accept();
}

void TagTree::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || _pressConsumed || _pressRow < 0) {
    QListView::mouseMoveEvent(event);
    return;
  }
  if ((event->position().toPoint() - _pressPos).manhattanLength() < QApplication::startDragDistance()) return;
  _longPress.stop();
  if (_model->isDraggable(_pressRow)) {
    _pressConsumed = true;
    startTagDrag(_pressRow);
  }
}

void TagTree::mouseReleaseEvent(QMouseEvent* event) {
  _longPress.stop();
  const int row = _pressRow;
  _pressRow = -1;
  if (event->button() != Qt::LeftButton || _pressConsumed || row < 0) return;
  const QPoint pos = event->position().toPoint();
  if (rowAt(pos) != row) return;
  const TagTreeModel::Row& r = _model->row(row);
  const QRect rect = visualRect(_model->index(row));
  if (r.toggleable && TagTreeDelegate::arrowRect(rect, r).contains(pos)) {
    _model->toggle(row);
  } else if (r.kind == TagTreeModel::Kind::caption && r.caption == TagTreeModel::Caption::tags) {
    if (TagTreeDelegate::searchButtonRect(rect).contains(pos)) _model->openSearch();
  } else {
    _model->tap(row);
  }
  event->accept();
}

void TagTree::mouseDoubleClickEvent(QMouseEvent* event) {
  // A second click is one more tap, not an edit.
  mousePressEvent(event);
}

void TagTree::contextMenuEvent(QContextMenuEvent* event) {
  // The menu key opens the current row's menu beside the row.
  if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()) {
    const QRect rect = visualRect(currentIndex());
    const QPoint at = viewport()->mapToGlobal(QPoint(rect.left() + 24, rect.bottom()));
    if (!_model->showActions(currentIndex().row(), at)) emit unclaimedSecondaryClick(at);
    event->accept();
    return;
  }
  const int row = rowAt(viewport()->mapFromGlobal(event->globalPos()));
  if (!_model->showActions(row, event->globalPos())) emit unclaimedSecondaryClick(event->globalPos());
  event->accept();
}

bool TagTree::eventFilter(QObject* watched, QEvent* event) {
  // A key the field leaves travels on to the tree: it is marked as the field's until it
  // has gone its way.
  if (watched == _field && event->type() == QEvent::KeyPress && !_keyFromField) {
    _keyFromField = true;
    QTimer::singleShot(0, this, [this] { _keyFromField = false; });
  }
  return QListView::eventFilter(watched, event);
}

bool TagTree::isKeyRow(int row) const {
  if (row < 0 || row >= _model->rowCount()) return false;
  const TagTreeModel::Row& r = _model->row(row);
  switch (r.kind) {
    case TagTreeModel::Kind::entry:
    case TagTreeModel::Kind::pinned:
    case TagTreeModel::Kind::tag:
      return true;
    case TagTreeModel::Kind::caption:
      return r.toggleable || r.caption == TagTreeModel::Caption::tags;
    case TagTreeModel::Kind::searchField:
    case TagTreeModel::Kind::emptyLine:
      break;
  }
  return false;
}

int TagTree::nextKeyRow(int from, int step) const {
  for (int row = from + step; row >= 0 && row < _model->rowCount(); row += step)
    if (isKeyRow(row)) return row;
  return -1;
}

void TagTree::setCurrentRow(int row) {
  if (row < 0) return;
  const QModelIndex index = _model->index(row);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  scrollTo(index);
}

void TagTree::activateRow(int row) {
  if (!isKeyRow(row)) return;
  const TagTreeModel::Row& r = _model->row(row);
  if (r.kind == TagTreeModel::Kind::caption && r.caption == TagTreeModel::Caption::tags)
    _model->openSearch();
  else if (r.kind == TagTreeModel::Kind::caption)
    _model->toggle(row);
  else
    _model->tap(row);
}

void TagTree::focusInEvent(QFocusEvent* event) {
  // The keyboard starts at the row that is chosen (or the first it can stop at).
  if (!isKeyRow(currentIndex().row())) {
    int start = -1;
    for (int row = 0; row < _model->rowCount() && start < 0; ++row)
      if (_model->row(row).selected && isKeyRow(row)) start = row;
    setCurrentRow(start >= 0 ? start : nextKeyRow(-1, 1));
  }
  QListView::focusInEvent(event);
}

void TagTree::keyPressEvent(QKeyEvent* event) {
  const int row = currentIndex().row();
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  // Only the tree's own keys: the filter field's Enter, which the field passes on, is not
  // a press of the current row.
  if (!plain || !hasFocus() || _keyFromField) {
    QListView::keyPressEvent(event);
    return;
  }
  const bool open = row >= 0 && _model->row(row).open;
  const bool toggleable = row >= 0 && _model->row(row).toggleable;
  switch (event->key()) {
    case Qt::Key_Down:
      setCurrentRow(nextKeyRow(row, 1));
      break;
    case Qt::Key_Up:
      setCurrentRow(nextKeyRow(row, -1));
      break;
    case Qt::Key_Home:
      setCurrentRow(nextKeyRow(-1, 1));
      break;
    case Qt::Key_End:
      setCurrentRow(nextKeyRow(_model->rowCount(), -1));
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      activateRow(row);
      break;
    case Qt::Key_Right:
      if (toggleable && !open) _model->toggle(row);
      break;
    case Qt::Key_Left:
      if (toggleable && open) _model->toggle(row);
      break;
    default:
      QListView::keyPressEvent(event);
      return;
  }
  event->accept();
}

void TagTree::startTagDrag(int row) {
  const TagTreeModel::Row r = _model->row(row);
  auto* mime = new QMimeData;
  mime->setText(TagTreeModel::tagPayload(r.path));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  const QPixmap label = dragLabel(u'#' + r.label, devicePixelRatioF());
  drag->setPixmap(label);
  drag->setHotSpot(QPoint(12, label.height() / int(label.devicePixelRatio()) / 2));
  _model->setDraggingPath(r.path);
  QPointer<TagTree> self(this);
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  if (self) _model->setDraggingPath(QString());
}

void TagTree::dragEnterEvent(QDragEnterEvent* event) {
  // Taken while the payload is text, so that moves over the rows decide row by row.
  if (payloadOf(event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

void TagTree::dragMoveEvent(QDragMoveEvent* event) {
  const auto payload = payloadOf(event->mimeData());
  const QPoint pos = event->position().toPoint();
  const int row = rowAt(pos);
  if (payload && _model->canDrop(row, *payload)) {
    _model->setDropHoverRow(row);
    event->acceptProposedAction();
  } else {
    _model->setDropHoverRow(-1);
    event->ignore();
  }
}

void TagTree::dragLeaveEvent(QDragLeaveEvent* event) {
  _model->setDropHoverRow(-1);
  event->accept();
}

void TagTree::dropEvent(QDropEvent* event) {
  const auto payload = payloadOf(event->mimeData());
  const int row = rowAt(event->position().toPoint());
  if (payload && _model->drop(row, *payload)) event->acceptProposedAction();
  else event->ignore();
  _model->setDropHoverRow(-1);
}

bool TagTree::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int row = rowAt(help->pos());
    if (row >= 0) {
      const TagTreeModel::Row& r = _model->row(row);
      const QRect rect = visualRect(_model->index(row));
      if (r.kind == TagTreeModel::Kind::caption && r.caption == TagTreeModel::Caption::tags &&
          TagTreeDelegate::searchButtonRect(rect).contains(help->pos())) {
        QToolTip::showText(help->globalPos(), QStringLiteral("Filter tags"), viewport());
        return true;
      }
    }
    QToolTip::hideText();
    return true;
  }
  return QListView::viewportEvent(event);
}
