#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/models/note.h"
#include "app/util/app_icons.h"

class BusySpinner;
class NoteListReader;
class NoteTitleList;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

// A full page of notes read from the library file: a title bar with a way back, then a
// progress ring until the first answer, a muted text when there are no notes, or their
// titles, as the page's reader (NoteListReader) answers; the page's end stops the read that
// runs. Closing the page deletes it.
class NoteListPage : public QWidget {
  Q_OBJECT
 public:
  ~NoteListPage() override;

  NoteTitleList* list() const { return _list; }
  // The progress ring is shown: no answer yet.
  bool loading() const;
  // The muted text is shown in place of the list.
  bool emptyShown() const;

 protected:
  NoteListPage(const QString& dbPath, const QString& title, const QString& emptyText, AppIcon rowIcon, int iconSize,
               QWidget* parent);

  // The page's column: the title bar, then the body; a page puts its own parts between them.
  QVBoxLayout* column() const { return _column; }
  // A smaller, muted second line under the title, cut with an ellipsis to fit.
  void setSubtitle(const QString& text);
  QString subtitle() const { return _subtitle; }
  // Its answers come as notesRead; a read that failed leaves the page as it is.
  NoteListReader* reader() const { return _reader; }
  // The list, or the empty text when there are none.
  void showNotes(QList<Note> notes);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _elideSubtitle();

  QVBoxLayout* _column = nullptr;
  QLabel* _subtitleLabel = nullptr;
  QString _subtitle;
  QStackedLayout* _body = nullptr;
  BusySpinner* _spinner = nullptr;
  QLabel* _empty = nullptr;
  NoteTitleList* _list = nullptr;
  NoteListReader* _reader = nullptr;
};
