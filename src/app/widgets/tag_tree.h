#pragma once

#include <QListView>
#include <QPoint>
#include <QTimer>
#include <optional>

#include "app/state/tag_tree_model.h"

class QLineEdit;
class TagTreeDelegate;

// The scrolling body of the tag pane: the rows of a TagTreeModel in a list view, with
// the inline filter field over its row. Taps, arrows, long presses, secondary clicks,
// drags of tag rows and drops of notes and tags go to the model; a secondary click that
// no row claims is announced for the pane.
class TagTree : public QListView {
  Q_OBJECT
 public:
  static constexpr int kLongPressMs = 500;

  explicit TagTree(QWidget* parent = nullptr);
  ~TagTree() override;

  TagTreeModel* treeModel() const { return _model; }
  void setConfig(TagTreeConfig config) { _model->setConfig(std::move(config)); }
  QLineEdit* filterField() const { return _field; }
  // The row under a point of the viewport, or -1.
  int rowAt(const QPoint& viewportPos) const;

 signals:
  // A secondary click on blank space, a caption or a fixed row.
  void unclaimedSecondaryClick(const QPoint& globalPos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void updateGeometries() override;

 private:
  void startTagDrag(int row);
  // Rows the keyboard stops at: scopes, covers, filters, tags and the captions that act.
  bool isKeyRow(int row) const;
  int nextKeyRow(int from, int step) const;
  void setCurrentRow(int row);
  // Presses the row as Enter or Space does.
  void activateRow(int row);
  void placeField();
  void focusFieldSoon();

  TagTreeModel* _model = nullptr;
  TagTreeDelegate* _delegate = nullptr;
  QLineEdit* _field = nullptr;
  QTimer _longPress;
  int _pressRow = -1;
  QPoint _pressPos;
  bool _pressConsumed = false;  // a long press or a drag took the press
  int _savedScroll = 0;
  // The current row across a rebuild, found again by what it shows.
  std::optional<TagTreeModel::Row> _savedCurrent;
  bool _keyFromField = false;
};
