#include "app/data/local_store.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "app/data/literal_search.h"
#include "app/data/local_store_rows.h"
#include "app/data/sqlite_database.h"
#include "app/data/store_error.h"
#include "app/models/note_sort.h"
#include "app/models/note_view.h"
#include "app/util/local_time_converter.h"
#include "app/util/tag_rules.h"
#include "app/util/time_utils.h"
#include "app/util/ulid.h"

// The store's queries, its search, and the local writes that mark rows dirty.

using namespace local_store_rows;
using Transaction = SqliteDatabase::Transaction;

namespace {

// The index's query for the candidates holding every trigram of the query (at most
// kMaxTrigrams of them, spread over it: fewer only admit more candidates); none for a
// query shorter than a trigram, which is scanned.
constexpr qsizetype kMaxTrigrams = 24;
std::optional<QString> trigramQuery(const QString& query) {
  const QList<uint> points = query.toUcs4();
  const qsizetype count = points.size() - 2;
  if (count < 1) return std::nullopt;
  QStringList terms;
  const qsizetype step = std::max<qsizetype>(1, (count + kMaxTrigrams - 1) / kMaxTrigrams);
  for (qsizetype at = 0; at < count; at += step) {
    QString gram = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + at), 3);
    gram.replace(u'"', QStringLiteral("\"\""));
    const QString term = u'"' + gram + u'"';
    if (!terms.contains(term)) terms.append(term);
  }
  return terms.join(QStringLiteral(" AND "));
}

bool isIdCharacter(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
         c == u'-';
}

// The body links to exactly this id: a link text not continued by a longer id.
bool linksTo(const QString& body, const QString& link) {
  for (qsizetype at = body.indexOf(link, 0, Qt::CaseInsensitive); at >= 0;
       at = body.indexOf(link, at + 1, Qt::CaseInsensitive)) {
    const qsizetype end = at + link.size();
    if (end == body.size() || !isIdCharacter(body.at(end))) return true;
  }
  return false;
}

}  // namespace

// ---- Title rule --------------------------------------------------------------------------

QString LocalStore::_deriveTitle(const QString& body) {
  for (const QStringView line : QStringView(body).split(u'\n')) {
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty()) continue;
    qsizetype hashes = 0;
    while (hashes < trimmed.size() && trimmed.at(hashes) == u'#') ++hashes;
    if (hashes >= 1 && hashes <= 6 && hashes < trimmed.size() && trimmed.at(hashes).isSpace())
      return trimmed.mid(hashes).trimmed().toString();
    return trimmed.toString();
  }
  return QString();
}

// ---- Queries -----------------------------------------------------------------------------

QList<Note> LocalStore::_selectNotes(const std::string& where, const QString& bind1, const QString& bind2,
                                     const char* countSql, NoteRead read) {
  QList<Note> notes;
  if (countSql) {
    Statement count = _database().prepare(countSql);
    if (count.step()) notes.reserve(static_cast<qsizetype>(count.int64(0)));
  }
  const char* columns = read == NoteRead::whole             ? kNoteColumns
                        : read == NoteRead::withoutDocument ? kNoteColumnsWithoutDocument
                                                            : kNoteSummaryColumns;
  Statement stmt = _database().prepare(columns + where);
  if (!bind1.isNull()) stmt.bind(1, bind1);
  if (!bind2.isNull()) stmt.bind(2, bind2);
  LocalTimeConverter times;
  while (stmt.step()) {
    Note& note = notes.emplaceBack();
    readNoteRow(stmt, times, note);
    if (read != NoteRead::whole) note.bodyJson.reset();
    if (read == NoteRead::summary) note.body.reset();
  }
  return notes;
}

namespace {
constexpr const char* kListed = "WHERE deleted = 0 ORDER BY pinned DESC, updated_at DESC";
constexpr const char* kListedCount = "SELECT COUNT(*) FROM notes WHERE deleted = 0";
// A search reads every body: in the table's own order, not through the list's index (which
// would visit the rows in a random order, a seek per row); the hits are put in the list's
// order after, cheaper than SQLite's sorter of whole rows.
constexpr const char* kSearched =
    "NOT INDEXED WHERE deleted = 0 AND (contains_literal(title, ?1) OR contains_literal(body, ?1))";
// The search index's candidates, in rowid order.
constexpr const char* kSearchCandidates = "SELECT rowid FROM notes_search WHERE notes_search MATCH ?1";
// One candidate confirmed by the rule and read.
constexpr const char* kSearchedCandidate =
    "WHERE rowid = ?1 AND deleted = 0 AND (contains_literal(title, ?2) OR contains_literal(body, ?2))";
// Up to this many candidates are each read by their rowid and sorted; more are met by a walk
// of the list's index in its order, which hands the first hits over at once.
constexpr qsizetype kFewCandidates = 1500;
// Before the index is asked, the top of the list is matched row by row: up to this many rows
// for each hit of the first page wanted, and past this many a hit only while at least one
// row in kLookAheadPerHit held one.
constexpr qsizetype kLookAheadPerHit = 8;
constexpr qsizetype kLookAheadTrial = 1;
// At most this many hits are looked for so (a first page of the whole list is not).
constexpr qsizetype kLookAheadHits = 200;

// The list's order as the list's index gives it: ties go by id.
bool listedFirst(const Note& a, const Note& b) {
  if (listedBefore(a, b)) return true;
  return !listedBefore(b, a) && a.id < b.id;
}

void sortListed(QList<Note>& notes) {
  const QList<Note>& read = notes;
  std::vector<qsizetype> order(size_t(read.size()));
  std::iota(order.begin(), order.end(), qsizetype(0));
  // Positions are sorted, and each note moved once: moving whole notes in the sort costs more.
  auto before = [&](qsizetype a, qsizetype b) { return listedFirst(read[a], read[b]); };
  if (std::is_sorted(order.begin(), order.end(), before)) return;
  std::stable_sort(order.begin(), order.end(), before);
  QList<Note> sorted;
  sorted.reserve(read.size());
  for (qsizetype i : order) sorted.append(std::move(notes[i]));
  notes = std::move(sorted);
}

// The summary columns with each row's rowid after them.
const std::string& summaryColumnsWithRowid() {
  static const std::string columns = [] {
    std::string text = kNoteSummaryColumns;
    text.insert(text.rfind(" FROM "), ", rowid");
    return text;
  }();
  return columns;
}
constexpr int kRowidColumn = 20;

// Whether a rowid is among the candidates: a bit each over their span, or a binary search
// when they are spread too thinly for that.
class RowidSet {
 public:
  explicit RowidSet(const std::vector<qint64>& sorted) : _sorted(sorted) {
    if (sorted.empty()) return;
    _base = sorted.front();
    const quint64 span = quint64(sorted.back() - _base) + 1;
    if (span > quint64(64) * sorted.size() + (1u << 20)) return;
    _bits.assign(size_t(span / 64 + 1), 0);
    for (qint64 rowid : sorted) _bits[size_t(rowid - _base) / 64] |= quint64(1) << (quint64(rowid - _base) % 64);
  }
  bool contains(qint64 rowid) const {
    if (_bits.empty()) return std::binary_search(_sorted.begin(), _sorted.end(), rowid);
    if (rowid < _base) return false;
    const quint64 at = quint64(rowid - _base);
    return at / 64 < _bits.size() && (_bits[size_t(at / 64)] >> (at % 64) & 1) != 0;
  }

 private:
  const std::vector<qint64>& _sorted;
  qint64 _base = 0;
  std::vector<quint64> _bits;
};

// A read that sees one snapshot throughout, without taking the write lock; inside a
// transaction already open it reads that one's.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(SqliteDatabase& db) : _db(db), _own(sqlite3_get_autocommit(db.handle()) != 0) {
    if (_own) _db.exec("BEGIN DEFERRED");
  }
  ~ReadSnapshot() {
    if (_own && sqlite3_get_autocommit(_db.handle()) == 0) sqlite3_exec(_db.handle(), "COMMIT", nullptr, nullptr, nullptr);
  }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  SqliteDatabase& _db;
  bool _own;
};

// Hands a sorted list over in pieces of `first`, then `chunk` notes.
void handOver(QList<Note>&& notes, qsizetype first, qsizetype chunk, const std::function<void(QList<Note>&&)>& onChunk) {
  if (notes.size() <= first) {
    if (!notes.isEmpty()) onChunk(std::move(notes));
    return;
  }
  for (qsizetype at = 0; at < notes.size();) {
    const qsizetype n = std::min(at == 0 ? first : chunk, notes.size() - at);
    QList<Note> piece;
    piece.reserve(n);
    for (qsizetype i = at; i < at + n; ++i) piece.append(std::move(notes[i]));
    onChunk(std::move(piece));
    at += n;
  }
}
}  // namespace

QList<Note> LocalStore::listNotes() { return _selectNotes(kListed, QString(), QString(), kListedCount); }

QList<Note> LocalStore::listNotesWithoutDocuments() {
  return _selectNotes(kListed, QString(), QString(), kListedCount, NoteRead::withoutDocument);
}

QList<Note> LocalStore::listDeletedNotes() {
  return _selectNotes("WHERE deleted = 1 ORDER BY updated_at DESC", QString(), QString());
}

QList<Note> LocalStore::searchNotes(const QString& query) {
  const QString trimmed = query.trimmed();
  if (trimmed.isEmpty()) return listNotes();
  QList<Note> notes = _selectNotes(kSearched, trimmed, QString(), nullptr);
  sortListed(notes);
  return notes;
}

QList<Note> LocalStore::listNoteSummaries(int limit) {
  if (limit < 0) return _selectNotes(kListed, QString(), QString(), kListedCount, NoteRead::summary);
  return _selectNotes(std::string(kListed) + " LIMIT " + std::to_string(limit), QString(), QString(), nullptr,
                      NoteRead::summary);
}

QList<Note> LocalStore::listReminderTasks() {
  Statement stmt = _database().prepare(kReminderTasksRead);
  QList<Note> notes;
  while (stmt.step()) {
    Note& note = notes.emplaceBack();
    note.id = stmt.text(0);
    note.title = stmt.text(1);
    note.status = stmt.optText(2);
    note.dueAtIso = stmt.optText(3);
    note.reminderAtIso = stmt.optText(4);
    note.body.reset();
    note.bodyJson.reset();
  }
  return notes;
}

QList<Note> LocalStore::listPositionedNotes() {
  return _selectNotes(kPositionedWhere, QString(), QString(), nullptr, NoteRead::withoutDocument);
}

void LocalStore::forEachNoteSummaryChunk(qsizetype chunk, const std::function<void(QList<Note>&&)>& onChunk) {
  chunk = std::max<qsizetype>(1, chunk);
  Statement stmt = _database().prepare(std::string(kNoteSummaryColumns) + kListed);
  LocalTimeConverter times;
  QList<Note> notes;
  notes.reserve(chunk);
  while (stmt.step()) {
    Note& note = notes.emplaceBack();
    readNoteRow(stmt, times, note);
    note.body.reset();
    note.bodyJson.reset();
    if (notes.size() == chunk) {
      onChunk(std::move(notes));
      notes = QList<Note>();
      notes.reserve(chunk);
    }
  }
  if (!notes.isEmpty()) onChunk(std::move(notes));
}

QList<Note> LocalStore::searchNoteSummaries(const QString& query) {
  const QString trimmed = query.trimmed();
  if (trimmed.isEmpty()) return listNoteSummaries();
  QList<Note> hits;
  forEachSearchHitChunk(trimmed, 1 << 20, 1 << 20, [&](QList<Note>&& chunk) { hits.append(std::move(chunk)); });
  return hits;
}

void LocalStore::forEachSearchHitChunk(const QString& query, qsizetype first, qsizetype chunk,
                                       const std::function<void(QList<Note>&&)>& onChunk,
                                       const std::function<void(std::vector<qint64>&&)>& onKeys) {
  first = std::max<qsizetype>(1, first);
  chunk = std::max<qsizetype>(1, chunk);
  const QString trimmed = query.trimmed();
  if (trimmed.isEmpty()) {
    handOver(listNoteSummaries(), first, chunk, onChunk);
    return;
  }
  SqliteDatabase& db = _database();
  // One snapshot for the candidates and their rows.
  const ReadSnapshot snapshot(db);
  const std::optional<QString> trigrams = searchIndexReady() ? trigramQuery(trimmed) : std::nullopt;
  if (!trigrams) {
    QList<Note> notes = _selectNotes(kSearched, trimmed, QString(), nullptr, NoteRead::summary);
    sortListed(notes);
    handOver(std::move(notes), first, chunk, onChunk);
    return;
  }
  LocalTimeConverter times;
  const std::string needle = trimmed.toStdString();
  Statement rows = db.prepare(summaryColumnsWithRowid() + kListed);
  // A row of the list is a hit when its title holds the query, else its body.
  auto isHit = [&](qint64 rowid) {
    if (containsLiteral(rows.view(1), needle)) return true;
    Statement body = db.prepare("SELECT body FROM notes WHERE rowid = ?1");
    body.bind(1, rowid);
    return body.step() && containsLiteral(body.view(0), needle);
  };
  auto take = [&](QList<Note>& into) {
    Note& note = into.emplaceBack();
    readNoteRow(rows, times, note);
    note.body.reset();
    note.bodyJson.reset();
  };
  // Hits of the walk: notes, or only their keys.
  struct Walked {
    QList<Note> notes;
    std::vector<qint64> keys;
    qsizetype size() const { return onlyKeys ? qsizetype(keys.size()) : notes.size(); }
    bool onlyKeys = false;
  };
  auto takeWalked = [&](Walked& into) {
    if (!into.onlyKeys) return take(into.notes);
    const std::string_view status = rows.view(6);
    into.keys.push_back(listedKey(rows.int64(kRowidColumn), !status.empty()));
  };
  auto handWalked = [&](Walked&& walked) {
    if (walked.onlyKeys)
      onKeys(std::move(walked.keys));
    else
      onChunk(std::move(walked.notes));
  };
  // The index names up to twice a first page of candidates before the list is looked at (a
  // common word's are far more, and naming them all would hold its first hits back). Fewer
  // than a first page cannot fill one from the top of the list: they are read alone. A few
  // more still let the top of the list be matched first, but only at their rows.
  std::vector<qint64> candidates;
  Statement named = db.prepare(kSearchCandidates);
  named.bind(1, *trigrams);
  bool allNamed = false;
  const qsizetype namedFirst = std::min(2 * first, kFewCandidates);
  while (!allNamed && qsizetype(candidates.size()) <= namedFirst) {
    if (named.step())
      candidates.push_back(named.int64(0));
    else
      allNamed = true;
  }
  auto readCandidates = [&] {
    QList<Note> notes;
    const std::string candidate = std::string(kNoteSummaryColumns) + kSearchedCandidate;
    for (qint64 rowid : candidates) {
      Statement stmt = db.prepare(candidate);
      stmt.bind(1, rowid).bind(2, trimmed);
      if (stmt.step()) readNoteRow(stmt, times, notes.emplaceBack());
    }
    for (Note& note : notes) note.body.reset(), note.bodyJson.reset();
    sortListed(notes);
    handOver(std::move(notes), first, chunk, onChunk);
  };
  if (allNamed && qsizetype(candidates.size()) < first) {
    readCandidates();
    return;
  }
  // Known whole, the candidates tell the rows of the list that cannot be hits.
  if (allNamed) std::sort(candidates.begin(), candidates.end());
  const std::optional<RowidSet> few = allNamed ? std::optional<RowidSet>(std::in_place, candidates) : std::nullopt;
  auto mayHit = [&](qint64 rowid) { return (!few || few->contains(rowid)) && isHit(rowid); };

  // The top of the list is matched row by row first: a common word's first hits are among
  // its first rows, found long before the index has named every candidate (some 200,000
  // of a million notes). A word that is not common stops looking after a few rows.
  QList<Note> ahead;
  qsizetype looked = 0;
  bool rowsLeft = true;
  const qsizetype lookFor = std::min(first, kLookAheadHits);
  while (ahead.size() < lookFor && looked < kLookAheadPerHit * lookFor &&
         (looked < kLookAheadTrial * lookFor || ahead.size() * kLookAheadPerHit >= lookFor)) {
    if (!rows.step()) {
      rowsLeft = false;
      break;
    }
    ++looked;
    if (mayHit(rows.int64(kRowidColumn))) take(ahead);
  }
  if (!rowsLeft) {
    handOver(std::move(ahead), first, chunk, onChunk);
    return;
  }
  const bool handedAhead = ahead.size() == first;
  if (handedAhead) {
    onChunk(std::move(ahead));
    ahead = QList<Note>();
  }
  if (!allNamed)
    while (named.step()) candidates.push_back(named.int64(0));
  if (!handedAhead && qsizetype(candidates.size()) <= kFewCandidates) {
    readCandidates();
    return;
  }
  // Many candidates (or the first hits already handed over): the list's index in its order,
  // on from the rows looked at (whose hits are those found ahead), a candidate's body read
  // only when its title does not hold the query.
  std::sort(candidates.begin(), candidates.end());
  const RowidSet wanted(candidates);
  // The hits found ahead go as notes; past the first page, keys when they are asked for.
  if (!handedAhead && !ahead.isEmpty() && onKeys) {
    onChunk(std::move(ahead));
    ahead = QList<Note>();
  }
  Walked walked{std::move(ahead), {}, onKeys != nullptr};
  qsizetype target = handedAhead || walked.onlyKeys ? chunk : first;
  while (rows.step()) {
    const qint64 rowid = rows.int64(kRowidColumn);
    if (!wanted.contains(rowid) || !isHit(rowid)) continue;
    takeWalked(walked);
    if (walked.size() == target) {
      handWalked(std::move(walked));
      walked = Walked{{}, {}, onKeys != nullptr};
      target = chunk;
    }
  }
  if (walked.size() > 0) handWalked(std::move(walked));
}

namespace {

// Each row of a statement of the note columns' places handed over as a note without its
// document, until `onNote` answers false.
void handNoteRows(Statement& stmt, const std::function<bool(Note&&)>& onNote) {
  LocalTimeConverter times;
  while (stmt.step()) {
    Note note;
    readNoteRow(stmt, times, note);
    note.bodyJson.reset();
    if (!onNote(std::move(note))) return;
  }
}

}  // namespace

void LocalStore::forEachNoteWithoutDocument(const std::function<bool(Note&&)>& onNote) {
  Statement stmt = _database().prepare(std::string(kNoteColumnsWithoutDocument) + kListed);
  handNoteRows(stmt, onNote);
}

void LocalStore::forEachNoteWithBodyHolding(const std::optional<QString>& needle,
                                            const std::function<bool(Note&&)>& onNote) {
  // The body's place of the summary columns: a body without the needle is neither turned
  // into text nor held. contains_literal ignores ASCII case, a superset of the needle's
  // matches, and finds it many times faster than instr, which compares at every character.
  Statement stmt = _database().prepare(
      needle ? std::string("SELECT id, title, slug, tags, published, pinned, status, due_at, reminder_at, priority, "
                           "created_at, updated_at, CASE WHEN contains_literal(body, ?1) THEN body END, NULL, published_at, "
                           "lat, lon, location_at, created_lat, created_lon FROM notes ") +
                   kListed
             : std::string(kNoteSummaryColumns) + kListed);
  if (needle) stmt.bind(1, *needle);
  handNoteRows(stmt, onNote);
}

namespace {

// The live notes among the ids, read with `columns`; without their bodies unless `bodies`.
QList<Note> liveNotesByIds(SqliteDatabase& db, const char* columns, const QStringList& ids, bool bodies) {
  QList<Note> notes;
  LocalTimeConverter times;
  // The unary + keeps SQLite off the list's index (deleted first), which it would scan whole
  // for each chunk: the ids are found by the primary key.
  forIdChunks(db, (std::string(columns) + "WHERE +deleted = 0 AND id IN (").c_str(), ids, [&](const Statement& row) {
    Note& note = notes.emplaceBack();
    readNoteRow(row, times, note);
    if (!bodies) note.body.reset();
    note.bodyJson.reset();
  });
  return notes;
}

}  // namespace

QList<Note> LocalStore::notesWithoutDocuments(const QStringList& ids) {
  return liveNotesByIds(_database(), kNoteColumnsWithoutDocument, ids, true);
}

QList<Note> LocalStore::noteSummaries(const QStringList& ids) {
  return liveNotesByIds(_database(), kNoteSummaryColumns, ids, false);
}

qint64 LocalStore::listedNoteCount() {
  Statement stmt = _database().prepare(kListedCount);
  return stmt.step() ? stmt.int64(0) : 0;
}

bool LocalStore::listsMoreNotesThan(qint64 count) {
  // Counts no further than one past `count`: a large library is not walked whole to answer.
  Statement stmt = _database().prepare("SELECT COUNT(*) FROM (SELECT 1 FROM notes WHERE deleted = 0 LIMIT ?1)");
  stmt.bind(1, std::max<qint64>(0, count) + 1);
  return stmt.step() && stmt.int64(0) > count;
}

void LocalStore::forEachListedKeyChunk(qsizetype chunk, const std::function<void(std::vector<qint64>&&)>& onChunk) {
  chunk = std::max<qsizetype>(1, chunk);
  Statement stmt = _database().prepare(std::string("SELECT rowid, status IS NOT NULL AND status <> '' FROM notes ") +
                                       kListed);
  std::vector<qint64> keys;
  keys.reserve(size_t(chunk));
  while (stmt.step()) {
    keys.push_back(listedKey(stmt.int64(0), stmt.int64(1) != 0));
    if (qsizetype(keys.size()) == chunk) {
      onChunk(std::move(keys));
      keys = {};
      keys.reserve(size_t(chunk));
    }
  }
  if (!keys.empty()) onChunk(std::move(keys));
}

std::vector<qint64> LocalStore::viewKeys(const NoteView& view, const QDateTime& now, const std::function<bool()>& stop,
                                         const std::function<void(std::vector<qint64>&&)>& onPinned) {
  // Only the columns the view's rules and order read, from the list's index alone.
  const bool titles = view.sort.field == SortField::title;
  const bool tags = view.tag || (view.filter && QuickFilter::Value(*view.filter) == QuickFilter::untagged);
  const bool created = view.sort.field == SortField::created;
  const bool updated = view.sort.field == SortField::updated;
  Statement stmt = _database().prepare(
      std::string("SELECT rowid, pinned, status, due_at, published, ") + (titles ? "title" : "NULL") + ", " +
      (tags ? "tags" : "NULL") + ", " + (created ? "created_at" : "NULL") + ", " + (updated ? "updated_at" : "NULL") +
      " FROM notes " + kListed);
  struct Keyed {
    qint64 key;
    NoteSortKey sortKey;
  };
  std::vector<Keyed> keyed;
  auto before = [&](const Keyed& a, const Keyed& b) { return NoteSortKey::before(a.sortKey, b.sortKey, view.sort); };
  // Sorts the keys from `from` on: the pinned ones are in order already.
  auto sortFrom = [&](size_t from) {
    const auto start = keyed.begin() + qsizetype(from);
    if (!std::is_sorted(start, keyed.end(), before)) std::stable_sort(start, keyed.end(), before);
  };
  auto keysOf = [&](size_t count) {
    std::vector<qint64> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i) keys.push_back(keyed[i].key);
    return keys;
  };
  std::optional<size_t> pinnedEnd;
  LocalTimeConverter times;
  Note note;
  for (qint64 row = 0; stmt.step(); ++row) {
    if (stop && (row & 4095) == 0 && stop()) throw StoreError("Nobody reads the list any more");
    note.pinned = stmt.int64(1) != 0;
    if (!note.pinned && !pinnedEnd) {
      pinnedEnd = keyed.size();
      sortFrom(0);
      if (onPinned && !keyed.empty()) onPinned(keysOf(keyed.size()));
    }
    note.status = stmt.optText(2);
    note.dueAtIso = stmt.optText(3);
    note.published = stmt.int64(4) != 0;
    if (titles) note.title = stmt.text(5);
    if (tags) note.tags = decodeTags(stmt, 6);
    if (created) note.createdAt = parseLocalInstant(stmt.optText(7), times);
    if (updated) note.updatedAt = parseLocalInstant(stmt.optText(8), times);
    if (!view.shows(note, now)) continue;
    keyed.push_back({listedKey(stmt.int64(0), note.status && !note.status->isEmpty()), NoteSortKey::of(note, view.sort)});
  }
  sortFrom(pinnedEnd.value_or(0));
  return keysOf(keyed.size());
}

void LocalStore::forEachNoteSummaryOfRowids(const std::vector<qint64>& rowids,
                                            const std::function<void(qint64 rowid, Note&&)>& onNote) {
  SqliteDatabase& db = _database();
  LocalTimeConverter times;
  for (size_t start = 0; start < rowids.size(); start += size_t(kIdChunk)) {
    const size_t count = std::min(size_t(kIdChunk), rowids.size() - start);
    // By rowid, not through the list's index (which the deleted flag would pick, and scan whole).
    Statement stmt = db.prepare(summaryColumnsWithRowid() + "NOT INDEXED WHERE deleted = 0 AND rowid IN (" +
                                placeholders(qsizetype(count)) + ")");
    for (size_t i = 0; i < count; ++i) stmt.bind(int(i + 1), rowids[start + i]);
    while (stmt.step()) {
      Note note;
      readNoteRow(stmt, times, note);
      note.body.reset();
      note.bodyJson.reset();
      onNote(stmt.int64(kRowidColumn), std::move(note));
    }
  }
}

namespace {
constexpr const char* kListedPlace =
    "SELECT rowid, status IS NOT NULL AND status <> '', pinned, updated_at, id, deleted FROM notes WHERE ";
std::optional<LocalStore::ListedPlace> readPlace(Statement& stmt) {
  if (!stmt.step()) return std::nullopt;
  return LocalStore::ListedPlace{LocalStore::listedKey(stmt.int64(0), stmt.int64(1) != 0), stmt.int64(2) != 0,
                                 stmt.text(3), stmt.text(4), stmt.int64(5) == 0};
}
}  // namespace

std::optional<LocalStore::ListedPlace> LocalStore::listedPlaceOfRowid(qint64 rowid) {
  Statement stmt = _database().prepare(std::string(kListedPlace) + "rowid = ?1");
  stmt.bind(1, rowid);
  return readPlace(stmt);
}

std::optional<LocalStore::ListedPlace> LocalStore::listedPlaceOfId(const QString& id) {
  Statement stmt = _database().prepare(std::string(kListedPlace) + "id = ?1");
  stmt.bind(1, id);
  return readPlace(stmt);
}

bool LocalStore::placedBefore(const ListedPlace& a, const ListedPlace& b) {
  if (a.pinned != b.pinned) return a.pinned;
  if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
  return a.id < b.id;
}

void LocalStore::_noteWritten(const QString& id) {
  _changeLog.append({++_changeSerial, id});
  if (_changeLog.size() > kChangeLogSize) {
    const qsizetype drop = kChangeLogSize / 2;
    _changeForgotten = _changeLog.at(drop - 1).first;
    _changeLog.remove(0, drop);
  }
}

LocalStore::NoteChanges LocalStore::noteChangesSince(qint64 mark) const {
  NoteChanges changes;
  if (mark < _changeForgotten || mark > _changeSerial) {
    changes.all = true;
    return changes;
  }
  for (auto it = _changeLog.crbegin(); it != _changeLog.crend() && it->first > mark; ++it) changes.ids.insert(it->second);
  return changes;
}

std::optional<Note> LocalStore::getNote(const QString& id) {
  Statement stmt = _database().prepare(std::string(kNoteColumns) + "WHERE id = ?1");
  stmt.bind(1, id);
  if (!stmt.step()) return std::nullopt;
  LocalTimeConverter times;
  Note note;
  readNoteRow(stmt, times, note);
  return note;
}

std::optional<QString> LocalStore::noteBody(const QString& id) {
  Statement stmt = _database().prepare("SELECT body FROM notes WHERE id = ?1");
  stmt.bind(1, id);
  if (!stmt.step()) return std::nullopt;
  return stmt.text(0);
}

bool LocalStore::isNoteDeleted(const QString& id) {
  Statement stmt = _database().prepare("SELECT deleted FROM notes WHERE id = ?1");
  stmt.bind(1, id);
  return stmt.step() && stmt.int64(0) != 0;
}

QList<Note> LocalStore::backlinks(const QString& id) {
  if (id.isEmpty()) return {};
  // The text finds candidates; a link counts only when the id is not continued by
  // another id character, so note "12" does not collect the links to "123".
  const QString link = QStringLiteral("corvel://note/") + id;
  QList<Note> candidates =
      _selectNotes("NOT INDEXED WHERE deleted = 0 AND id != ?1 AND contains_literal(body, ?2) "
                   "ORDER BY updated_at DESC",
                   id, link);
  candidates.removeIf([&](const Note& note) { return !linksTo(note.body.value_or(QString()), link); });
  return candidates;
}

QStringList LocalStore::allNoteIds() {
  Statement stmt = _database().prepare("SELECT id FROM notes WHERE deleted = 0");
  QStringList ids;
  while (stmt.step()) ids.append(stmt.text(0));
  return ids;
}

QList<QVariantMap> LocalStore::noteLinkSuggestions() {
  Statement stmt =
      _database().prepare("SELECT id, title FROM notes WHERE deleted = 0 ORDER BY updated_at DESC LIMIT 600");
  QList<QVariantMap> suggestions;
  while (stmt.step())
    suggestions.append(QVariantMap{{QStringLiteral("id"), stmt.text(0)}, {QStringLiteral("title"), stmt.text(1)}});
  return suggestions;
}

QList<Tag> LocalStore::allTags() {
  SqliteDatabase& db = _database();
  // Paths as the entries' keys: a counted tag replaces a mirror entry of exactly its text.
  // The counts go by the lower-cased UTF-8 text: a tag of ASCII letters only (nearly all)
  // is lower-cased in place, without a QString for every tag of every note.
  std::unordered_map<std::string, qint64> lowerCounts;
  {
    std::string key;
    const auto countText = [&](const QString& tag) {
      if (!tag.isEmpty()) ++lowerCounts[tag.toLower().toStdString()];
    };
    const auto countUtf8 = [&](std::string_view tag) {
      if (tag.empty()) return;
      key.assign(tag);
      for (char& c : key) {
        if (static_cast<unsigned char>(c) >= 0x80) return countText(QString::fromUtf8(tag.data(), qsizetype(tag.size())));
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      }
      ++lowerCounts[key];
    };
    std::vector<std::string_view> plain;
    Statement stmt = db.prepare("SELECT tags FROM notes WHERE deleted = 0");
    while (stmt.step()) {
      if (!stmt.isText(0)) continue;
      const std::string_view text = stmt.view(0);
      if (text.empty() || text == "[]") continue;
      // A column that is not of the plain form is read in full; the tags of a partial
      // pass would be counted twice, so its counts wait until the form is known.
      plain.clear();
      if (forEachPlainTag(text, [&](std::string_view tag) { plain.push_back(tag); })) {
        for (std::string_view tag : plain) countUtf8(tag);
      } else {
        for (const QString& tag : decodeTags(stmt, 0)) countText(tag);
      }
    }
  }
  QHash<QString, qint64> counts;
  counts.reserve(qsizetype(lowerCounts.size()));
  for (const auto& [lower, count] : lowerCounts) counts.insert(QString::fromStdString(lower), count);
  QHash<QString, qint64> entries;
  {
    Statement stmt = db.prepare("SELECT path, note_count FROM tags");
    while (stmt.step()) {
      const QString path = stmt.text(0);
      if (!path.isEmpty()) entries.insert(path, stmt.int64(1));
    }
  }
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) entries.insert(it.key(), it.value());

  QList<std::pair<QString, Tag>> keyed;
  keyed.reserve(entries.size());
  for (auto it = entries.cbegin(); it != entries.cend(); ++it)
    keyed.append({it.key().toLower(), Tag{it.key(), it.value()}});
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<Tag> tags;
  tags.reserve(keyed.size());
  for (auto& entry : keyed) tags.append(std::move(entry.second));
  return tags;
}

QStringList LocalStore::recentTags() {
  QStringList out;
  QSet<QString> taken;
  {
    Statement stmt =
        _database().prepare("SELECT tags FROM notes WHERE deleted = 0 ORDER BY updated_at DESC LIMIT 300");
    while (stmt.step()) {
      for (const QString& tag : decodeTags(stmt, 0)) {
        const QString lower = tag.toLower();
        if (lower.isEmpty() || taken.contains(lower)) continue;
        taken.insert(lower);
        out.append(lower);
      }
    }
  }
  for (const Tag& tag : allTags()) {
    const QString lower = tag.path.toLower();
    if (taken.contains(lower)) continue;
    taken.insert(lower);
    out.append(tag.path);
  }
  return out;
}

std::optional<QString> LocalStore::tagIdForPath(const QString& path) {
  Statement stmt = _database().prepare("SELECT id FROM tags WHERE path = ?1 LIMIT 1");
  stmt.bind(1, path);
  if (!stmt.step()) return std::nullopt;
  return stmt.text(0);
}

// ---- Local writes ------------------------------------------------------------------------

Note LocalStore::upsertNoteLocal(const QString& body, const QStringList& tags) {
  return upsertNoteLocal(body, tags, UpsertOptions{});
}

Note LocalStore::upsertNoteLocal(const QString& body, const QStringList& tags, const UpsertOptions& options) {
  SqliteDatabase& db = _database();
  const QString now = nowIso();
  const QString title = _deriveTitle(body);
  const bool hasPosition = options.lat && options.lon;
  const std::string tagsText = encodeTags(tags);
  QString id;
  if (!options.id) {
    id = Ulid::generate();
    Statement stmt = db.prepare(
        "INSERT INTO notes (id, title, slug, body, body_json, tags, published, published_at, pinned, lat, lon, "
        "location_at, created_lat, created_lon, created_at, updated_at, dirty, deleted) "
        "VALUES (?1, ?2, '', ?3, ?4, ?5, 0, NULL, 0, ?6, ?7, ?8, ?6, ?7, ?9, ?9, 1, 0)");
    stmt.bind(1, id).bind(2, title).bind(3, body).bind(4, options.bodyJson.value_or(QString())).bind(5, tagsText);
    if (hasPosition) stmt.bind(6, *options.lat).bind(7, *options.lon).bind(8, now);
    stmt.bind(9, now).run();
  } else {
    id = *options.id;
    Statement stmt = db.prepare(
        "UPDATE notes SET title = ?2, body = ?3, body_json = COALESCE(?4, body_json), tags = ?5, "
        "updated_at = ?6, dirty = 1, "
        "lat = CASE WHEN ?7 THEN ?8 ELSE lat END, "
        "lon = CASE WHEN ?7 THEN ?9 ELSE lon END, "
        "location_at = CASE WHEN ?7 THEN ?6 ELSE location_at END, "
        "created_lat = CASE WHEN ?7 AND created_lat IS NULL AND created_lon IS NULL THEN ?8 ELSE created_lat END, "
        "created_lon = CASE WHEN ?7 AND created_lat IS NULL AND created_lon IS NULL THEN ?9 ELSE created_lon END "
        "WHERE id = ?1");
    stmt.bind(1, id).bind(2, title).bind(3, body).bind(4, options.bodyJson).bind(5, tagsText).bind(6, now);
    stmt.bind(7, hasPosition);
    if (hasPosition) stmt.bind(8, *options.lat).bind(9, *options.lon);
    stmt.run();
  }
  _noteWritten(id);
  auto saved = getNote(id);
  if (!saved) throw StoreError("There is no note " + id.toStdString() + " to save");
  return *saved;
}

void LocalStore::_updateNote(const char* assignments, const QString& id, const std::optional<QString>& value) {
  // ?1 is the id, ?2 now, ?3 the optional value of the assignments.
  Statement stmt = _database().prepare(std::string("UPDATE notes SET ") + assignments +
                                       ", updated_at = ?2, dirty = 1 WHERE id = ?1");
  stmt.bind(1, id).bind(2, nowIso());
  if (value) stmt.bind(3, *value);
  stmt.run();
  _noteWritten(id);
}

void LocalStore::setNoteTaskLocal(const QString& id, const std::optional<QString>& status,
                                  const std::optional<QString>& dueAtIso, const std::optional<QString>& reminderAtIso,
                                  qint64 priority) {
  Statement stmt = _database().prepare(
      "UPDATE notes SET status = ?3, due_at = ?4, reminder_at = ?5, priority = ?6, updated_at = ?2, dirty = 1 "
      "WHERE id = ?1");
  stmt.bind(1, id).bind(2, nowIso()).bind(3, status).bind(4, dueAtIso).bind(5, reminderAtIso).bind(6, priority);
  stmt.run();
  _noteWritten(id);
}

void LocalStore::setNotePinnedLocal(const QString& id, bool pinned) {
  _updateNote(pinned ? "pinned = 1" : "pinned = 0", id);
}

void LocalStore::setNotePublishedLocal(const QString& id, bool published) {
  _updateNote(published ? "published = 1, published_at = ?2" : "published = 0, published_at = NULL", id);
}

void LocalStore::setNotePublishedAtLocal(const QString& id, const QString& iso) {
  _updateNote("published = 1, published_at = ?3", id, iso);
}

void LocalStore::setNoteCreatedAtLocal(const QString& id, const QString& iso) {
  _updateNote("created_at = ?3", id, iso);
}

void LocalStore::setNoteLocationLocal(const QString& id, double lat, double lon) {
  Statement stmt = _database().prepare(
      "UPDATE notes SET lat = ?3, lon = ?4, location_at = ?2, updated_at = ?2, dirty = 1, "
      "created_lat = CASE WHEN created_lat IS NULL AND created_lon IS NULL THEN ?3 ELSE created_lat END, "
      "created_lon = CASE WHEN created_lat IS NULL AND created_lon IS NULL THEN ?4 ELSE created_lon END "
      "WHERE id = ?1");
  stmt.bind(1, id).bind(2, nowIso()).bind(3, lat).bind(4, lon).run();
  _noteWritten(id);
}

void LocalStore::setNoteTagsLocal(const QString& id, const QStringList& tags) {
  _updateNote("tags = ?3", id, QString::fromStdString(encodeTags(tags)));
}

void LocalStore::deleteNoteLocal(const QString& id) { _updateNote("deleted = 1", id); }

void LocalStore::restoreNoteLocal(const QString& id) { _updateNote("deleted = 0", id); }

void LocalStore::purgeNoteLocal(const QString& id) {
  Statement stmt = _database().prepare("DELETE FROM notes WHERE id = ?1 AND deleted = 1");
  stmt.bind(1, id).run();
  _noteWritten(id);
}

int LocalStore::_rewriteLiveNoteTags(const std::function<QStringList(const QStringList&)>& rewrite) {
  SqliteDatabase& db = _database();
  Transaction tx(db);
  QList<std::pair<QString, QStringList>> changed;
  {
    Statement stmt = db.prepare("SELECT id, tags FROM notes WHERE deleted = 0");
    while (stmt.step()) {
      const QStringList tags = decodeTags(stmt, 1);
      QStringList next = rewrite(tags);
      if (next != tags) changed.append({stmt.text(0), std::move(next)});
    }
  }
  for (const auto& [id, tags] : changed) setNoteTagsLocal(id, tags);
  tx.commit();
  return static_cast<int>(changed.size());
}

int LocalStore::renameTagLocal(const QString& oldPath, const QString& newPath) {
  // The hashtags in the bodies move with the tags: the next edit of a note reads its
  // tags from its text again and would bring the old tag back.
  SqliteDatabase& db = _database();
  Transaction tx(db);
  struct Rewrite {
    QString id;
    QStringList tags;
    std::optional<QString> body;
  };
  QList<Rewrite> changed;
  {
    // A body can hold the hashtag only where it holds "#" and the path; contains_literal
    // ignores the case of ASCII letters alone, so a path with other letters reads every body.
    bool ascii = true;
    for (QChar c : oldPath) ascii = ascii && c.unicode() < 0x80;
    Statement stmt = db.prepare(
        "SELECT id, tags, CASE WHEN ?1 IS NULL OR contains_literal(body, ?1) THEN body END FROM notes "
        "WHERE deleted = 0");
    stmt.bind(1, ascii ? std::optional<QString>(u'#' + oldPath) : std::nullopt);
    while (stmt.step()) {
      const QStringList tags = decodeTags(stmt, 1);
      QStringList nextTags = renameTagInList(tags, oldPath, newPath);
      std::optional<QString> nextBody;
      if (const std::optional<QString> body = stmt.optText(2)) {
        QString renamed = renameHashtagsInMarkdown(*body, oldPath, newPath);
        if (renamed != *body) nextBody = std::move(renamed);
      }
      if (nextTags != tags || nextBody) changed.append({stmt.text(0), std::move(nextTags), std::move(nextBody)});
    }
  }
  for (const Rewrite& note : changed) {
    if (!note.body) {
      setNoteTagsLocal(note.id, note.tags);
      continue;
    }
    // The page's document JSON still holds the old text; the Markdown holds over it, so
    // the note is shown from its Markdown until the page stores a document again.
    Statement stmt = db.prepare(
        "UPDATE notes SET title = ?3, body = ?4, body_json = '', tags = ?5, updated_at = ?2, dirty = 1 WHERE id = ?1");
    stmt.bind(1, note.id).bind(2, nowIso()).bind(3, _deriveTitle(*note.body)).bind(4, *note.body);
    stmt.bind(5, QString::fromStdString(encodeTags(note.tags))).run();
    _noteWritten(note.id);
  }
  tx.commit();
  return static_cast<int>(changed.size());
}

int LocalStore::deleteTagLocal(const QString& path) {
  return _rewriteLiveNoteTags([&](const QStringList& tags) { return removeTagFromList(tags, path); });
}

