#pragma once

#include <sqlite3.h>

#include <QString>
#include <optional>
#include <string>
#include <vector>

// The reference side of the store's figures: the same statements through the SQLite C
// API on the same file; rows are either only read (drain) or read into plain records
// (readNotes), never into the app's notes.
class BareSqlite {
 public:
  // The columns the store reads for a note, in its order.
  static constexpr const char* kNoteColumns =
      "SELECT id, title, slug, tags, published, pinned, status, due_at, reminder_at, priority, created_at, "
      "updated_at, body, body_json, published_at, lat, lon, location_at, created_lat, created_lon FROM notes ";

  // A listed note as a plain C++ program would hold it: the row's columns in their own
  // types, texts as UTF-8 strings. The store's list reads are measured against reading
  // the same rows into these (one vector, reserved once), not against reading nothing.
  struct NoteRecord {
    std::string id, title, slug, tags;
    bool published = false;
    bool pinned = false;
    std::optional<std::string> status, dueAt, reminderAt;
    qint64 priority = 0;
    std::optional<std::string> createdAt, updatedAt, body, bodyJson, publishedAt;
    std::optional<double> lat, lon;
    std::optional<std::string> locationAt;
    std::optional<double> createdLat, createdLon;
  };

  // A value to bind, converted beforehand so that the bare side times SQLite alone.
  struct Value {
    enum Kind { null, integer64, real64, utf8 } kind = null;
    qint64 i = 0;
    double d = 0;
    std::string s;
    static Value text(const QString& text) { return {utf8, 0, 0, text.toStdString()}; }
    static Value text(const std::optional<QString>& text) { return text ? Value::text(*text) : Value{}; }
    static Value integer(qint64 value) { return {integer64, value, 0, {}}; }
    static Value real(const std::optional<double>& value) { return value ? Value{real64, 0, *value, {}} : Value{}; }
  };

  // Opens the file with the store's settings (write-ahead log, full sync, foreign keys).
  explicit BareSqlite(const QString& path);
  ~BareSqlite();
  BareSqlite(const BareSqlite&) = delete;
  BareSqlite& operator=(const BareSqlite&) = delete;

  void exec(const char* sql);
  sqlite3* handle() const { return _db; }
  // Prepared once; finalised with the connection.
  sqlite3_stmt* prepare(const std::string& sql);
  // Steps the statement to its end reading every column of every row in its own type;
  // answers a sum of what was read, so that nothing is optimised away.
  static size_t drain(sqlite3_stmt* stmt);
  // Steps a statement of kNoteColumns (20 columns) or of those less body and body_json (18)
  // to its end, each row into a NoteRecord; `count` reserves the vector.
  static std::vector<NoteRecord> readNotes(sqlite3_stmt* stmt, size_t count);
  // The first column of a statement's one row (a count).
  static qint64 scalar(sqlite3_stmt* stmt);
  static void text(sqlite3_stmt* stmt, int index, const std::string& value);
  static void bind(sqlite3_stmt* stmt, int index, const Value& value);

 private:
  sqlite3* _db = nullptr;
  std::vector<sqlite3_stmt*> _prepared;
};
