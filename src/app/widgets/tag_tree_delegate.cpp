/*
 * Paints the rows of a TagTreeModel and supplies the rectangles that the view uses for them. The
 * static functions turn a row's rectangle into its arrow, search button and filter field, so the
 * view tests clicks against the same geometry that painting uses. paint() first fills the
 * highlight, then places the row's parts from both ends inwards, and the label gets the width that
 * remains. Nothing is stored between calls: the state comes from the model's row, its drop and
 * drag markers and the style option.
 */
#include "app/widgets/tag_tree_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include "app/util/shown_text.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/widgets_layout.h"

namespace {
QFont labelFont(bool selected) { return uiFont(13, selected ? 700 : 500); }
QFont countFont() { return uiFont(11.5, 500); }
QFont captionFont() { return uiFont(10.5, 700, 1.1); }

// Where a row's content starts, for painting and for the arrow's click area alike. A tag at depth
// 2 starts two depth indents further right than one at depth 0.
int contentLeft(const QRect& rowRect, const TagTreeModel::Row& row) {
  int left = rowRect.left() + WidgetsLayout::kTagRowSide + WidgetsLayout::kTagRowPadding;
  if (row.kind == TagTreeModel::Kind::entry && row.indent) left += WidgetsLayout::kTagRowFilterIndent;
  if (row.kind == TagTreeModel::Kind::tag) left += row.depth * WidgetsLayout::kTagRowDepthIndent;
  return left;
}
}  // namespace

// Null for an invalid index or a model of another class, so callers check the result before they
// read a row.
const TagTreeModel* TagTreeDelegate::treeModel(const QModelIndex& index) {
  return qobject_cast<const TagTreeModel*>(index.model());
}

int TagTreeDelegate::rowHeight(const TagTreeModel::Row& row) {
  switch (row.kind) {
    case TagTreeModel::Kind::caption: return 30;
    case TagTreeModel::Kind::searchField: return 38;
    case TagTreeModel::Kind::emptyLine: return 30;
    default: return 30;
  }
}

QRect TagTreeDelegate::arrowRect(const QRect& rowRect, const TagTreeModel::Row& row) {
  if (row.kind == TagTreeModel::Kind::caption) {
    if (!row.toggleable) return {};
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: the slot's own last
    // pixel then lands exactly on the padding's edge.
    return QRect(rowRect.right() - WidgetsLayout::kTagRowSide - WidgetsLayout::kTagRowPadding -
                     WidgetsLayout::kTagRowArrowSlot + 1,
                 rowRect.center().y() - WidgetsLayout::kTagRowArrowSlot / 2, WidgetsLayout::kTagRowArrowSlot,
                 WidgetsLayout::kTagRowArrowSlot);
  }
  // An empty rectangle contains no point, so a caller can test a click against it without asking
  // first whether the row has an arrow.
  if (!row.hasChildren || (row.kind != TagTreeModel::Kind::tag && row.kind != TagTreeModel::Kind::pinned)) return {};
  // A generous target: the slot and a little around it.
  return QRect(contentLeft(rowRect, row) - 4, rowRect.top(), WidgetsLayout::kTagRowArrowSlot + 8,
               rowRect.height());
}

QRect TagTreeDelegate::searchButtonRect(const QRect& rowRect) {
  return QRect(rowRect.right() - WidgetsLayout::kTagRowSide - WidgetsLayout::kTagRowPadding - 22 + 1,
               rowRect.center().y() - 11, 22, 22);
}

// Takes 3 off the top and bottom: the search row's height of 38 leaves a field 32 high.
QRect TagTreeDelegate::fieldRect(const QRect& rowRect) {
  return rowRect.adjusted(WidgetsLayout::kTagRowSide, 3, -WidgetsLayout::kTagRowSide, -3);
}

QSize TagTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const TagTreeModel* model = treeModel(index);
  if (!model) return QStyledItemDelegate::sizeHint(option, index);
  return QSize(option.rect.width(), rowHeight(model->row(index.row())));
}

void TagTreeDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const TagTreeModel* model = treeModel(index);
  if (!model) return;
  const TagTreeModel::Row& row = model->row(index.row());
  const ThemeColors& theme = ThemeColors::current();
  const QRect rect = option.rect;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // Set before anything is drawn, so the dragged tag's row fades as a whole; restore() at the end
  // brings the opacity back.
  if (row.kind == TagTreeModel::Kind::tag && row.path == model->draggingPath()) p->setOpacity(0.4);

  const QRectF highlight =
      QRectF(rect).adjusted(WidgetsLayout::kTagRowSide, 1, -WidgetsLayout::kTagRowSide, -1);
  // Captions, the empty line and the search row get no hover fill.
  const bool hovered = (option.state & QStyle::State_MouseOver) && row.kind != TagTreeModel::Kind::caption &&
                       row.kind != TagTreeModel::Kind::emptyLine && row.kind != TagTreeModel::Kind::searchField;
  // Stays invalid, and nothing is filled, unless a case below applies. The order is the priority:
  // a drop target shows over a selected row, and a selected row over a hovered one.
  QColor fill;
  if (index.row() == model->dropHoverRow()) fill = withAlpha(theme.primary, 0.28);
  else if (row.selected) fill = withAlpha(theme.primary, 0.14);
  else if (hovered) fill = withAlpha(theme.onSurface, 0.06);
  if (fill.isValid()) {
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(highlight, 7, 7);
  }

  const QColor text = theme.onSurface;
  const QColor muted = theme.muted();
  const QColor marker = row.selected ? theme.primary : muted;
  // x and right are the free space still left in the row. The helpers below move them inwards as
  // they draw, so the order of their calls decides the layout.
  int x = contentLeft(rect, row);
  int right = rect.right() - WidgetsLayout::kTagRowSide - WidgetsLayout::kTagRowPadding;
  const int cy = rect.center().y();

  auto drawCount = [&] {
    // Only a missing count is skipped; a count of zero is drawn.
    if (!row.count) return;
    const QString n = QString::number(*row.count);
    p->setFont(countFont());
    p->setPen(muted);
    const int w = QFontMetrics(countFont()).horizontalAdvance(n);
    p->drawText(QRect(right - w, rect.top(), w, rect.height()), Qt::AlignRight | Qt::AlignVCenter, n);
    // Reserves the number and a gap of 8, so a label drawn afterwards ends before it.
    right -= w + 8;
  };
  auto drawArrow = [&](bool withSlot) {
    if (row.hasChildren)
      paintIcon(*p,
                QRectF(x, cy - WidgetsLayout::kTagRowArrowSlot / 2.0, WidgetsLayout::kTagRowArrowSlot,
                       WidgetsLayout::kTagRowArrowSlot),
                row.open ? AppIcon::chevronDown : AppIcon::chevronRight, muted);
    // With withSlot the space is kept even when there is no arrow, so rows with and without
    // children line up.
    if (withSlot || row.hasChildren) x += WidgetsLayout::kTagRowArrowSlot + 2;
  };
  auto drawLabel = [&](const QString& label, QFont font, const QColor& color) {
    p->setFont(font);
    p->setPen(color);
    // A deep indent and a wide count can use up the row; the width then stops at 0 instead of
    // going negative.
    const QRect box(x, rect.top(), qMax(0, right - x), rect.height());
    p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(withoutBidiControls(label), Qt::ElideRight, box.width()));
  };

  switch (row.kind) {
    case TagTreeModel::Kind::entry:
    case TagTreeModel::Kind::pinned:
      if (row.kind == TagTreeModel::Kind::pinned) drawArrow(true);
      paintIcon(*p,
                QRectF(x, cy - WidgetsLayout::kTagRowIcon / 2.0, WidgetsLayout::kTagRowIcon,
                       WidgetsLayout::kTagRowIcon),
                row.icon, marker);
      x += WidgetsLayout::kTagRowIcon + 10;
      // Has to come before the label, which is cut to the space that the count leaves.
      drawCount();
      drawLabel(row.label, labelFont(row.selected), text);
      break;
    case TagTreeModel::Kind::tag: {
      drawArrow(true);
      drawCount();
      p->setFont(labelFont(row.selected));
      p->setPen(marker);
      // The hash is drawn apart from the label because it takes the marker colour, and so that a
      // long name is shortened without losing it.
      const int hashWidth = QFontMetrics(labelFont(row.selected)).horizontalAdvance(u'#');
      p->drawText(QRect(x, rect.top(), hashWidth, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("#"));
      x += hashWidth + 3;
      drawLabel(row.label, labelFont(row.selected), text);
      break;
    }
    case TagTreeModel::Kind::caption:
      // A caption that can be toggled shows its arrow at the right end, where the tags caption
      // otherwise has its search button; the two are never drawn together.
      if (row.toggleable) {
        const QRect arrow = arrowRect(rect, row);
        paintIcon(*p, arrow, row.open ? AppIcon::chevronDown : AppIcon::chevronRight, muted);
      } else if (row.caption == TagTreeModel::Caption::tags) {
        // The icon is 16 wide inside the 22 wide button, so the click area reaches 3 past it on
        // each side.
        paintIcon(*p, QRectF(searchButtonRect(rect)).adjusted(3, 3, -3, -3), AppIcon::search, muted);
      }
      drawLabel(row.label, captionFont(), muted);
      break;
    case TagTreeModel::Kind::emptyLine: drawLabel(row.label, uiFont(12.5), muted); break;
    case TagTreeModel::Kind::searchField: break;  // the view's field stands here
  }
  p->restore();
}
