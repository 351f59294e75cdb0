/*
 * Keeps a library's notes, tags, legacy tasks and sync positions in one SQLite file. open() hands
 * out a single shared store after checking and migrating the file. Local edits stamp a new update
 * time and set dirty; the outbox turns dirty rows into payloads, and after a push the rows still
 * equal to their payload are cleared. Remote merges replace clean rows and leave dirty ones alone.
 * Note writes report to _noteWritten(), from which noteChangesSince() tells a reader what to
 * reload. Once a store is closed, calls that reach _database() throw StoreError.
 */
#include "app/data/local_store.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "app/data/literal_search.h"
#include "app/data/sqlite_database.h"
#include "app/data/store_error.h"
#include "app/models/json_fields.h"
#include "app/models/note_sort.h"
#include "app/util/local_time_converter.h"
#include "app/util/tag_rules.h"
#include "app/util/time_utils.h"
#include "app/util/ulid.h"

using Json = LocalStore::Json;
using Statement = SqliteDatabase::Statement;
using Transaction = SqliteDatabase::Transaction;

namespace {

// ---- Schema ----------------------------------------------------------------------------

constexpr const char* kCreateNotes =
    "CREATE TABLE IF NOT EXISTS notes ("
    "id TEXT PRIMARY KEY, "
    "title TEXT NOT NULL DEFAULT '', "
    "slug TEXT NOT NULL DEFAULT '', "
    "body TEXT NOT NULL DEFAULT '', "
    "body_json TEXT NOT NULL DEFAULT '', "
    "tags TEXT NOT NULL DEFAULT '[]', "
    "published INTEGER NOT NULL DEFAULT 0, "
    "published_at TEXT, "
    "pinned INTEGER NOT NULL DEFAULT 0, "
    "status TEXT, "
    "due_at TEXT, "
    "reminder_at TEXT, "
    "priority INTEGER NOT NULL DEFAULT 0, "
    "lat REAL, "
    "lon REAL, "
    "location_at TEXT, "
    "created_lat REAL, "
    "created_lon REAL, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "dirty INTEGER NOT NULL DEFAULT 0, "
    "deleted INTEGER NOT NULL DEFAULT 0)";

constexpr const char* kCreateTasks =
    "CREATE TABLE IF NOT EXISTS tasks ("
    "id TEXT PRIMARY KEY, "
    "title TEXT NOT NULL DEFAULT '', "
    "body TEXT NOT NULL DEFAULT '', "
    "tags TEXT NOT NULL DEFAULT '[]', "
    "priority INTEGER NOT NULL DEFAULT 0, "
    "completed INTEGER NOT NULL DEFAULT 0, "
    "completed_at TEXT, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "dirty INTEGER NOT NULL DEFAULT 0, "
    "deleted INTEGER NOT NULL DEFAULT 0)";

// Holds the sync position and the last sync time of a scope as texts, under keys with a "cursor::"
// or "last_synced_at::" prefix.
constexpr const char* kCreateMeta = "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)";

// The server's tags by their ids. A renamed tag is recognised because its id stays while its path
// differs from the one stored here. The string holds two statements, so it has to go through
// exec(): SQLite prepares just the first statement of a text.
constexpr const char* kCreateTagMirror =
    "CREATE TABLE IF NOT EXISTS tags ("
    "id TEXT PRIMARY KEY, "
    "parent_id TEXT, "
    "name TEXT NOT NULL DEFAULT '', "
    "path TEXT NOT NULL DEFAULT '', "
    "note_count INTEGER NOT NULL DEFAULT 0, "
    "pinned INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS idx_tags_path ON tags(path)";

// Indexes of our own queries: the note list's order, the newest-first listings and the
// outbox. They add no columns, so every reader of the schema sees it unchanged.
//
// The list's index holds every column of a list row but the body and its document, so the
// list without bodies and the tag counts read only the index (a tenth of the file) instead
// of every page of the table; it replaces the plain index of the list's order.
constexpr const char* kQueryIndexes =
    "CREATE INDEX IF NOT EXISTS idx_notes_rows ON notes(deleted, pinned DESC, updated_at DESC, id, title, slug, "
    "tags, published, status, due_at, reminder_at, priority, created_at, published_at, lat, lon, location_at, "
    "created_lat, created_lon);"
    "DROP INDEX IF EXISTS idx_notes_list;"
    "CREATE INDEX IF NOT EXISTS idx_notes_updated ON notes(deleted, updated_at DESC);"
    "CREATE INDEX IF NOT EXISTS idx_notes_dirty ON notes(dirty) WHERE dirty = 1";

// ---- Rows ------------------------------------------------------------------------------

// Column order of every note read; _noteFromRow reads by these positions.
constexpr const char* kNoteColumns =
    "SELECT id, title, slug, tags, published, pinned, status, due_at, reminder_at, priority, created_at, "
    "updated_at, body, body_json, published_at, lat, lon, location_at, created_lat, created_lon FROM notes ";
// The same positions with the two large columns left unread.
constexpr const char* kNoteSummaryColumns =
    "SELECT id, title, slug, tags, published, pinned, status, due_at, reminder_at, priority, created_at, "
    "updated_at, NULL, NULL, published_at, lat, lon, location_at, created_lat, created_lon FROM notes ";

// The common form of a tags column, an array of plain texts without escapes, read without
// building a JSON document; none for anything else.
// Calls onTag with the UTF-8 text of each tag of a tags column in the common form, an array
// of plain texts without escapes; false (having called it for some) for anything else.
template <typename OnTag>
bool forEachPlainTag(std::string_view text, OnTag onTag) {
  // The last character is known to be "]" from here on, so the first skipBlanks() stops inside the
  // text and the text[at] after it is in range.
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
  size_t at = 1;
  const auto skipBlanks = [&] {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\t' || text[at] == '\r')) ++at;
  };
  skipBlanks();
  if (text[at] == ']') return at + 1 == text.size();
  while (true) {
    if (text[at] != '"') return false;
    const size_t start = ++at;
    while (at < text.size() && text[at] != '"') {
      const auto c = static_cast<unsigned char>(text[at]);
      // An escape would need decoding, and a raw control character is not valid in a JSON string;
      // both are left to the full parser.
      if (c == '\\' || c < 0x20) return false;
      ++at;
    }
    if (at >= text.size()) return false;
    // The tag is a view into `text`, so it lives no longer than the row's column. A caller that
    // gets false in the end has to discard what it collected.
    onTag(text.substr(start, at - start));
    ++at;
    skipBlanks();
    if (at >= text.size()) return false;
    if (text[at] == ']') return at + 1 == text.size();
    if (text[at] != ',') return false;
    ++at;
    skipBlanks();
    if (at >= text.size()) return false;
  }
}

// The common form of a tags column read without building a JSON document; none for anything else.
std::optional<QStringList> decodePlainTagArray(std::string_view text) {
  QStringList tags;
  const bool plain = forEachPlainTag(
      text, [&](std::string_view tag) { tags.append(QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size()))); });
  if (!plain) return std::nullopt;
  return tags;
}

// Three stages, cheapest first: nothing to do for an empty array, then the plain reader, then a
// JSON parse with exceptions turned off. Text that is no JSON array gives an empty list rather
// than an error, so one bad column does not stop a whole list from loading.
QStringList decodeTags(const Statement& row, int column) {
  if (!row.isText(column)) return {};
  const std::string_view text = row.view(column);
  if (text.empty() || text == "[]") return {};
  if (auto plain = decodePlainTagArray(text)) return std::move(*plain);
  const Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
  if (!parsed.is_array()) return {};
  QStringList tags;
  tags.reserve(static_cast<qsizetype>(parsed.size()));
  for (const Json& tag : parsed) tags.append(json_fields::textForm(tag));
  return tags;
}

// Writes compact JSON and leaves non-ASCII letters as they are, so a tag without quotes,
// backslashes or control characters comes back through the plain reader. Bytes that are not valid
// UTF-8 are replaced, where the default handler would throw.
std::string encodeTags(const QStringList& tags) {
  return json_fields::textArray(tags).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json tagsArray(const Statement& row, int column) { return json_fields::textArray(decodeTags(row, column)); }

// Fills a default note in place: a bulk read builds each note inside its list.
void readNoteRow(const Statement& row, LocalTimeConverter& times, Note& note) {
  // The numbers are positions in both kNoteColumns and kNoteSummaryColumns: a column added in the
  // middle of one has to be added to the other at the same place, and the numbers here have to
  // shift with it.
  note.id = row.text(0);
  note.title = row.text(1);
  note.slug = row.text(2);
  note.tags = decodeTags(row, 3);
  note.published = row.int64(4) != 0;
  note.pinned = row.int64(5) != 0;
  note.status = row.optText(6);
  note.dueAtIso = row.optText(7);
  note.reminderAtIso = row.optText(8);
  note.priority = row.int64(9);
  note.createdAtIso = row.optText(10);
  note.createdAt = parseLocalInstant(note.createdAtIso, times);
  note.updatedAtIso = row.optText(11);
  note.updatedAt = parseLocalInstant(note.updatedAtIso, times);
  note.body = row.text(12);
  note.bodyJson = row.text(13);
  note.publishedAt = row.optText(14);
  note.lat = row.optDouble(15);
  note.lon = row.optDouble(16);
  note.locationAt = row.optText(17);
  note.createdLat = row.optDouble(18);
  note.createdLon = row.optDouble(19);
}

// Keeps SQL NULL apart from an empty text: a cleared due date goes out as null, not as "".
Json textOrNull(const Statement& row, int column) {
  return row.isNull(column) ? Json(nullptr) : Json(row.utf8(column));
}

Json numberOrNull(const Statement& row, int column) {
  const auto value = row.optDouble(column);
  return value ? Json(*value) : Json(nullptr);
}

// The "id" and "updated_at" texts of a pushed payload; none when either is missing.
std::optional<std::pair<std::string, std::string>> payloadVersion(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto id = payload.find("id");
  const auto updatedAt = payload.find("updated_at");
  if (id == payload.end() || !id->is_string() || updatedAt == payload.end() || !updatedAt->is_string())
    return std::nullopt;
  return std::make_pair(id->get<std::string>(), updatedAt->get<std::string>());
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

std::string placeholders(qsizetype count) {
  std::string list;
  list.reserve(static_cast<size_t>(count) * 2);
  for (qsizetype i = 0; i < count; ++i) list += i == 0 ? "?" : ",?";
  return list;
}

constexpr qsizetype kIdChunk = 500;

// Runs `select` (ending in "IN (") over the ids in chunks, handing each row to `onRow`.
template <typename OnRow>
void forIdChunks(SqliteDatabase& db, const char* select, const QStringList& ids, OnRow onRow) {
  // 1200 ids run as 500, 500 and 200, which keeps each statement under SQLite's limit on
  // parameters (999 in older builds); no ids run no query. Rows come in SQLite's order, not in
  // that of `ids`, and an id without a row is passed over.
  for (qsizetype start = 0; start < ids.size(); start += kIdChunk) {
    const qsizetype count = std::min(kIdChunk, ids.size() - start);
    Statement stmt = db.prepare(std::string(select) + placeholders(count) + ")");
    for (qsizetype i = 0; i < count; ++i) stmt.bind(static_cast<int>(i + 1), ids.at(start + i));
    while (stmt.step()) onRow(stmt);
  }
}

// One server tag object as a mirror row; none for an entry that cannot be read.
struct MirrorRow {
  QString id;
  std::optional<QString> parentId;
  QString name;
  QString path;
  qint64 count = 0;
  bool pinned = false;
};

// A missing or null name or path reads as empty, while one of another type rejects the entry, so a
// malformed tag is left out of the mirror instead of breaking the batch. The id must be a text. A
// count that is no number stays 0, and a pinned that is no boolean reads as false.
std::optional<MirrorRow> mirrorRowFromJson(const Json& tag) {
  if (!tag.is_object()) return std::nullopt;
  const auto id = tag.find("id");
  if (id == tag.end() || !id->is_string()) return std::nullopt;
  const auto textOrEmpty = [&](const char* key) -> std::optional<QString> {
    const auto it = tag.find(key);
    if (it == tag.end() || it->is_null()) return QString();
    if (!it->is_string()) return std::nullopt;
    return json_fields::qtext(it->get<std::string>());
  };
  MirrorRow row;
  row.id = json_fields::qtext(id->get<std::string>());
  if (const auto parent = tag.find("parent_id"); parent != tag.end() && !parent->is_null())
    row.parentId = json_fields::textForm(*parent);
  const auto name = textOrEmpty("name");
  const auto path = textOrEmpty("path");
  if (!name || !path) return std::nullopt;
  row.name = *name;
  row.path = *path;
  if (const auto count = tag.find("count"); count != tag.end() && count->is_number())
    row.count = json_fields::truncateNumber(*count);
  if (const auto pinned = tag.find("pinned"); pinned != tag.end()) row.pinned = pinned->is_boolean() && pinned->get<bool>();
  return row;
}

// The name is joined to the documents directory by open() and deleteDatabaseFile(), so a separator
// or ".." would reach a file outside it. A name that fails throws before anything is opened,
// closed or removed.
void checkFileName(const QString& dbFile) {
  if (dbFile.isEmpty() || dbFile == QLatin1String(".") || dbFile == QLatin1String("..") ||
      dbFile.contains(u'/') || dbFile.contains(u'\\') || dbFile.contains(QChar(0)))
    throw StoreError("Not a database file name: " + dbFile.toStdString());
}

// The one slot for the store in use, built at the first call. open() and deleteDatabaseFile()
// change it without a lock, so they belong on one thread.
std::shared_ptr<LocalStore>& openStore() {
  static std::shared_ptr<LocalStore> store;
  return store;
}

}  // namespace

// ---- Files -------------------------------------------------------------------------------

QString LocalStore::documentsDirectory() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty() || !QDir().mkpath(dir)) throw StoreError("No documents directory for the library databases");
  // Opens the directory to its owner alone. The result is not tested, so where permissions cannot
  // be set the path is still returned.
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return dir;
}

std::shared_ptr<LocalStore> LocalStore::open(const QString& dbFile) {
  checkFileName(dbFile);
  auto& slot = openStore();
  // Asking again for the open file returns the same store, which keeps one connection and one
  // change log for it. A closed store does not qualify and is opened afresh.
  if (slot && slot->_dbFile == dbFile && slot->isOpen()) return slot;
  if (slot) {
    // Closed explicitly because others may still hold the shared pointer: resetting the slot alone
    // would leave the old connection open. Those holders get StoreError from then on.
    slot->_close();
    slot.reset();
  }
  const QString path = QDir(documentsDirectory()).filePath(dbFile);
  auto db = std::make_unique<SqliteDatabase>(path);
  const std::optional<DatabaseDamage> damage = DatabaseDamage::check(*db, path);
  // Nothing in it can be read: using it would write a new database over what is left.
  if (damage && damage->unreadable) throw StoreError("Cannot open " + path.toStdString() + ": " + damage->problem.toStdString());
  std::shared_ptr<LocalStore> store(new LocalStore(std::move(db), dbFile));
  store->_damage = damage;
  store->_migrate();
  // Set last: if the damage check or the migration throws, the slot stays empty and the next
  // open() begins anew.
  slot = store;
  return store;
}

void LocalStore::deleteDatabaseFile(const QString& dbFile) {
  checkFileName(dbFile);
  auto& slot = openStore();
  if (slot && slot->_dbFile == dbFile) {
    slot->_close();
    slot.reset();
  }
  const QDir dir(documentsDirectory());
  // A write-ahead log left behind would belong to the deleted database but bear the name a new one
  // looks for, so the companions go with the file.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const QString path = dir.filePath(dbFile + QLatin1String(suffix));
    if (QFile::exists(path)) QFile::remove(path);  // a file that stays is not worth failing for
  }
}

LocalStore::LocalStore(std::unique_ptr<SqliteDatabase> db, QString dbFile)
    : _db(std::move(db)), _dbFile(std::move(dbFile)) {}

LocalStore::~LocalStore() = default;

bool LocalStore::isOpen() const { return _db && _db->isOpen(); }

void LocalStore::_close() {
  if (_db) _db->close();
}

SqliteDatabase& LocalStore::_database() {
  // A store closed by open() or deleteDatabaseFile() while someone still holds it ends here with
  // an exception, before a closed connection is used.
  if (!isOpen()) throw StoreError("The library database is closed");
  return *_db;
}

// Brings a file of an earlier version up to date in one transaction, so that its tables and its
// version number change together. The steps run in order, and each adds what its version brought:
// a file at 4 gets the task columns (below 5), the location (below 6) and the created location
// (below 7).
void LocalStore::_migrate() {
  SqliteDatabase& db = _database();
  // These run before the transaction because SQLite cannot switch to the write-ahead log inside
  // one and ignores foreign_keys there.
  db.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON");
  // The search queries call contains_literal, which belongs to the connection and is not stored in
  // the file, so it is registered at each opening.
  registerLiteralSearch(db.handle());
  Transaction tx(db);
  qint64 version = 0;
  {
    Statement stmt = db.prepare("PRAGMA user_version");
    if (stmt.step()) version = stmt.int64(0);
  }
  // A new file reports 0 and gets the complete tables at once. A column added by an upgrade step
  // must therefore also stand in the CREATE texts, or new and upgraded files would differ.
  if (version == 0) {
    db.exec(kCreateNotes);
    db.exec(kCreateTasks);
    db.exec(kCreateMeta);
    db.exec(kCreateTagMirror);
  } else {
    if (version < 2) db.exec("ALTER TABLE notes ADD COLUMN pinned INTEGER NOT NULL DEFAULT 0");
    if (version < 3) db.exec(kCreateTagMirror);
    if (version < 4) db.exec("ALTER TABLE notes ADD COLUMN body_json TEXT NOT NULL DEFAULT ''");
    if (version < 5)
      db.exec(
          "ALTER TABLE notes ADD COLUMN status TEXT;"
          "ALTER TABLE notes ADD COLUMN due_at TEXT;"
          "ALTER TABLE notes ADD COLUMN reminder_at TEXT;"
          "ALTER TABLE notes ADD COLUMN priority INTEGER NOT NULL DEFAULT 0");
    if (version < 6)
      db.exec(
          "ALTER TABLE notes ADD COLUMN lat REAL;"
          "ALTER TABLE notes ADD COLUMN lon REAL;"
          "ALTER TABLE notes ADD COLUMN location_at TEXT");
    // Notes that already have a position take it as the one they were created at; without this,
    // the next position they receive would be recorded as such.
    if (version < 7)
      db.exec(
          "ALTER TABLE notes ADD COLUMN created_lat REAL;"
          "ALTER TABLE notes ADD COLUMN created_lon REAL;"
          "UPDATE notes SET created_lat = lat, created_lon = lon WHERE lat IS NOT NULL AND lon IS NOT NULL "
          "AND created_lat IS NULL AND created_lon IS NULL");
  }
  // A file of a later version is used as it is: writing 7 into it would make that later
  // version run its upgrades again.
  if (version <= kSchemaVersion) db.exec(kQueryIndexes);
  if (version < kSchemaVersion) db.exec("PRAGMA user_version = 7");
  tx.commit();
}

// ---- Title rule --------------------------------------------------------------------------

QString LocalStore::_deriveTitle(const QString& body) {
  // The first line that is not blank gives the title. One to six "#" followed by a space are a
  // heading mark and are dropped, so a body starting with "## Plan" gives "Plan"; "#tag" and a
  // line with seven "#" stay whole.
  for (const QStringView line : QStringView(body).split(u'\n')) {
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty()) continue;
    qsizetype hashes = 0;
    while (hashes < trimmed.size() && trimmed.at(hashes) == u'#') ++hashes;
    // The size test keeps a line of nothing but "#" as its own title and guards the at(hashes)
    // that follows it.
    if (hashes >= 1 && hashes <= 6 && hashes < trimmed.size() && trimmed.at(hashes).isSpace())
      return trimmed.mid(hashes).trimmed().toString();
    return trimmed.toString();
  }
  return QString();
}

// ---- Queries -----------------------------------------------------------------------------

QList<Note> LocalStore::_selectNotes(const std::string& where, const QString& bind1, const QString& bind2,
                                     const char* countSql, bool withBodies) {
  QList<Note> notes;
  // The count is a hint for reserving space, so that a long list is not moved as it grows. The
  // searches pass none, as their number of hits is not known beforehand.
  if (countSql) {
    Statement count = _database().prepare(countSql);
    if (count.step()) notes.reserve(static_cast<qsizetype>(count.int64(0)));
  }
  Statement stmt = _database().prepare((withBodies ? kNoteColumns : kNoteSummaryColumns) + where);
  if (!bind1.isNull()) stmt.bind(1, bind1);
  if (!bind2.isNull()) stmt.bind(2, bind2);
  LocalTimeConverter times;
  while (stmt.step()) {
    Note& note = notes.emplaceBack();
    readNoteRow(stmt, times, note);
    if (!withBodies) {
      // Back to "none", so a reader can tell a body that was left out from one that is empty.
      note.body.reset();
      note.bodyJson.reset();
    }
  }
  return notes;
}

namespace {
// The order matches the leading columns of idx_notes_rows, so SQLite can walk the index instead of
// sorting. updated_at is compared as text.
constexpr const char* kListed = "WHERE deleted = 0 ORDER BY pinned DESC, updated_at DESC";
constexpr const char* kListedCount = "SELECT COUNT(*) FROM notes WHERE deleted = 0";
// A search reads every body: in the table's own order, not through the list's index (which
// would visit the rows in a random order, a seek per row); the hits are put in the list's
// order after, cheaper than SQLite's sorter of whole rows.
constexpr const char* kSearched =
    "NOT INDEXED WHERE deleted = 0 AND (contains_literal(title, ?1) OR contains_literal(body, ?1))";

void sortListed(QList<Note>& notes) {
  const QList<Note>& read = notes;
  std::vector<qsizetype> order(size_t(read.size()));
  std::iota(order.begin(), order.end(), qsizetype(0));
  // Positions are sorted, and each note moved once: moving whole notes in the sort costs more.
  auto before = [&](qsizetype a, qsizetype b) { return listedBefore(read[a], read[b]); };
  if (std::is_sorted(order.begin(), order.end(), before)) return;
  std::stable_sort(order.begin(), order.end(), before);
  QList<Note> sorted;
  sorted.reserve(read.size());
  for (qsizetype i : order) sorted.append(std::move(notes[i]));
  notes = std::move(sorted);
}
}  // namespace

QList<Note> LocalStore::listNotes() { return _selectNotes(kListed, QString(), QString(), kListedCount); }

// The query is matched literally, so "%" and "_" find themselves. A blank one gives the full list;
// otherwise the hits in title or body are collected in table order and sorted afterwards, since
// kSearched has no ORDER BY.
QList<Note> LocalStore::searchNotes(const QString& query) {
  const QString trimmed = query.trimmed();
  if (trimmed.isEmpty()) return listNotes();
  QList<Note> notes = _selectNotes(kSearched, trimmed);
  sortListed(notes);
  return notes;
}

QList<Note> LocalStore::listNoteSummaries(int limit) {
  // A negative limit means no limit; 0 gives an empty list. The limit is an int, so writing it
  // into the SQL below brings in no outside text.
  if (limit < 0) return _selectNotes(kListed, QString(), QString(), kListedCount, false);
  return _selectNotes(std::string(kListed) + " LIMIT " + std::to_string(limit), QString(), QString(), nullptr, false);
}

QList<Note> LocalStore::searchNoteSummaries(const QString& query) {
  const QString trimmed = query.trimmed();
  if (trimmed.isEmpty()) return listNoteSummaries();
  QList<Note> notes = _selectNotes(kSearched, trimmed, QString(), nullptr, false);
  sortListed(notes);
  return notes;
}

// Ids of deleted or absent notes are left out, and the result follows SQLite's order, so a caller
// has to match the notes by their id.
QList<Note> LocalStore::noteSummaries(const QStringList& ids) {
  QList<Note> notes;
  LocalTimeConverter times;
  forIdChunks(_database(), (std::string(kNoteSummaryColumns) + "WHERE deleted = 0 AND id IN (").c_str(), ids,
              [&](const Statement& row) {
                Note& note = notes.emplaceBack();
                readNoteRow(row, times, note);
                note.body.reset();
                note.bodyJson.reset();
              });
  return notes;
}

// Logs a written id under a rising serial number. Were kChangeLogSize 4, the fifth entry would
// drop serials 1 and 2 and set _changeForgotten to 2: marks 2 to 5 can still be answered, while
// mark 1 now gets "all".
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
  // A mark older than the log, or beyond the present serial as one taken from an earlier store may
  // be, cannot be answered with ids, so the reader is told to reload everything. A mark equal to
  // _changeForgotten still works, since whatever came after it is in the log.
  if (mark < _changeForgotten || mark > _changeSerial) {
    changes.all = true;
    return changes;
  }
  // Serials rise along the log, so going backwards can stop at the first one not above the mark.
  for (auto it = _changeLog.crbegin(); it != _changeLog.crend() && it->first > mark; ++it) changes.ids.insert(it->second);
  return changes;
}

// The query does not test `deleted`, so a deleted note is still found until its deletion has been
// pushed.
std::optional<Note> LocalStore::getNote(const QString& id) {
  Statement stmt = _database().prepare(std::string(kNoteColumns) + "WHERE id = ?1");
  stmt.bind(1, id);
  if (!stmt.step()) return std::nullopt;
  LocalTimeConverter times;
  Note note;
  readNoteRow(stmt, times, note);
  return note;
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

// Merges two sources: counts taken from the live notes and the mirror's note_count. With "work" at
// 9 and "home" at 2 in the mirror and three live notes tagged "work", the result has "work" at 3
// and "home" at 2, sorted by lower-cased path.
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
        // A byte from 0x80 up belongs to a letter that ASCII folding cannot lower, so the whole
        // tag is started over through QString and the half-folded key is dropped.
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
        // The views point into the row's text, which is gone at the next step(), so they are
        // counted before it.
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

// Tags of the 300 latest notes come first, newest note first, then the rest in the order of
// allTags(). `taken` goes by lower case, so "Work" in a note hides "work" in the second group. The
// first group is given in lower case, the second as its path is written.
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

// Inserts a note under a fresh ULID when options.id is none and updates the named one otherwise.
// Both ways mark the row dirty, log it and read it back, so the caller gets what is stored,
// including columns it did not pass.
Note LocalStore::upsertNoteLocal(const QString& body, const QStringList& tags, const UpsertOptions& options) {
  SqliteDatabase& db = _database();
  const QString now = nowIso();
  const QString title = _deriveTitle(body);
  // A latitude without a longitude, or the reverse, counts as no position.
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
    // Left unbound, parameters 6 to 8 are NULL, so a new note without a position has empty
    // location columns.
    if (hasPosition) stmt.bind(6, *options.lat).bind(7, *options.lon).bind(8, now);
    stmt.bind(9, now).run();
  } else {
    id = *options.id;
    // ?7 tells whether a position came along; without one the five location columns keep their
    // values. created_lat and created_lon are filled just while both are NULL, so the first known
    // position stays. A body_json that is none keeps the stored document through COALESCE, while
    // an empty text replaces it.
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
  // An UPDATE that matches no row is no error in SQLite, so an unknown id shows up here.
  if (!saved) throw StoreError("There is no note " + id.toStdString() + " to save");
  return *saved;
}

// `assignments` becomes part of the SQL, so it has to be fixed text such as "pinned = 1"; anything
// variable goes in as `value`. An id without a row changes nothing and raises no error.
void LocalStore::_updateNote(const char* assignments, const QString& id, const std::optional<QString>& value) {
  // ?1 is the id, ?2 now, ?3 the optional value of the assignments.
  Statement stmt = _database().prepare(std::string("UPDATE notes SET ") + assignments +
                                       ", updated_at = ?2, dirty = 1 WHERE id = ?1");
  stmt.bind(1, id).bind(2, nowIso());
  if (value) stmt.bind(3, *value);
  stmt.run();
  _noteWritten(id);
}

// Writes all four fields together: a status, due date or reminder passed as none is cleared, not
// kept.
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
  // ?2 is the time of the edit, so published_at equals updated_at; withdrawing a note removes the
  // date.
  _updateNote(published ? "published = 1, published_at = ?2" : "published = 0, published_at = NULL", id);
}

void LocalStore::setNotePublishedAtLocal(const QString& id, const QString& iso) {
  _updateNote("published = 1, published_at = ?3", id, iso);
}

void LocalStore::setNoteCreatedAtLocal(const QString& id, const QString& iso) {
  _updateNote("created_at = ?3", id, iso);
}

void LocalStore::setNoteLocationLocal(const QString& id, double lat, double lon) {
  // SQLite evaluates the right-hand sides against the old row, so both tests on created_lat and
  // created_lon see the values from before this update, and ?3 and ?4 are taken as a pair or not
  // at all.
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

// The row stays, dirty and marked as deleted, so that the deletion can be pushed; markNotesClean()
// removes it afterwards. Until then the listings hide it by testing deleted = 0.
void LocalStore::deleteNoteLocal(const QString& id) { _updateNote("deleted = 1", id); }

// Treats the rewrite as the user's own edit: changed notes get a new update time and become dirty,
// so they are pushed. Notes whose tags come back equal are not touched, and the return value
// counts the others.
int LocalStore::_rewriteLiveNoteTags(const std::function<QStringList(const QStringList&)>& rewrite) {
  SqliteDatabase& db = _database();
  Transaction tx(db);
  // Collected first and written after the read has ended, since changing rows under an open SELECT
  // may disturb what it still returns.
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
  return _rewriteLiveNoteTags([&](const QStringList& tags) { return renameTagInList(tags, oldPath, newPath); });
}

int LocalStore::deleteTagLocal(const QString& path) {
  return _rewriteLiveNoteTags([&](const QStringList& tags) { return removeTagFromList(tags, path); });
}

// ---- Outbox ------------------------------------------------------------------------------

namespace {

// The push payload of a note or legacy task row, read from these columns in this order.
const char* const kNotePayloadColumns =
    "id, body, body_json, tags, published_at, pinned, status, due_at, reminder_at, priority, created_at, "
    "updated_at, deleted, lat, lon, location_at, created_lat, created_lon";
const char* const kTaskPayloadColumns = "id, body, tags, priority, completed, created_at, updated_at, deleted";

// Serves both ends of a push: dirtyNotePayloads() hands it out, and markClean() builds it again to
// see whether the row is unchanged. A field added here needs its column at the same position in
// kNotePayloadColumns. Title and slug are not sent.
Json notePayload(const Statement& stmt) {
  Json payload = Json::object();
  payload["id"] = stmt.utf8(0);
  payload["body"] = stmt.utf8(1);
  payload["body_json"] = stmt.utf8(2);
  payload["tags"] = tagsArray(stmt, 3);
  payload["published_at"] = textOrNull(stmt, 4);
  payload["pinned"] = stmt.int64(5) != 0;
  payload["status"] = textOrNull(stmt, 6);
  payload["due_at"] = textOrNull(stmt, 7);
  payload["reminder_at"] = textOrNull(stmt, 8);
  payload["priority"] = stmt.int64(9);
  payload["created_at"] = stmt.utf8(10);
  payload["updated_at"] = stmt.utf8(11);
  payload["deleted"] = stmt.int64(12) != 0;
  payload["lat"] = numberOrNull(stmt, 13);
  payload["lon"] = numberOrNull(stmt, 14);
  payload["location_at"] = textOrNull(stmt, 15);
  payload["created_lat"] = numberOrNull(stmt, 16);
  payload["created_lon"] = numberOrNull(stmt, 17);
  return payload;
}

Json taskPayload(const Statement& stmt) {
  Json payload = Json::object();
  payload["id"] = stmt.utf8(0);
  payload["body"] = stmt.utf8(1);
  payload["tags"] = tagsArray(stmt, 2);
  payload["priority"] = stmt.int64(3);
  payload["completed"] = stmt.int64(4) != 0;
  payload["created_at"] = stmt.utf8(5);
  payload["updated_at"] = stmt.utf8(6);
  payload["deleted"] = stmt.int64(7) != 0;
  return payload;
}

using PayloadOf = Json (*)(const Statement&);

// Deleted rows are included while they are dirty, as a deletion has to be pushed too. `table` and
// `columns` become part of the SQL and so have to be fixed texts.
std::vector<Json> dirtyPayloads(SqliteDatabase& db, const char* table, const char* columns, PayloadOf payloadOf) {
  Statement stmt = db.prepare(std::string("SELECT ") + columns + " FROM " + table + " WHERE dirty = 1 ORDER BY rowid");
  std::vector<Json> payloads;
  while (stmt.step()) payloads.push_back(payloadOf(stmt));
  return payloads;
}

// Clears the marks of the rows still at their pushed version. The update time alone does not
// tell: two writes within one millisecond share it, so the row must still read as the payload.
void markClean(SqliteDatabase& db, const char* table, const char* columns, PayloadOf payloadOf,
               const std::vector<Json>& payloads) {
  if (payloads.empty()) return;
  const std::string name(table);
  Transaction tx(db);
  QStringList ids;
  for (const Json& payload : payloads)
    if (const auto version = payloadVersion(payload)) ids.append(QString::fromStdString(version->first));
  ids.removeDuplicates();
  QHash<QString, Json> current;
  forIdChunks(db, (std::string("SELECT ") + columns + " FROM " + name + " WHERE id IN (").c_str(), ids,
              [&](const Statement& row) { current.insert(row.text(0), payloadOf(row)); });
  for (const Json& payload : payloads) {
    const auto version = payloadVersion(payload);
    if (!version) continue;
    const auto it = current.constFind(QString::fromStdString(version->first));
    // Compares the whole payload. A note pushed with the body "a" and changed to "b" within the
    // same millisecond has an equal updated_at but another body, so it stays dirty and goes out
    // next time.
    if (it == current.cend() || *it != payload) continue;
    // At most one of the two statements applies: a pushed deletion takes its row away for good, a
    // live row just loses its mark.
    db.prepare("DELETE FROM " + name + " WHERE id = ?1 AND deleted = 1 AND updated_at = ?2")
        .bind(1, version->first)
        .bind(2, version->second)
        .run();
    db.prepare("UPDATE " + name + " SET dirty = 0 WHERE id = ?1 AND deleted = 0 AND updated_at = ?2")
        .bind(1, version->first)
        .bind(2, version->second)
        .run();
  }
  tx.commit();
}

}  // namespace

std::vector<Json> LocalStore::dirtyNotePayloads() {
  return dirtyPayloads(_database(), "notes", kNotePayloadColumns, notePayload);
}

std::vector<Json> LocalStore::dirtyTaskPayloads() {
  return dirtyPayloads(_database(), "tasks", kTaskPayloadColumns, taskPayload);
}

void LocalStore::markNotesClean(const std::vector<Json>& payloads) {
  markClean(_database(), "notes", kNotePayloadColumns, notePayload, payloads);
  // A pushed deletion leaves the table now.
  for (const Json& payload : payloads)
    if (const auto version = payloadVersion(payload)) _noteWritten(QString::fromStdString(version->first));
}

void LocalStore::markTasksClean(const std::vector<Json>& payloads) {
  markClean(_database(), "tasks", kTaskPayloadColumns, taskPayload, payloads);
}

// ---- Merge -------------------------------------------------------------------------------

void LocalStore::mergeRemoteNotesBatch(const QList<Note>& notes, bool force) {
  // Takes a remote note when it is new here, or when the local row is clean and older. A dirty row
  // wins even with `force`, which lifts the time test alone. At equal times the local row stays:
  // 10:00 against 10:00 is skipped.
  if (notes.isEmpty()) return;
  SqliteDatabase& db = _database();
  Transaction tx(db);

  struct LocalRow {
    QString updatedAt;
    bool dirty;
  };
  QHash<QString, LocalRow> local;
  QStringList ids;
  ids.reserve(notes.size());
  for (const Note& note : notes) ids.append(note.id);
  ids.removeDuplicates();
  forIdChunks(db, "SELECT id, updated_at, dirty FROM notes WHERE id IN (", ids, [&](const Statement& row) {
    local.insert(row.text(0), LocalRow{row.text(1), row.int64(2) != 0});
  });

  // Built once: the statement cache is looked up by the text, once a note.
  static const std::string kInsert =
      "INSERT OR REPLACE INTO notes (id, title, slug, body, body_json, tags, published, published_at, pinned, "
      "status, due_at, reminder_at, priority, lat, lon, location_at, created_lat, created_lon, created_at, "
      "updated_at, dirty, deleted) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, 0, 0)";
  const QString now = nowIso();
  for (const Note& note : notes) {
    const auto it = local.constFind(note.id);
    if (it != local.cend()) {
      if (it->dirty) continue;
      if (!force) {
        const auto remoteTime = parseInstant(note.updatedAtIso);
        const auto localTime = parseInstant(it->updatedAt);
        // A remote note without a readable time cannot prove to be newer, so the existing row
        // stays. An unreadable local time gives way instead, as the next line tests localTime
        // first.
        if (!remoteTime) continue;
        if (localTime && !(*remoteTime > *localTime)) continue;
      }
    }
    const auto present = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    // Both time columns are NOT NULL. A missing update time becomes the time of this merge, and a
    // missing creation time becomes the update time.
    const QString updatedAt = present(note.updatedAtIso) ? *note.updatedAtIso : now;
    const QString createdAt = present(note.createdAtIso) ? *note.createdAtIso : updatedAt;
    Statement stmt = db.prepare(kInsert);
    stmt.bind(1, note.id).bind(2, note.title).bind(3, note.slug);
    stmt.bind(4, note.body.value_or(QString())).bind(5, note.bodyJson.value_or(QString()));
    stmt.bind(6, encodeTags(note.tags)).bind(7, note.publishedAt.has_value() || note.published);
    stmt.bind(8, note.publishedAt).bind(9, note.pinned);
    stmt.bind(10, note.status).bind(11, note.dueAtIso).bind(12, note.reminderAtIso).bind(13, note.priority);
    stmt.bind(14, note.lat).bind(15, note.lon).bind(16, note.locationAt);
    stmt.bind(17, note.createdLat).bind(18, note.createdLon).bind(19, createdAt).bind(20, updatedAt);
    stmt.run();
    // A later copy of the same note in this batch is weighed against the one just written.
    local.insert(note.id, LocalRow{updatedAt, false});
    _noteWritten(note.id);
  }
  tx.commit();
}

void LocalStore::mergeRemoteNotesDeleteBatch(const QStringList& ids, const QString& deletedAtIso) {
  Q_UNUSED(deletedAtIso);  // the time of the pull, later than any local edit: it cannot weigh
  if (ids.isEmpty()) return;
  SqliteDatabase& db = _database();
  Transaction tx(db);
  for (const QString& id : ids) {
    // The test on dirty keeps a note with unpushed edits. Its id is logged all the same, which
    // costs a reader no more than a needless reload.
    db.prepare("DELETE FROM notes WHERE id = ?1 AND dirty = 0").bind(1, id).run();
    _noteWritten(id);
  }
  tx.commit();
}

// ---- Tag mirror --------------------------------------------------------------------------

void LocalStore::_rewriteAllNoteTagsQuietly(const std::function<QStringList(const QStringList&)>& rewrite) {
  // Covers deleted rows as well, unlike _rewriteLiveNoteTags(). It opens no transaction:
  // upsertTagsBatch() and deleteTagsFromMirror() call it inside theirs.
  SqliteDatabase& db = _database();
  QList<std::pair<QString, std::string>> changed;
  {
    Statement stmt = db.prepare("SELECT id, tags FROM notes");
    while (stmt.step()) {
      const QStringList tags = decodeTags(stmt, 1);
      const QStringList next = rewrite(tags);
      if (next != tags) changed.append({stmt.text(0), encodeTags(next)});
    }
  }
  // Only the tags change: the rewrite came from the server and must not be pushed back.
  for (const auto& [id, tags] : changed) {
    db.prepare("UPDATE notes SET tags = ?2 WHERE id = ?1").bind(1, id).bind(2, tags).run();
    _noteWritten(id);
  }
}

// Stores the tags and carries renames into the notes. If an id was stored with the path "work" and
// arrives with "job", the notes' tags are renamed from one to the other once all rows are written.
// Entries that cannot be read are skipped.
void LocalStore::upsertTagsBatch(const std::vector<Json>& tags) {
  if (tags.empty()) return;
  SqliteDatabase& db = _database();
  Transaction tx(db);
  QList<MirrorRow> rows;
  QStringList ids;
  for (const Json& tag : tags) {
    if (auto row = mirrorRowFromJson(tag)) {
      ids.append(row->id);
      rows.append(std::move(*row));
    }
  }
  ids.removeDuplicates();
  // Read before the rows are replaced, since the old path is lost with the write.
  QHash<QString, QString> oldPaths;
  forIdChunks(db, "SELECT id, path FROM tags WHERE id IN (", ids,
              [&](const Statement& row) { oldPaths.insert(row.text(0), row.text(1)); });

  QList<std::pair<QString, QString>> renames;
  for (const MirrorRow& row : rows) {
    const QString oldPath = oldPaths.value(row.id);
    // An entry without a path renames nothing: it would strip the tag from every note.
    if (!oldPath.isEmpty() && !row.path.isEmpty() && oldPath != row.path) renames.append({oldPath, row.path});
    // Keeps the map in step, so an id that comes twice in the batch is compared with its first
    // copy: "work" to "job", then "job" to "office".
    oldPaths.insert(row.id, row.path);
    db.prepare(
          "INSERT OR REPLACE INTO tags (id, parent_id, name, path, note_count, pinned) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, row.id)
        .bind(2, row.parentId)
        .bind(3, row.name)
        .bind(4, row.path)
        .bind(5, row.count)
        .bind(6, row.pinned)
        .run();
  }
  for (const auto& rename : renames)
    _rewriteAllNoteTagsQuietly([&](const QStringList& list) { return renameTagInList(list, rename.first, rename.second); });
  tx.commit();
}

// Groups several writes of a caller; an exception from `writes` passes on and skips the commit.
// Store methods called in it may open a Transaction of their own inside this one.
void LocalStore::transaction(const std::function<void()>& writes) {
  Transaction tx(_database());
  writes();
  tx.commit();
}

void LocalStore::replaceTagMirror(const std::vector<Json>& tags) {
  SqliteDatabase& db = _database();
  Transaction tx(db);
  // With the table emptied first, upsertTagsBatch() finds no old paths, so replacing the mirror
  // renames nothing in the notes unless one id comes twice with different paths. An empty list
  // leaves the mirror empty.
  db.exec("DELETE FROM tags");
  upsertTagsBatch(tags);
  tx.commit();
}

void LocalStore::deleteTagsFromMirror(const QStringList& ids) {
  if (ids.isEmpty()) return;
  SqliteDatabase& db = _database();
  Transaction tx(db);
  // The paths have to be read before the rows go, as they are what the notes' tags are matched by.
  QStringList paths;
  QStringList unique = ids;
  unique.removeDuplicates();
  forIdChunks(db, "SELECT id, path FROM tags WHERE id IN (", unique, [&](const Statement& row) {
    if (!row.text(1).isEmpty()) paths.append(row.text(1));
  });
  for (const QString& id : unique) db.prepare("DELETE FROM tags WHERE id = ?1").bind(1, id).run();
  for (const QString& path : paths)
    _rewriteAllNoteTagsQuietly([&](const QStringList& list) { return removeTagFromList(list, path); });
  tx.commit();
}

// Removes the tags for which tagUnder() holds against `path` and returns their ids; the notes are
// not touched here. The ids are gathered first and deleted after the read has ended.
QStringList LocalStore::removeTagMirrorByPath(const QString& path) {
  SqliteDatabase& db = _database();
  Transaction tx(db);
  QStringList ids;
  {
    Statement stmt = db.prepare("SELECT id, path FROM tags ORDER BY rowid");
    while (stmt.step())
      if (tagUnder(stmt.text(1), path)) ids.append(stmt.text(0));
  }
  for (const QString& id : ids) db.prepare("DELETE FROM tags WHERE id = ?1").bind(1, id).run();
  tx.commit();
  return ids;
}

qint64 LocalStore::tagMirrorCount() {
  Statement stmt = _database().prepare("SELECT COUNT(*) AS c FROM tags");
  return stmt.step() ? stmt.int64(0) : 0;
}

// ---- Meta --------------------------------------------------------------------------------

std::optional<QString> LocalStore::_metaValue(const QString& key) {
  Statement stmt = _database().prepare("SELECT value FROM meta WHERE key = ?1");
  stmt.bind(1, key);
  if (!stmt.step()) return std::nullopt;
  return stmt.text(0);
}

void LocalStore::_setMetaValue(const QString& key, const QString& value) {
  _database().prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)").bind(1, key).bind(2, value).run();
}

// A scope never synced has no row, and a text that is no number fails the conversion; both give 0.
qint64 LocalStore::getCursor(const QString& scope) {
  bool ok = false;
  const qint64 cursor = _metaValue(QStringLiteral("cursor::") + scope).value_or(QString()).toLongLong(&ok);
  return ok ? cursor : 0;
}

void LocalStore::setCursor(const QString& scope, qint64 cursor) {
  _setMetaValue(QStringLiteral("cursor::") + scope, QString::number(cursor));
}

std::optional<QString> LocalStore::getLastSyncedAt(const QString& scope) {
  return _metaValue(QStringLiteral("last_synced_at::") + scope);
}

void LocalStore::setLastSyncedAt(const QString& scope, const QString& iso) {
  _setMetaValue(QStringLiteral("last_synced_at::") + scope, iso);
}
