/*
 * Computes ids, task flags and notes from the row number alone, so a list of any size costs no
 * memory until noteAt() is called. The same row gives equal content each time but a new Note
 * object, which the two counters make visible.
 */
#pragma once

#include <QString>
#include <memory>

#include "app/models/note.h"
#include "app/state/note_row_source.h"

// A million rows made on demand, no database: counts the notes it made and those still alive.
class SyntheticRows : public NoteRowSource {
 public:
  explicit SyntheticRows(qsizetype size, QString prefix = QStringLiteral("n")) : _size(size), _prefix(std::move(prefix)) {}
  qsizetype size() const override { return _size; }
  QString idAt(qsizetype row) const override { return _prefix + QString::number(row); }
  // Rows 3, 23, 43 and so on are tasks.
  bool isTaskAt(qsizetype row) const override { return row % 20 == 3; }
  SharedNote noteAt(qsizetype row) const override {
    ++*made;
    ++*live;
    Note* n = new Note;
    n->id = idAt(row);
    n->body = QStringLiteral("# ") + n->id;
    n->updatedAtIso = QStringLiteral("2025-01-01T00:00:00.000Z");
    n->title = QStringLiteral("Row %1").arg(row);
    if (isTaskAt(row)) n->status = QStringLiteral("todo");
    // The deleter holds its own share of the counter, so a note may outlive this source.
    return SharedNote(n, [live = live](const Note* gone) {
      --*live;
      delete gone;
    });
  }
  // Reverses idAt(): with prefix "n" and size 50, "n42" gives 42, while "n50", "n" and "x4" give
  // -1.
  qsizetype rowOf(const QString& id) const override {
    if (!id.startsWith(_prefix)) return -1;
    bool ok = false;
    const qsizetype row = id.mid(_prefix.size()).toLongLong(&ok);
    return ok && row >= 0 && row < _size ? row : -1;
  }
  std::shared_ptr<qsizetype> made = std::make_shared<qsizetype>(0);
  std::shared_ptr<qsizetype> live = std::make_shared<qsizetype>(0);

 private:
  qsizetype _size;
  QString _prefix;
};
