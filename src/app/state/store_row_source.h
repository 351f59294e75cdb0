#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/models/note_view.h"
#include "app/models/shared_note.h"
#include "app/state/note_row_source.h"

class LocalStore;

// The device's list held by place instead of by its notes: the live notes' keys in the
// list's order (LocalStore::listedKey, eight bytes a note) and the summaries of the last few
// pages of rows asked for, each page read by its rowids through the store when first asked.
// What it holds of the notes themselves is bounded however long the list is. The order is the
// store's, or a view's (LocalStore::viewKeys): then only the notes the view shows are listed.
class StoreRowSource : public NoteRowSource {
 public:
  static constexpr qsizetype kPage = 64;
  static constexpr qsizetype kHeldPages = 8;
  // Written notes are moved to their places one by one up to this many; more read the keys again.
  static constexpr qsizetype kFewWritten = 64;

  // `head`: notes held whole, listed before the keys' (a search's first hits).
  StoreRowSource(std::shared_ptr<LocalStore> store, std::vector<qint64> keys, QList<SharedNote> head = {});
  // The keys of `view`'s notes in its order.
  StoreRowSource(std::shared_ptr<LocalStore> store, std::vector<qint64> keys, NoteView view);

  // The view whose order the keys are in; none: the store's.
  const std::optional<NoteView>& view() const { return _view; }
  const std::vector<qint64>& keys() const { return _keys; }

  qsizetype size() const override { return _head.size() + qsizetype(_keys.size()); }
  QString idAt(qsizetype row) const override;
  bool isTaskAt(qsizetype row) const override;
  SharedNote noteAt(qsizetype row) const override;
  qsizetype rowOf(const QString& id) const override;

  // The same list after the notes of these ids were written: each leaves its place and goes
  // where the list's order puts it if it is still listed; `changes` get the rows taken out
  // and put in, in order. None when a note cannot be placed (it is gone from the file): the
  // keys are to be read again.
  std::shared_ptr<StoreRowSource> withWritten(const QSet<QString>& ids, QList<NoteRowChange>& changes) const;

  // Notes held now (pages of rows read), for the bound's tests.
  qsizetype heldNotes() const;

 private:
  qsizetype rowOfRowid(qint64 rowid) const;

  std::shared_ptr<LocalStore> _store;
  std::vector<qint64> _keys;
  QList<SharedNote> _head;
  std::optional<NoteView> _view;
  // Rows' notes by page; a row whose note has left the list since holds none.
  mutable std::unordered_map<qsizetype, QList<SharedNote>> _pages;
  mutable std::deque<qsizetype> _pageOrder;
};
