/*
 * Serves a note list from a vector of keys and reads the notes themselves from the store a page at
 * a time, on demand. A row below the head's size is a held note; the others are keys, counted from
 * the head's end. noteAt() fills the page cache although it is const, whereas withWritten() leaves
 * this source alone and builds a new one, with an empty cache, from the edited keys. The store
 * must already hold the written notes when withWritten() is called, as their new places are read
 * from it.
 */
#include "app/state/store_row_source.h"

#include <QHash>
#include <algorithm>
#include <exception>

#include "app/data/local_store.h"
#include "app/util/time_utils.h"

StoreRowSource::StoreRowSource(std::shared_ptr<LocalStore> store, std::vector<qint64> keys, QList<SharedNote> head)
    : _store(std::move(store)), _keys(std::move(keys)), _head(std::move(head)) {}

StoreRowSource::StoreRowSource(std::shared_ptr<LocalStore> store, std::vector<qint64> keys, NoteView view)
    : _store(std::move(store)), _keys(std::move(keys)), _view(std::move(view)) {}

namespace {
// Where a note stands in a list's order: the store's place, and its key under a view's sort.
struct RowPlace {
  LocalStore::ListedPlace listed;
  // Left at its default in the store's order, where no comparison reads it.
  NoteSortKey sortKey;
  bool shown = true;  // whether the view lists it
};
}  // namespace

// A key's lowest bit marks a task, so no note is read for it. `row` has to be from 0 to size() -
// 1.
bool StoreRowSource::isTaskAt(qsizetype row) const {
  if (row < _head.size()) return _head.at(row)->status && !_head.at(row)->status->isEmpty();
  return (_keys[size_t(row - _head.size())] & 1) != 0;
}

QString StoreRowSource::idAt(qsizetype row) const {
  const SharedNote note = noteAt(row);
  return note ? note->id : QString();
}

SharedNote StoreRowSource::noteAt(qsizetype row) const {
  if (row < 0 || row >= size()) return nullptr;
  if (row < _head.size()) return _head.at(row);
  row -= _head.size();
  // With 64 rows to a page, key 130 is on page 2 at index 2.
  const qsizetype page = row / kPage;
  auto it = _pages.find(page);
  if (it == _pages.end()) {
    // Pages leave in the order they were read, whichever was used last: reading a ninth page drops
    // the first.
    while (qsizetype(_pages.size()) >= kHeldPages && !_pageOrder.empty()) {
      _pages.erase(_pageOrder.front());
      _pageOrder.pop_front();
    }
    const qsizetype from = page * kPage;
    const qsizetype to = std::min(size(), from + kPage);
    std::vector<qint64> rowids;
    rowids.reserve(size_t(to - from));
    for (qsizetype r = from; r < to; ++r) rowids.push_back(LocalStore::rowidOfKey(_keys[size_t(r)]));
    // Gathered by rowid and laid out in the keys' order below, so the order in which the store
    // reports notes does not matter. A rowid it does not report gives a null note.
    QHash<qint64, SharedNote> read;
    read.reserve(rowids.size());
    try {
      _store->forEachNoteSummaryOfRowids(
          rowids, [&](qint64 rowid, Note&& note) { read.insert(rowid, std::make_shared<const Note>(std::move(note))); });
    } catch (const std::exception& error) {
      qWarning("Rows of the note list were not read: %s", error.what());
    }
    QList<SharedNote> notes;
    notes.reserve(to - from);
    for (qint64 rowid : rowids) notes.append(read.value(rowid));
    _pageOrder.push_back(page);
    it = _pages.emplace(page, std::move(notes)).first;
  }
  return it->second.at(row - page * kPage);
}

qsizetype StoreRowSource::rowOfRowid(qint64 rowid) const {
  const auto at = std::find_if(_keys.begin(), _keys.end(), [&](qint64 key) { return LocalStore::rowidOfKey(key) == rowid; });
  return at == _keys.end() ? -1 : _head.size() + qsizetype(at - _keys.begin());
}

qsizetype StoreRowSource::rowOf(const QString& id) const {
  for (qsizetype row = 0; row < _head.size(); ++row)
    if (_head.at(row)->id == id) return row;
  std::optional<LocalStore::ListedPlace> place;
  try {
    place = _store->listedPlaceOfId(id);
  } catch (const std::exception&) {
    return -1;
  }
  if (!place || !place->listed) return -1;
  // Under a view the store may list a note that has no key here; the search then ends in -1 too.
  return rowOfRowid(LocalStore::rowidOfKey(place->key));
}

std::shared_ptr<StoreRowSource> StoreRowSource::withWritten(const QSet<QString>& ids,
                                                            QList<NoteRowChange>& changes) const {
  if (!_head.isEmpty()) return nullptr;
  LocalStore& store = *_store;
  const QDateTime now = currentUtc().toLocalTime();
  // In the store's order a row's place is read from the list's index; a view's also needs
  // the note's fields its rules and sort read.
  auto placeOf = [&](qint64 rowid) -> std::optional<RowPlace> {
    if (!_view) {
      auto listed = store.listedPlaceOfRowid(rowid);
      if (!listed) return std::nullopt;
      return RowPlace{std::move(*listed), {}, true};
    }
    std::optional<RowPlace> place;
    store.forEachNoteSummaryOfRowids({rowid}, [&](qint64, Note&& note) {
      const bool task = note.status && !note.status->isEmpty();
      place = RowPlace{{LocalStore::listedKey(rowid, task), note.pinned, note.updatedAtIso.value_or(QString()), note.id},
                       NoteSortKey::of(note, _view->sort),
                       _view->shows(note, now)};
    });
    return place;
  };
  auto before = [&](const RowPlace& a, const RowPlace& b) {
    if (_view) {
      // Asked both ways round, because two notes of which neither sorts before the other are tied;
      // the store's order then decides, as it does without a view.
      if (NoteSortKey::before(a.sortKey, b.sortKey, _view->sort)) return true;
      if (NoteSortKey::before(b.sortKey, a.sortKey, _view->sort)) return false;
    }
    return LocalStore::placedBefore(a.listed, b.listed);
  };
  std::vector<RowPlace> places;
  QSet<qint64> moved;
  try {
    for (const QString& id : ids) {
      std::optional<LocalStore::ListedPlace> listed = store.listedPlaceOfId(id);
      if (!listed) return nullptr;
      const qint64 rowid = LocalStore::rowidOfKey(listed->key);
      // Noted before the check for being listed, so that a note which has just left the list still
      // has its old key taken out below.
      moved.insert(rowid);
      if (!listed->listed) continue;
      if (!_view) {
        places.push_back({std::move(*listed), {}, true});
      } else if (std::optional<RowPlace> place = placeOf(rowid); place && place->shown) {
        places.push_back(std::move(*place));
      }
    }
  } catch (const std::exception&) {
    return nullptr;
  }
  std::vector<qint64> keys;
  keys.reserve(_keys.size() + places.size());
  QList<NoteRowChange> made;
  for (size_t row = 0; row < _keys.size(); ++row) {
    if (moved.contains(LocalStore::rowidOfKey(_keys[row])))
      made.append({qsizetype(row), -1});
    else
      keys.push_back(_keys[row]);
  }
  // Taken out from the last up, so that each position is still where the row is.
  std::reverse(made.begin(), made.end());
  // Each goes before the first row it is not listed after: a few reads of rows' places.
  try {
    for (const RowPlace& place : places) {
      // The binary search needs `keys` in order, which is why the written notes' old keys came out
      // first: their places in the store have already changed. Among 1000 keys it reads about 10
      // places.
      const auto at = std::partition_point(keys.begin(), keys.end(), [&](qint64 key) {
        const auto other = placeOf(LocalStore::rowidOfKey(key));
        return other && before(*other, place);
      });
      // Counted with the earlier insertions already in, so the changes hold when they are applied
      // one after another.
      made.append({-1, qsizetype(at - keys.begin())});
      keys.insert(at, place.listed.key);
    }
  } catch (const std::exception&) {
    return nullptr;
  }
  // Handed over only on success: a null result leaves the caller's `changes` as it was.
  changes.append(made);
  if (_view) return std::make_shared<StoreRowSource>(_store, std::move(keys), *_view);
  return std::make_shared<StoreRowSource>(_store, std::move(keys));
}

// At most the head and 8 × 64 = 512 rows of pages, those with a null note counted too.
qsizetype StoreRowSource::heldNotes() const {
  qsizetype held = _head.size();
  for (const auto& [page, notes] : _pages) held += notes.size();
  return held;
}
