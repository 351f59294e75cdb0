#pragma once

#include <QStyledItemDelegate>

#include "app/state/tag_tree_model.h"

// Paints the rows of the tag tree and knows where their parts sit, so that the view can
// tell an arrow or a button from the rest of a row.
class TagTreeDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  static int rowHeight(const TagTreeModel::Row& row);
  // The arrow of a row with children (tag and pinned rows, the FILTERS caption); empty
  // when the row has none.
  static QRect arrowRect(const QRect& rowRect, const TagTreeModel::Row& row);
  // The search button of the TAGS caption.
  static QRect searchButtonRect(const QRect& rowRect);
  // Where the filter field stands within its row.
  static QRect fieldRect(const QRect& rowRect);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  static const TagTreeModel* treeModel(const QModelIndex& index);
};
