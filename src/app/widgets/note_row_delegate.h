#pragma once

#include <QFont>
#include <QRect>
#include <QStyledItemDelegate>
#include <memory>

class NoteListModel;
class NoteListView;
class NoteRowTextLayouts;
class NoteThumbnails;
class TaskStatusPill;
struct Note;

// Paints a note card: the marks, title and date, a preview that follows the search, the
// task status, up to three thumbnails and the selection mark, with the swipe background
// behind a row being swiped. A row's height depends only on whether it is a task and on
// the text size step, so the view lays out long lists without measuring text.
class NoteRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  NoteRowDelegate(NoteListView* view, NoteThumbnails* thumbnails);
  ~NoteRowDelegate() override;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The stack of the first n thumbnails (n at most 3): its size, and each image's square
  // inside it (position 0, the first image, is the largest, at the right, on top).
  static QSize thumbStackSize(int n);
  static QRect thumbRect(int position, int n);

  // Fonts at the text size step.
  static QFont titleFont(double step);
  static QFont previewFont(double step);
  static QFont dateFont();
  static int rowHeight(bool task, double step);

  // The chip a dragged note carries under the pointer.
  static QPixmap dragChip(const Note& note, qreal devicePixelRatio = 1.0);

 private:
  void paintCard(QPainter* p, const QRect& card, const QModelIndex& index, bool hovered) const;
  void paintThumbs(QPainter* p, const QRect& stack, const QStringList& addresses) const;

  NoteListView* _view;
  NoteThumbnails* _thumbnails;
  TaskStatusPill* _pill;  // painted into rows, never shown
  std::unique_ptr<NoteRowTextLayouts> _textLayouts;
  mutable double _heightsStep = -1;
  mutable int _heights[2] = {0, 0};
};
