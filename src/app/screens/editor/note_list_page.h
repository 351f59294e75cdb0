#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

#include "app/models/note.h"
#include "app/util/app_icons.h"

class BusySpinner;
class LocalStore;
class NoteTitleList;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class StoreWorker;

// A full page of notes read from the library file: a title bar with a way back, then a
// progress ring until the first answer, a muted text when there are no notes, or their
// titles. The reads run on a thread of the page's own, since a library may hold 100,000
// notes; a newer read stops an older one, and the page's end stops the one that runs.
// Closing the page deletes it.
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
  // `query` on the page's thread; `done` gets its notes on this one, unless a newer read
  // overtook it, it failed (the page stays as it is) or the page has gone.
  void read(std::function<QList<Note>(LocalStore&)> query, std::function<void(QList<Note>)> done);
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
  std::unique_ptr<StoreWorker> _worker;
  std::shared_ptr<std::atomic<int>> _latest = std::make_shared<std::atomic<int>>(0);
};
