#pragma once

#include <QListView>

#include "app/models/note.h"
#include "app/util/app_icons.h"

class NoteTitleModel;

// A list of note titles, one line each with an ellipsis, under 1-pixel dividers, each
// beside an icon in the primary colour. It never takes the keyboard focus: the page's
// field keeps it and moves the highlight. A click on a row reports the row.
class NoteTitleList : public QListView {
  Q_OBJECT
 public:
  NoteTitleList(AppIcon icon, int iconSize, QWidget* parent = nullptr);

  void setNotes(QList<Note> notes);
  const QList<Note>& notes() const;
  // The highlighted row, -1 for none.
  int highlighted() const;
  void setHighlighted(int row);

 signals:
  void rowClicked(int row);

 private:
  NoteTitleModel* _model;
};
