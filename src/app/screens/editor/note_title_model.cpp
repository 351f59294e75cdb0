/*
 * Serves a list of notes to a view as flat rows of text and icon. A replaced list, like the last
 * one, goes to releaseOffThread, so that freeing many notes does not hold up the window.
 */
#include "app/screens/editor/note_title_model.h"

#include "app/models/shared_note.h"
#include "app/util/shown_text.h"

NoteTitleModel::NoteTitleModel(QIcon icon, QObject* parent) : QAbstractListModel(parent), _icon(std::move(icon)) {}

NoteTitleModel::~NoteTitleModel() { releaseOffThread(std::move(_notes)); }

void NoteTitleModel::setNotes(QList<Note> notes) {
  beginResetModel();
  // The old notes are held until the reset has ended, and given away only when the view has turned
  // to the new ones.
  QList<Note> old = std::exchange(_notes, std::move(notes));
  endResetModel();
  releaseOffThread(std::move(old));
}

QString NoteTitleModel::rowText(const Note& note) {
  return note.title.isEmpty() ? QStringLiteral("(untitled)") : withoutBidiControls(note.title);
}

// A valid parent is itself a row, and rows of a flat list have no children.
int NoteTitleModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_notes.size()); }

QVariant NoteTitleModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _notes.size()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return rowText(_notes[index.row()]);
  if (role == Qt::DecorationRole) return _icon;
  return {};
}
