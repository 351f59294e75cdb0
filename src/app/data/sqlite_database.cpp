/*
 * Wraps a SQLite connection: the constructor tightens file permissions and opens the file,
 * prepare() lends out cached statements, and Transaction brackets writes. A Statement is bound,
 * stepped and read, and its destructor resets it for the next borrower. SQLite errors end in a
 * StoreError, apart from a busy checkpoint and a failed rollback. The connection is opened without
 * SQLite's own mutex, so one thread at a time may use it, and Statements must be gone before
 * close() finalizes the cache.
 */
#include "app/data/sqlite_database.h"

#include <QFile>
#include <QFileInfo>

#include "app/data/store_error.h"

namespace {
// The file holds the user's notes: only its owner may read it, whatever the umask, and
// files left readable by an earlier version are tightened. SQLite gives the files it
// makes beside it (journal, WAL, shared memory) the database file's mode.
void keepPrivate(const QString& path) {
  constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if (!QFileInfo::exists(path)) {
    QFile file(path);
    // Creating the file here gives it the narrow mode from its first moment. NewOnly refuses a
    // file that has appeared since the check, and SQLite accepts an empty file as a new database.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)) return;  // SQLite names the failure
  }
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const QString companion = path + QLatin1String(suffix);
    // Not a folder that stands where the file should be: SQLite refuses that, the user fixes it.
    if (QFileInfo(companion).isFile()) QFile::setPermissions(companion, ownerOnly);
  }
}
}  // namespace

SqliteDatabase::SqliteDatabase(const QString& path) {
  keepPrivate(path);
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &_db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and the message must be read from
    // it before it is closed. The handle is closed here because a constructor that throws gets no
    // destructor call.
    const std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
    const int code = _db ? sqlite3_extended_errcode(_db) : rc;
    sqlite3_close(_db);
    _db = nullptr;
    throw StoreError("Cannot open " + path.toStdString() + ": " + message, code);
  }
  sqlite3_extended_result_codes(_db, 1);
  // Another connection of this process (a reader or the index build) may hold the write
  // lock for one short transaction: wait for it rather than fail.
  sqlite3_busy_timeout(_db, 5000);
}

void SqliteDatabase::setCancelCheck(std::function<bool()> cancelled) {
  if (!_db) fail("Database closed");
  _cancelled = std::move(cancelled);
  if (!_cancelled) {
    sqlite3_progress_handler(_db, 0, nullptr, nullptr);
    return;
  }
  // The handler keeps a plain pointer to this object, which is why the object must stay at its
  // address. A result of 1 interrupts the statement, and step() then throws.
  sqlite3_progress_handler(
      _db, 4000, [](void* self) -> int { return static_cast<SqliteDatabase*>(self)->_cancelled() ? 1 : 0; }, this);
}

SqliteDatabase::~SqliteDatabase() { close(); }

void SqliteDatabase::close() {
  if (!_db) return;
  // Statements go first: sqlite3_close_v2 would otherwise keep the connection alive until the last
  // one is finalized.
  for (auto& [sql, stmt] : _statements) sqlite3_finalize(stmt);
  _statements.clear();
  sqlite3_close_v2(_db);
  _db = nullptr;
}

void SqliteDatabase::fail(const char* what) const {
  throw StoreError(std::string(what) + ": " + (_db ? sqlite3_errmsg(_db) : "the database is closed"),
                   _db ? sqlite3_extended_errcode(_db) : 0);
}

void SqliteDatabase::exec(const char* sql) {
  if (!_db) fail("Database closed");
  char* error = nullptr;
  if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    // The text is copied before sqlite3_free releases it.
    const std::string message = error ? error : sqlite3_errmsg(_db);
    sqlite3_free(error);
    throw StoreError("Database statement failed: " + message, sqlite3_extended_errcode(_db));
  }
}

// The SQL text is the cache key, so two live Statements with the same text would share one cursor
// and its bindings. Let the first go out of scope before preparing that text again. A failed
// prepare leaves nothing in the cache.
SqliteDatabase::Statement SqliteDatabase::prepare(const std::string& sql) {
  if (!_db) fail("Database closed");
  auto it = _statements.find(sql);
  if (it == _statements.end()) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK)
      fail("Cannot prepare a statement");
    it = _statements.emplace(sql, stmt).first;
  }
  return Statement(*this, it->second);
}

bool SqliteDatabase::checkpoint(int mode) {
  if (!_db) fail("Database closed");
  int logged = 0, copied = 0;
  const int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, mode, &logged, &copied);
  if (rc == SQLITE_BUSY) return false;
  if (rc != SQLITE_OK) fail("Cannot copy the log into the database");
  // A log of 12 frames with 9 copied gives false, for instance while a reader still needs older
  // pages. Without a WAL, SQLite sets both counts to -1 and the answer is true.
  return copied == logged;
}

qint64 SqliteDatabase::changes() const { return _db ? sqlite3_changes64(_db) : 0; }

SqliteDatabase::Statement::~Statement() {
  // A moved-from Statement has no pointer and must not reset the one its successor uses. The reset
  // also ends a read left half way.
  if (!_stmt) return;
  sqlite3_reset(_stmt);
  sqlite3_clear_bindings(_stmt);
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bind(int index, const QString& text) {
  // Straight from the UTF-8 conversion, held here rather than copied again by SQLite
  // (toStdString() and SQLITE_TRANSIENT each made one more copy of every text).
  const QByteArray& utf8 = _texts.emplace_back(text.toUtf8());
  // The pointer stays good when _texts grows, because moving a QByteArray leaves its heap buffer
  // in place. A null QString binds as empty text, not as NULL; the optional overload is the way to
  // NULL.
  if (sqlite3_bind_text64(_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_STATIC,
                          SQLITE_UTF8) != SQLITE_OK)
    _db->fail("Cannot bind a value");
  return *this;
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bind(int index, const std::optional<QString>& text) {
  return text ? bind(index, *text) : bindNull(index);
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bind(int index, const std::string& utf8) {
  // SQLite takes its own copy here, so the caller's string may be a temporary.
  if (sqlite3_bind_text64(_stmt, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
    _db->fail("Cannot bind a value");
  return *this;
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bind(int index, qint64 value) {
  if (sqlite3_bind_int64(_stmt, index, value) != SQLITE_OK) _db->fail("Cannot bind a value");
  return *this;
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bind(int index, double value) {
  if (sqlite3_bind_double(_stmt, index, value) != SQLITE_OK) _db->fail("Cannot bind a value");
  return *this;
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bind(int index, const std::optional<double>& value) {
  return value ? bind(index, *value) : bindNull(index);
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bindNull(int index) {
  if (sqlite3_bind_null(_stmt, index) != SQLITE_OK) _db->fail("Cannot bind a value");
  return *this;
}

bool SqliteDatabase::Statement::step() {
  const int rc = sqlite3_step(_stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  _db->fail("Database statement failed");
}

void SqliteDatabase::Statement::run() {
  while (step()) {
  }
}

bool SqliteDatabase::Statement::isNull(int column) const {
  return sqlite3_column_type(_stmt, column) == SQLITE_NULL;
}

bool SqliteDatabase::Statement::isText(int column) const {
  return sqlite3_column_type(_stmt, column) == SQLITE_TEXT;
}

std::string_view SqliteDatabase::Statement::view(int column) const {
  // The text call comes before the byte count because it may convert the value to UTF-8, and the
  // count must be that of the converted form.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
  if (!data) return {};
  return std::string_view(data, static_cast<size_t>(sqlite3_column_bytes(_stmt, column)));
}

QString SqliteDatabase::Statement::text(int column) const {
  const std::string_view bytes = view(column);
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::optional<QString> SqliteDatabase::Statement::optText(int column) const {
  // The type is asked before the text is read, since a conversion can make SQLite's type answer
  // undefined.
  if (isNull(column)) return std::nullopt;
  return text(column);
}

std::string SqliteDatabase::Statement::utf8(int column) const { return std::string(view(column)); }

qint64 SqliteDatabase::Statement::int64(int column) const { return sqlite3_column_int64(_stmt, column); }

std::optional<double> SqliteDatabase::Statement::optDouble(int column) const {
  if (isNull(column)) return std::nullopt;
  return sqlite3_column_double(_stmt, column);
}

SqliteDatabase::Transaction::Transaction(SqliteDatabase& db) : _db(db), _outermost(db._transactionDepth == 0) {
  // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
  // not in the middle of the work. If it throws, the depth has not been raised yet.
  if (_outermost) _db.exec("BEGIN IMMEDIATE");
  ++_db._transactionDepth;
}

SqliteDatabase::Transaction::~Transaction() {
  --_db._transactionDepth;
  // Calls SQLite directly because exec() throws, which a destructor must not do. An inner scope
  // left uncommitted undoes nothing by itself; the outermost one decides.
  if (_outermost && !_done && _db.isOpen()) sqlite3_exec(_db._db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteDatabase::Transaction::commit() {
  // If COMMIT throws, _done stays false and the destructor rolls back.
  if (_outermost && !_done) _db.exec("COMMIT");
  _done = true;
}
