/*
 * Shows the notes that link to one note and hands a chosen one to the caller. The constructor
 * connects the reader's result to showNotes before it asks for the backlinks, so the answer finds
 * its receiver in place.
 */
#include "app/screens/editor/backlinks_screen.h"

#include <QRegularExpression>

#include "app/screens/editor/note_title_list.h"
#include "app/state/note_list_reader.h"

BacklinksScreen::BacklinksScreen(const QString& dbPath, const QString& noteId, const QString& title, Open open,
                                 QWidget* parent)
    : NoteListPage(dbPath, QStringLiteral("Linked from"),
                   QStringLiteral("Nothing links here yet.\nLink another note to this one with \"Link to a note…\"."),
                   AppIcon::arrowSouthWest, 18, parent),
      _open(std::move(open)) {
  setObjectName(QStringLiteral("backlinksScreen"));
  setSubtitle(QStringLiteral("to “") + title + QStringLiteral("”"));
  connect(list(), &NoteTitleList::rowClicked, this, [this](int row) {
    const QList<Note>& notes = list()->notes();
    if (row < 0 || row >= notes.size()) return;
    const QString id = notes[row].id;
    // The id and the callback are copied before close(), so the call below needs neither the page
    // nor its list.
    const Open opener = _open;
    close();
    if (opener) opener(id);
  });
  connect(reader(), &NoteListReader::notesRead, this, &BacklinksScreen::showNotes);
  reader()->backlinks(noteId);
}

QString BacklinksScreen::headerTitle(const QString& markdown) {
  static const QRegularExpression marker(QStringLiteral("^#{1,6}[ \\t]*"));
  // Without a newline, indexOf gives -1 and left(-1) keeps the whole text. "## Plan\nbody" gives
  // "Plan", and "#tag" gives "tag".
  QString first = markdown.left(markdown.indexOf(QLatin1Char('\n')));
  return first.remove(marker);
}
