/*
 * Runs SQL directly through the sqlite3 C API over one connection, with no layer between. A
 * statement is prepared once, then bound, stepped and reset, so the same handle serves run after
 * run. The readers here reset the statement when they finish but leave its bindings, which last
 * until they are bound again. Failure to open, execute or prepare prints SQLite's message and
 * aborts the process, so callers get no error to check.
 */
#include "support/bare_sqlite.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

BareSqlite::BareSqlite(const QString& path) {
  if (sqlite3_open(QFile::encodeName(path).constData(), &_db) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(path), sqlite3_errmsg(_db));
    std::abort();
  }
  // synchronous and foreign_keys hold for this connection only, so they are set at each open.
  exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON");
}

BareSqlite::~BareSqlite() {
  // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
  // ones.
  for (auto* stmt : _prepared) sqlite3_finalize(stmt);
  sqlite3_close(_db);
}

void BareSqlite::exec(const char* sql) {
  if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(_db));
    std::abort();
  }
}

sqlite3_stmt* BareSqlite::prepare(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(_db));
    std::abort();
  }
  // The object keeps ownership; callers must not finalize the handle or use it after the object is
  // gone.
  _prepared.push_back(stmt);
  return stmt;
}

// Reads every column of every row, so the cost of fetching values is included. The sum mixes
// numbers and text lengths and may wrap.
size_t BareSqlite::drain(sqlite3_stmt* stmt) {
  size_t sum = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    for (int i = 0, n = sqlite3_column_count(stmt); i < n; ++i) {
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
          sum += static_cast<size_t>(sqlite3_column_int64(stmt, i));
          break;
        case SQLITE_FLOAT:
          sum += static_cast<size_t>(sqlite3_column_double(stmt, i));
          break;
        case SQLITE_NULL:
          break;
        default:
          // Asking for the text first makes the byte count below that of its UTF-8 form.
          sqlite3_column_text(stmt, i);
          sum += static_cast<size_t>(sqlite3_column_bytes(stmt, i));
      }
    }
  sqlite3_reset(stmt);
  return sum;
}

namespace {
std::string textAt(sqlite3_stmt* stmt, int column) {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  // NULL becomes an empty string; the explicit length keeps embedded zero bytes.
  return data ? std::string(data, size_t(sqlite3_column_bytes(stmt, column))) : std::string();
}
std::optional<std::string> optTextAt(sqlite3_stmt* stmt, int column) {
  if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return std::nullopt;
  return textAt(stmt, column);
}
std::optional<double> optDoubleAt(sqlite3_stmt* stmt, int column) {
  if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_double(stmt, column);
}
}  // namespace

// Columns are read by position, so the query's order must match. `count` only reserves space.
std::vector<BareSqlite::NoteRecord> BareSqlite::readNotes(sqlite3_stmt* stmt, size_t count) {
  // 12 leading columns, 2 for the body and 6 trailing make 20; without the body, the trailing ones
  // start at 12 instead of 14.
  const bool bodies = sqlite3_column_count(stmt) == 20;
  const int after = bodies ? 14 : 12;  // the columns after the body's place
  std::vector<NoteRecord> notes;
  notes.reserve(count);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    NoteRecord& note = notes.emplace_back();
    note.id = textAt(stmt, 0);
    note.title = textAt(stmt, 1);
    note.slug = textAt(stmt, 2);
    note.tags = textAt(stmt, 3);
    note.published = sqlite3_column_int64(stmt, 4) != 0;
    note.pinned = sqlite3_column_int64(stmt, 5) != 0;
    note.status = optTextAt(stmt, 6);
    note.dueAt = optTextAt(stmt, 7);
    note.reminderAt = optTextAt(stmt, 8);
    note.priority = sqlite3_column_int64(stmt, 9);
    note.createdAt = optTextAt(stmt, 10);
    note.updatedAt = optTextAt(stmt, 11);
    if (bodies) {
      note.body = optTextAt(stmt, 12);
      note.bodyJson = optTextAt(stmt, 13);
    }
    note.publishedAt = optTextAt(stmt, after);
    note.lat = optDoubleAt(stmt, after + 1);
    note.lon = optDoubleAt(stmt, after + 2);
    note.locationAt = optTextAt(stmt, after + 3);
    note.createdLat = optDoubleAt(stmt, after + 4);
    note.createdLon = optDoubleAt(stmt, after + 5);
  }
  sqlite3_reset(stmt);
  return notes;
}

// No row and a NULL value both give 0.
qint64 BareSqlite::scalar(sqlite3_stmt* stmt) {
  const qint64 value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
  sqlite3_reset(stmt);
  return value;
}

void BareSqlite::text(sqlite3_stmt* stmt, int index, const std::string& value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` may die before the step. Indexes
  // start at 1.
  sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

void BareSqlite::bind(sqlite3_stmt* stmt, int index, const Value& value) {
  switch (value.kind) {
    case Value::null:
      sqlite3_bind_null(stmt, index);
      break;
    case Value::integer64:
      sqlite3_bind_int64(stmt, index, value.i);
      break;
    case Value::real64:
      sqlite3_bind_double(stmt, index, value.d);
      break;
    case Value::utf8:
      text(stmt, index, value.s);
      break;
  }
}
