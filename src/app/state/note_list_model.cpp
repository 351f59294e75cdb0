#include "app/state/note_list_model.h"

#include <algorithm>

#include "app/util/note_row_text.h"
#include "app/util/time_utils.h"

namespace {
// A card's texts are made again after this long: its relative date moves on.
constexpr qint64 kTextsFreshMs = 30000;
// A change that touches more rows than this share of the list is announced as a reset.
constexpr double kResetShare = 0.5;
// Prefetched cards kept: those of a few loads and searches. More start afresh.
constexpr qsizetype kMaxPrefetched = 256;

std::function<QDateTime()>& modelClock() {
  static std::function<QDateTime()> clock;
  return clock;
}

// Two loads of the same note show the same card unless one of these moved.
bool sameCard(const SharedNote& x, const SharedNote& y) {
  if (x == y) return true;
  const Note& a = *x;
  const Note& b = *y;
  return a.id == b.id && a.updatedAtIso == b.updatedAtIso && a.pinned == b.pinned && a.published == b.published &&
         a.status == b.status && a.dueAtIso == b.dueAtIso && a.createdAtIso == b.createdAtIso;
}
}  // namespace

NoteListModel::NoteListModel(QObject* parent) : QAbstractListModel(parent) {}

void NoteListModel::setClock(std::function<QDateTime()> clock) { modelClock() = std::move(clock); }

QDateTime NoteListModel::now() { return modelClock() ? modelClock()() : currentUtc().toLocalTime(); }

int NoteListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(count()); }

Qt::ItemFlags NoteListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList NoteListModel::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QVariant NoteListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const Note& note = *shared(index.row());
  switch (role) {
    case Qt::DisplayRole: return texts(index.row()).title;
    case Qt::AccessibleTextRole: return texts(index.row()).semantic;
    case NoteIdRole: return note.id;
    case SelectedRole: return _selectedId && *_selectedId == note.id;
    case SharedRole: return _shared.contains(note.id);
    case IsTaskRole: return note.status && !note.status->isEmpty();
    case PinnedRole: return note.pinned;
    case PublishedRole: return note.published;
    default: return {};
  }
}

const NoteListModel::RowTexts& NoteListModel::texts(int row) const {
  const Note& note = *shared(row);
  const QDateTime t = now();
  auto it = _texts.find(note.id);
  if (it != _texts.end() && it->madeAt.isValid() && it->madeAt.msecsTo(t) < kTextsFreshMs && it->madeAt <= t)
    return *it;
  RowTexts texts;
  const auto card = _prefetched.constFind(note.id);
  const bool prefetched = card != _prefetched.cend() && card->note.get() == &note;
  // A note listed without its body reads it now, unless it came with it: only shown cards
  // need one.
  Note withBody;
  const Note* source = &note;
  if (!note.body && (prefetched || _bodySource)) {
    withBody = note;
    withBody.body = prefetched ? card->body : _bodySource(note.id);
    source = &withBody;
  }
  texts.title = noteRowTitle(note);
  texts.date = relativeDate(cardDate(note, _sortField), t);
  texts.preview = prefetched && card->query == _query ? card->preview : noteRowPreview(*source, _query);
  texts.semantic = noteRowSemanticLabel(note, _shared.contains(note.id), texts.date, t);
  if (_thumbFinder && source->body) texts.thumbs = _thumbFinder(*source->body).mid(0, 3);
  texts.madeAt = t;
  if (it == _texts.end()) {
    // The oldest cards' texts go first; a card asked for again is made again.
    while (_texts.size() >= kHeldRows && !_textsOrder.empty()) {
      _texts.remove(_textsOrder.front());
      _textsOrder.pop_front();
    }
    _textsOrder.push_back(note.id);
  }
  return *_texts.insert(note.id, std::move(texts));
}

const SharedNote& NoteListModel::sourced(qsizetype row) const {
  auto it = _held.find(row);
  if (it != _held.end()) return it->second;
  while (qsizetype(_held.size()) >= kHeldRows && !_heldOrder.empty()) {
    _held.erase(_heldOrder.front());
    _heldOrder.pop_front();
  }
  SharedNote note = _source->noteAt(row);
  // A source that cannot give the row shows an empty card with its id.
  if (!note) {
    Note placeholder;
    placeholder.id = _source->idAt(row);
    note = std::make_shared<const Note>(std::move(placeholder));
  }
  _heldOrder.push_back(row);
  return _held.emplace(row, std::move(note)).first->second;
}

void NoteListModel::forgetTexts(const QString& id) {
  if (!_texts.remove(id)) return;
  const auto at = std::find(_textsOrder.begin(), _textsOrder.end(), id);
  if (at != _textsOrder.end()) _textsOrder.erase(at);
}

void NoteListModel::setSource(std::shared_ptr<const NoteRowSource> source) {
  beginResetModel();
  QList<SharedNote> held = std::move(_notes);
  _notes = {};
  _leaving = {};
  _source = std::move(source);
  _sourceRows = _source ? _source->size() : 0;
  _held.clear();
  _heldOrder.clear();
  _texts.clear();
  _textsOrder.clear();
  endResetModel();
  releaseOffThread(std::move(held));
}

void NoteListModel::updateSource(std::shared_ptr<const NoteRowSource> next, const QList<NoteRowChange>& changes,
                                 const QSet<QString>& written) {
  if (!_source || !next) return setSource(std::move(next));
  // Rows' notes are held by position, which the changes move.
  _held.clear();
  _heldOrder.clear();
  for (const QString& id : written) forgetTexts(id);
  _source = std::move(next);
  for (const NoteRowChange& change : changes) {
    if (change.removedAt >= 0 && change.removedAt < _sourceRows) {
      beginRemoveRows({}, int(change.removedAt), int(change.removedAt));
      --_sourceRows;
      endRemoveRows();
    } else if (change.insertedAt >= 0 && change.insertedAt <= _sourceRows && change.count > 0) {
      beginInsertRows({}, int(change.insertedAt), int(change.insertedAt + change.count - 1));
      _sourceRows += change.count;
      endInsertRows();
    }
  }
  // Whatever the changes missed, the count is the source's.
  if (_sourceRows != _source->size()) setSource(_source);
  // The rows written in place show their new contents.
  for (const QString& id : written) {
    const int row = rowOf(id);
    if (row >= 0) emit dataChanged(index(row), index(row));
  }
}

bool NoteListModel::isTaskRow(int row) const {
  if (_source) return _source->isTaskAt(row);
  const Note& note = *shared(row);
  return note.status && !note.status->isEmpty();
}

int NoteListModel::rowOf(const QString& id) const {
  if (_source) return int(_source->rowOf(id));
  for (qsizetype i = 0; i < count(); ++i)
    if (shared(i)->id == id) return int(i);
  return -1;
}

void NoteListModel::announceAll() {
  _texts.clear();
  _textsOrder.clear();
  if (count() > 0) emit dataChanged(index(0), index(int(count()) - 1));
}

void NoteListModel::setNotes(const QList<SharedNote>& incoming) {
  if (_source) {
    // From a source to a whole list: nothing of the source's rows is compared.
    beginResetModel();
    _source.reset();
    _held.clear();
    _heldOrder.clear();
    _texts.clear();
    _textsOrder.clear();
    _notes = incoming;
    endResetModel();
    return;
  }
  QList<SharedNote> held = _notes;
  const QList<SharedNote>& before = held;  // read only: a write would copy it
  // The same note shared is the same row; only notes read again compare their ids.
  auto same = [](const SharedNote& a, const SharedNote& b) { return a == b || a->id == b->id; };
  const qsizetype oldN = before.size();
  const qsizetype newN = incoming.size();

  qsizetype prefix = 0;
  while (prefix < oldN && prefix < newN && same(before[prefix], incoming[prefix])) ++prefix;
  qsizetype suffix = 0;
  while (suffix < oldN - prefix && suffix < newN - prefix &&
         same(before[oldN - 1 - suffix], incoming[newN - 1 - suffix]))
    ++suffix;
  const int from = int(prefix);
  const int oldMid = int(oldN - prefix - suffix);
  const int newMid = int(newN - prefix - suffix);

  auto isRotation = [&](bool lastToFront) {
    if (oldMid != newMid || oldMid < 2) return false;
    if (lastToFront) {
      if (!same(before[from + oldMid - 1], incoming[from])) return false;
      for (int i = 0; i < oldMid - 1; ++i)
        if (!same(before[from + i], incoming[from + 1 + i])) return false;
      return true;
    }
    if (!same(before[from], incoming[from + newMid - 1])) return false;
    for (int i = 1; i < oldMid; ++i)
      if (!same(before[from + i], incoming[from + i - 1])) return false;
    return true;
  };

  // Rows of the new list whose card differs from the old one, as (new row, old row).
  auto changedRows = [&](auto oldRowOf) {
    QList<int> rows;
    for (qsizetype r = 0; r < newN; ++r) {
      const qsizetype o = oldRowOf(r);
      if (o >= 0 && !sameCard(before[o], incoming[r])) rows.append(int(r));
    }
    return rows;
  };

  QList<int> changed;
  if (oldMid == 0 && newMid == 0) {
    _notes = incoming;
    changed = changedRows([](qsizetype r) { return r; });
  } else if (double(oldMid + newMid) > kResetShare * double(std::max(oldN, newN)) && std::max(oldN, newN) > 8 &&
             !isRotation(true) && !isRotation(false)) {
    beginResetModel();
    _notes = incoming;
    _texts.clear();
    _textsOrder.clear();
    endResetModel();
    // The rows left, often a whole list of them, go on a worker.
    releaseOffThread(std::move(held));
    return;
  } else if (isRotation(true) || isRotation(false)) {
    const bool toFront = isRotation(true);
    if (toFront)
      beginMoveRows(QModelIndex(), from + oldMid - 1, from + oldMid - 1, QModelIndex(), from);
    else
      beginMoveRows(QModelIndex(), from, from, QModelIndex(), from + oldMid);
    _notes = incoming;
    endMoveRows();
    changed = changedRows([&](qsizetype r) -> qsizetype {
      if (r < from || r >= from + newMid) return r;
      if (toFront) return r == from ? from + oldMid - 1 : r - 1;
      return r == from + newMid - 1 ? from : r + 1;
    });
  } else {
    if (oldMid > 0) {
      beginRemoveRows(QModelIndex(), from, from + oldMid - 1);
      _leaving = {from, oldMid};
      endRemoveRows();
      _leaving = {};
    }
    if (newMid > 0) {
      // The old list less the rows that left, as announced so far.
      _leaving = {from, oldMid};
      beginInsertRows(QModelIndex(), from, from + newMid - 1);
      _notes = incoming;
      _leaving = {};
      endInsertRows();
    } else {
      _notes = incoming;
    }
    changed = changedRows([&](qsizetype r) -> qsizetype {
      if (r < from) return r;
      if (r >= from + newMid) return r - newMid + oldMid;
      return -1;
    });
  }

  // Forget the texts of notes that changed; those of notes that left are dropped in bulk.
  for (int r : changed) forgetTexts(incoming[r]->id);
  // Neighbouring changed rows are announced together.
  for (qsizetype i = 0; i < changed.size();) {
    qsizetype j = i;
    while (j + 1 < changed.size() && changed[j + 1] == changed[j] + 1) ++j;
    emit dataChanged(index(changed[i]), index(changed[j]));
    i = j + 1;
  }
  releaseOffThread(std::move(held));
}

void NoteListModel::addPrefetchedCards(const PrefetchedCards& cards) {
  if (_prefetched.size() + cards.size() > kMaxPrefetched) _prefetched.clear();
  for (const PrefetchedCard& card : cards) _prefetched.insert(card.note->id, card);
}

void NoteListModel::setSelectedId(const std::optional<QString>& id) {
  if (id == _selectedId) return;
  const std::optional<QString> old = _selectedId;
  _selectedId = id;
  for (const auto& which : {old, id}) {
    if (!which) continue;
    const int row = rowOf(*which);
    if (row >= 0) emit dataChanged(index(row), index(row), {SelectedRole});
  }
}

void NoteListModel::setSharedIds(const QSet<QString>& ids) {
  if (ids == _shared) return;
  _shared = ids;
  announceAll();
}

void NoteListModel::setQuery(const QString& query) {
  if (query == _query) return;
  _query = query;
  announceAll();
}

void NoteListModel::setSortField(SortField field) {
  if (field == _sortField) return;
  _sortField = field;
  announceAll();
}

void NoteListModel::setThumbFinder(std::function<QStringList(const QString&)> finder) {
  _thumbFinder = std::move(finder);
  announceAll();
}
