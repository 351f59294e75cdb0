#pragma once

#include <functional>

#include "app/screens/editor/note_list_page.h"

// The notes that link to one note ("Linked from"): those not in the trash whose body
// holds its link, the note itself left out, the most recently updated first. A click
// on a row closes the page, then opens that note.
class BacklinksScreen : public NoteListPage {
  Q_OBJECT
 public:
  using Open = std::function<void(const QString& noteId)>;

  // `title` is the note's, as the header shows it.
  BacklinksScreen(const QString& dbPath, const QString& noteId, const QString& title, Open open,
                  QWidget* parent = nullptr);

  // The header's title of a note: its first line (blank or not) without a leading run of
  // one to six "#" and the blanks after it.
  static QString headerTitle(const QString& markdown);

  using NoteListPage::subtitle;

 private:
  Open _open;
};
