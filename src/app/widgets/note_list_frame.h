#pragma once

#include <QWidget>

class NoteListModel;
class NoteListView;
class NoteThumbnails;
class QLabel;
class BusySpinner;

// A note list with what stands in for it: a centred progress indicator while it loads,
// and a muted line 120 pixels below the top while it is empty. The list stays under the
// line, so an empty list still answers the pull to refresh.
class NoteListFrame : public QWidget {
  Q_OBJECT
 public:
  NoteListFrame(NoteListModel* model, NoteThumbnails* thumbnails, QWidget* parent = nullptr);

  NoteListView* view() const { return _view; }
  QLabel* emptyLine() const { return _empty; }
  BusySpinner* progress() const { return _progress; }

  void setLoading(bool loading);
  // An empty text hides the line.
  void setEmptyText(const QString& text);
  bool isLoading() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  NoteListView* _view = nullptr;
  QLabel* _empty = nullptr;
  BusySpinner* _progress = nullptr;
};
