#include "app/data/local_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThreadPool>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>
#include <limits>

#include "app/data/literal_search.h"
#include "app/data/local_store_rows.h"
#include "app/data/sqlite_database.h"
#include "app/data/store_error.h"

// The store's file: opening, the schema with its upgrades, the search index and the meta rows.

using namespace local_store_rows;
using Transaction = SqliteDatabase::Transaction;

namespace {

// The log grows past this only while a sync's merges outrun their checkpoints; the first
// write that starts it afresh then gives the disk back.
#define CORVEL_LOG_SIZE_LIMIT "PRAGMA journal_size_limit=16777216"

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

constexpr const char* kCreateMeta = "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)";

constexpr const char* kCreateTagMirror =
    "CREATE TABLE IF NOT EXISTS tags ("
    "id TEXT PRIMARY KEY, "
    "parent_id TEXT, "
    "name TEXT NOT NULL DEFAULT '', "
    "path TEXT NOT NULL DEFAULT '', "
    "note_count INTEGER NOT NULL DEFAULT 0, "
    "pinned INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS idx_tags_path ON tags(path)";

// Indexes of our own queries: the note list's order, the newest-first listings, the
// outbox, the reminders' tasks and the map's notes. They add no columns, so every reader
// of the schema sees it unchanged.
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
    "CREATE INDEX IF NOT EXISTS idx_notes_dirty ON notes(dirty) WHERE dirty = 1;"
    // The tasks that may have a reminder, with all the reminders' plan reads: the plan is
    // read from this alone, not from the rows (whose task columns lie past the body).
    "CREATE INDEX IF NOT EXISTS idx_notes_reminders ON notes(deleted, pinned DESC, updated_at DESC, id, title, status, "
    "due_at, reminder_at) WHERE " CORVEL_REMINDER_ROWS ";"
    "CREATE INDEX IF NOT EXISTS idx_notes_positioned ON notes(deleted, pinned DESC, updated_at DESC, id) WHERE "
    CORVEL_POSITIONED_ROWS;

// The search index: trigrams of every note's title and body, read from the notes table
// itself (no second copy of the text) and kept by triggers. It only narrows a search to
// candidates, which the literal matcher then confirms, so only which trigrams a note holds
// is kept (detail=none), a third of the size of positions. Rows up to the "upto" mark are
// indexed; a file that had no index gets one built in steps after the open, the triggers
// leaving the rows above the mark to that build.
constexpr const char* kSearchIndexUptoKey = "search_index_upto";
constexpr qint64 kSearchIndexComplete = std::numeric_limits<qint64>::max();

constexpr const char* kCreateSearchIndex =
    "CREATE VIRTUAL TABLE IF NOT EXISTS notes_search USING fts5(title, body, content='notes', "
    "content_rowid='rowid', tokenize='trigram', detail='none')";
#define CORVEL_INDEXED(row) row ".rowid <= (SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'search_index_upto')"
constexpr const char* kSearchIndexTriggers =
    "CREATE TRIGGER IF NOT EXISTS notes_search_insert AFTER INSERT ON notes WHEN " CORVEL_INDEXED("new") " BEGIN "
    "INSERT INTO notes_search(rowid, title, body) VALUES (new.rowid, new.title, new.body); END;"
    "CREATE TRIGGER IF NOT EXISTS notes_search_delete AFTER DELETE ON notes WHEN " CORVEL_INDEXED("old") " BEGIN "
    "INSERT INTO notes_search(notes_search, rowid, title, body) VALUES ('delete', old.rowid, old.title, old.body); "
    "END;"
    "CREATE TRIGGER IF NOT EXISTS notes_search_update AFTER UPDATE OF title, body ON notes WHEN " CORVEL_INDEXED("old")
    " BEGIN "
    "INSERT INTO notes_search(notes_search, rowid, title, body) VALUES ('delete', old.rowid, old.title, old.body); "
    "INSERT INTO notes_search(rowid, title, body) VALUES (new.rowid, new.title, new.body); END";
#undef CORVEL_INDEXED

void checkFileName(const QString& dbFile) {
  if (dbFile.isEmpty() || dbFile == QLatin1String(".") || dbFile == QLatin1String("..") ||
      dbFile.contains(u'/') || dbFile.contains(u'\\') || dbFile.contains(QChar(0)))
    throw StoreError("Not a database file name: " + dbFile.toStdString());
}

// A search index whose tables SQLite cannot read would fail every open and every note
// written: its rows are taken out of the schema (dropping it needs the very tables that
// are unreadable) and the file is rewritten without its pages. The index is built anew
// from the notes. True when it was dropped; the connection must then be opened anew.
bool dropUnreadableSearchIndex(SqliteDatabase& db, const QString& path) {
  sqlite3* handle = db.handle();
  {
    sqlite3_stmt* exists = nullptr;
    const bool found =
        sqlite3_prepare_v2(handle,
                           "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'notes_search'", -1,
                           &exists, nullptr) == SQLITE_OK &&
        sqlite3_step(exists) == SQLITE_ROW;
    sqlite3_finalize(exists);
    if (!found) return false;
  }
  sqlite3_stmt* probe = nullptr;
  int rc =
      sqlite3_prepare_v2(handle, "SELECT rowid FROM notes_search WHERE notes_search MATCH '\"zqx\"' LIMIT 1",
                         -1, &probe, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(probe);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  sqlite3_finalize(probe);
  const int primary = rc & 0xff;
  // A lock, a full disk or a failing read says nothing about the index.
  if (primary != SQLITE_ERROR && primary != SQLITE_CORRUPT) return false;
  qWarning().noquote() << "store: the search index of" << path << "cannot be read:" << sqlite3_errmsg(handle)
                       << "- it is built anew";
  db.exec(
      "PRAGMA writable_schema=ON;"
      "DELETE FROM sqlite_schema WHERE name = 'notes_search' OR name LIKE 'notes\\_search\\_%' ESCAPE '\\';"
      "PRAGMA writable_schema=OFF;"
      "DELETE FROM meta WHERE key = 'search_index_upto';"
      "VACUUM");
  return true;
}

std::shared_ptr<LocalStore>& openStore() {
  static std::shared_ptr<LocalStore> store;
  return store;
}

}  // namespace

// ---- Files -------------------------------------------------------------------------------

QString LocalStore::documentsDirectory() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty() || !QDir().mkpath(dir)) throw StoreError("No documents directory for the library databases");
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return dir;
}

std::shared_ptr<LocalStore> LocalStore::open(const QString& dbFile) { return _open(dbFile, false); }

std::shared_ptr<LocalStore> LocalStore::openInPlaceOfDamaged(const QString& dbFile) {
  return _open(dbFile, true);
}

std::shared_ptr<LocalStore> LocalStore::_open(const QString& dbFile, bool replaceDamaged) {
  checkFileName(dbFile);
  auto& slot = openStore();
  if (!replaceDamaged && slot && slot->_dbFile == dbFile && slot->isOpen()) return slot;
  if (slot) {
    slot->_close();
    slot.reset();
  }
  const QString path = QDir(documentsDirectory()).filePath(dbFile);
  return _openAt(path, dbFile, replaceDamaged);
}

std::shared_ptr<LocalStore> LocalStore::_openAt(const QString& path, const QString& dbFile,
                                                bool replaceDamaged) {
  std::optional<DatabaseDamage> setAside;
  if (replaceDamaged && QFileInfo(path).isFile()) {
    setAside = DatabaseDamage::setAside(nullptr, path, QStringLiteral("the file was damaged"));
    if (!setAside)
      throw StoreError("Cannot keep a copy of the damaged " + path.toStdString(), SQLITE_CORRUPT);
  }
  auto db = std::make_unique<SqliteDatabase>(path);
  // Nothing in it can be read: using it would write a new database over what is left.
  if (const std::optional<DatabaseDamage::ReadProblem> problem = DatabaseDamage::readProblem(*db)) {
    const std::string reason = "Cannot open " + path.toStdString() + ": " + problem->message.toStdString();
    // A file locked or unreadable just now is left alone for the next start.
    if (!problem->damaged) throw StoreError(reason, problem->sqliteCode);
    // A damaged file is kept aside and the library starts empty; without a copy, nothing is touched.
    setAside = DatabaseDamage::setAside(std::move(db), path, problem->message);
    if (!setAside) throw StoreError(reason + " (no copy of it could be kept)", problem->sqliteCode);
    db = std::make_unique<SqliteDatabase>(path);
  }
  if (dropUnreadableSearchIndex(*db, path)) db = std::make_unique<SqliteDatabase>(path);
  std::shared_ptr<LocalStore> store(new LocalStore(std::move(db), dbFile));
  store->_path = path;
  store->_migrate();
  openStore() = store;
  if (setAside) {
    store->_damage = std::move(setAside);
    store->_damageChecked = true;
  } else {
    _checkDamage(store);
  }
  return store;
}

void LocalStore::_checkDamage(const std::shared_ptr<LocalStore>& store) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    store->_damage = DatabaseDamage::check(store->_database(), store->_path);
    store->_damageChecked = true;
    return;
  }
  // Reading every page of a large library takes seconds from a cold disk: the window
  // does not wait for it.
  std::weak_ptr<LocalStore> weak = store;
  QThreadPool::globalInstance()->start([weak, stop = store->_checkStop, path = store->_path,
                                        app = QPointer<QCoreApplication>(app)] {
    std::optional<DatabaseDamage> damage = DatabaseDamage::check(path, *stop);
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [weak, damage = std::move(damage)] {
          const std::shared_ptr<LocalStore> self = weak.lock();
          if (!self || !self->isOpen()) return;
          self->_damage = damage;
          self->_damageChecked = true;
          for (auto& [context, done] : std::exchange(self->_damageWatchers, {}))
            if (context) done();
        },
        Qt::QueuedConnection);
  });
}

void LocalStore::whenDamageChecked(QObject* context, std::function<void()> done) {
  if (_damageChecked) {
    done();
    return;
  }
  _damageWatchers.emplace_back(context, std::move(done));
}

void LocalStore::deleteDatabaseFile(const QString& dbFile) {
  checkFileName(dbFile);
  auto& slot = openStore();
  if (slot && slot->_dbFile == dbFile) {
    slot->_close();
    slot.reset();
  }
  const QDir dir(documentsDirectory());
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const QString path = dir.filePath(dbFile + QLatin1String(suffix));
    if (QFile::exists(path)) QFile::remove(path);  // a file that stays is not worth failing for
  }
}

std::unique_ptr<LocalStore> LocalStore::openConnection(const QString& path, Access access) {
  auto db = std::make_unique<SqliteDatabase>(path);
  switch (access) {
    case Access::read:
      db->exec("PRAGMA query_only=ON");
      break;
    case Access::write:
      db->exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA recursive_triggers=ON; " CORVEL_LOG_SIZE_LIMIT);
      break;
    case Access::merge:
      db->exec("PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0; PRAGMA foreign_keys=ON; "
               "PRAGMA recursive_triggers=ON; " CORVEL_LOG_SIZE_LIMIT);
      break;
  }
  registerLiteralSearch(db->handle());
  std::unique_ptr<LocalStore> store(new LocalStore(std::move(db), QFileInfo(path).fileName()));
  store->_path = path;
  return store;
}

bool LocalStore::checkpoint(bool truncate) {
  return _database().checkpoint(truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE);
}

void LocalStore::setCancelCheck(std::function<bool()> cancelled) { _database().setCancelCheck(std::move(cancelled)); }

QString LocalStore::filePath() const { return _path; }

LocalStore::LocalStore(std::unique_ptr<SqliteDatabase> db, QString dbFile)
    : _db(std::move(db)), _dbFile(std::move(dbFile)) {}

LocalStore::~LocalStore() { *_checkStop = true; }

bool LocalStore::isOpen() const { return _db && _db->isOpen(); }

void LocalStore::_close() {
  *_checkStop = true;
  if (_db) _db->close();
}

SqliteDatabase& LocalStore::_database() {
  if (!isOpen()) throw StoreError("The library database is closed");
  return *_db;
}

void LocalStore::_migrate() {
  SqliteDatabase& db = _database();
  // Recursive triggers make a replacing insert fire the delete trigger of the row it replaces,
  // which keeps the search index in step with INSERT OR REPLACE.
  db.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA recursive_triggers=ON; "
          CORVEL_LOG_SIZE_LIMIT);
  registerLiteralSearch(db.handle());
  Transaction tx(db);
  qint64 version = 0;
  {
    Statement stmt = db.prepare("PRAGMA user_version");
    if (stmt.step()) version = stmt.int64(0);
  }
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
    if (version < 7)
      db.exec(
          "ALTER TABLE notes ADD COLUMN created_lat REAL;"
          "ALTER TABLE notes ADD COLUMN created_lon REAL;"
          "UPDATE notes SET created_lat = lat, created_lon = lon WHERE lat IS NOT NULL AND lon IS NOT NULL "
          "AND created_lat IS NULL AND created_lon IS NULL");
  }
  // A file of a later version is used as it is: writing 7 into it would make that later
  // version run its upgrades again.
  if (version <= kSchemaVersion) {
    db.exec(kQueryIndexes);
    _ensureSearchIndex();
  }
  if (version < kSchemaVersion) db.exec("PRAGMA user_version = 7");
  tx.commit();
}

void LocalStore::_ensureSearchIndex() {
  SqliteDatabase& db = _database();
  bool exists = false;
  {
    Statement stmt = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'notes_search'");
    exists = stmt.step();
  }
  const QString uptoKey = QString::fromLatin1(kSearchIndexUptoKey);
  if (!exists) {
    db.exec(kCreateSearchIndex);
    bool empty = true;
    {
      Statement stmt = db.prepare("SELECT EXISTS (SELECT 1 FROM notes)");
      empty = !stmt.step() || stmt.int64(0) == 0;
    }
    _setMetaValue(uptoKey, QString::number(empty ? kSearchIndexComplete : 0));
  } else if (!_metaValue(uptoKey)) {
    // Without its mark the triggers stopped keeping the index: built again from nothing.
    db.exec("INSERT INTO notes_search(notes_search) VALUES ('delete-all')");
    _setMetaValue(uptoKey, QStringLiteral("0"));
  }
  db.exec(kSearchIndexTriggers);
}

void LocalStore::_deferSearchIndexIfEmpty() {
  // A first sync into an empty library writes every note once: keeping the index by the
  // triggers, page by page, costs more than the merges themselves, so the index is left to
  // be built after them (as for a file that had none) and searches scan meanwhile.
  if (!searchIndexReady()) return;
  Statement stmt = _database().prepare("SELECT EXISTS (SELECT 1 FROM notes)");
  if (stmt.step() && stmt.int64(0) != 0) return;
  _setMetaValue(QString::fromLatin1(kSearchIndexUptoKey), QStringLiteral("0"));
}

qint64 LocalStore::_searchIndexUpto() {
  bool ok = false;
  const qint64 upto = _metaValue(QString::fromLatin1(kSearchIndexUptoKey)).value_or(QString()).toLongLong(&ok);
  return ok ? upto : 0;
}

bool LocalStore::searchIndexReady() { return _searchIndexUpto() == kSearchIndexComplete; }

qint64 LocalStore::searchIndexPending() {
  Statement stmt = _database().prepare("SELECT COUNT(*) FROM notes WHERE rowid > ?1");
  stmt.bind(1, _searchIndexUpto());
  return stmt.step() ? stmt.int64(0) : 0;
}

LocalStore::SearchIndexStep LocalStore::buildSearchIndexStep(int batch, qint64 maxCharacters) {
  SqliteDatabase& db = _database();
  Transaction tx(db);
  const qint64 upto = _searchIndexUpto();
  if (upto == kSearchIndexComplete) return {0, true};
  qint64 last = upto;
  qint64 count = 0;
  bool more = false;
  {
    Statement stmt = db.prepare("SELECT rowid, length(title) + length(body) FROM notes WHERE rowid > ?1 ORDER BY rowid");
    stmt.bind(1, upto);
    qint64 characters = 0;
    bool exhausted = false;
    while (!exhausted && count < batch && characters < maxCharacters) {
      exhausted = !stmt.step();
      if (exhausted) break;
      last = stmt.int64(0);
      characters += stmt.int64(1);
      ++count;
    }
    more = !exhausted && stmt.step();
  }
  if (count > 0) {
    db.prepare("INSERT INTO notes_search(rowid, title, body) SELECT rowid, title, body FROM notes "
               "WHERE rowid > ?1 AND rowid <= ?2")
        .bind(1, upto)
        .bind(2, last)
        .run();
  }
  // The triggers keep the rows up to the mark from here on; a row written meanwhile above it
  // (a new row's rowid is above every old one) is a later step's.
  _setMetaValue(QString::fromLatin1(kSearchIndexUptoKey), QString::number(more ? last : kSearchIndexComplete));
  tx.commit();
  return {count, !more};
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

