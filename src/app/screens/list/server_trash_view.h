#pragma once

#include <QWidget>
#include <functional>

#include "app/state/note_list_model.h"

class NoteListCore;
class NoteListFrame;
class NoteListView;
class NoteThumbnails;
struct Note;

// The server's trash in place of the note list while the trash filter is active: rows
// in the server's order; a swipe right restores a note, a swipe left deletes it for good
// after a question; pulling down past the top loads the trash again. Rows are not
// dragged and have no context menu.
class ServerTrashView : public QWidget {
  Q_OBJECT
 public:
  ServerTrashView(NoteListCore* core, NoteThumbnails* thumbnails, QWidget* parent = nullptr);

  NoteListView* listView() const;
  NoteListFrame* frame() const { return _frame; }
  NoteListModel* model() { return &_model; }

  // Shows what the core holds now.
  void sync();
  void setThumbFinder(std::function<QStringList(const QString&)> finder) { _model.setThumbFinder(std::move(finder)); }

  // The two actions of a row.
  void restore(const Note& note);
  void askPurge(const Note& note, std::function<void(bool purged)> done = {});

 private:
  void onSwipe(int row, int direction);

  NoteListCore* _core;
  NoteListModel _model;
  NoteListFrame* _frame = nullptr;
};
