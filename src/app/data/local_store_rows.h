#pragma once

// Row helpers shared by the source files of LocalStore: the column lists of a note read,
// the tags column's forms, a note from its row and reads of many ids in chunks.

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/data/sqlite_database.h"
#include "app/models/note.h"

class LocalTimeConverter;

// The rows the reminders plan from: open tasks with a reminder or a due time; and the
// map's, the notes with a position (current or of their creation). A partial index holds
// each (deleted ones with them, the index's first column): a query reaches it only by
// repeating the same terms.
#define CORVEL_REMINDER_ROWS \
  "status NOT IN ('', 'done', 'cancelled') AND (reminder_at IS NOT NULL OR due_at IS NOT NULL)"
#define CORVEL_POSITIONED_ROWS \
  "((lat IS NOT NULL AND lon IS NOT NULL) OR (created_lat IS NOT NULL AND created_lon IS NOT NULL))"

namespace local_store_rows {

using Json = nlohmann::ordered_json;
using Statement = SqliteDatabase::Statement;

// Column order of every note read; _noteFromRow reads by these positions.
constexpr const char* kNoteColumns =
    "SELECT id, title, slug, tags, published, pinned, status, due_at, reminder_at, priority, created_at, "
    "updated_at, body, body_json, published_at, lat, lon, location_at, created_lat, created_lon FROM notes ";
// The same positions with the document JSON left unread.
constexpr const char* kNoteColumnsWithoutDocument =
    "SELECT id, title, slug, tags, published, pinned, status, due_at, reminder_at, priority, created_at, "
    "updated_at, body, NULL, published_at, lat, lon, location_at, created_lat, created_lon FROM notes ";
// The same positions with the two large columns left unread.
constexpr const char* kNoteSummaryColumns =
    "SELECT id, title, slug, tags, published, pinned, status, due_at, reminder_at, priority, created_at, "
    "updated_at, NULL, NULL, published_at, lat, lon, location_at, created_lat, created_lon FROM notes ";

// What the reminders plan from, from their index alone; and the map's notes, through theirs.
constexpr const char* kReminderTasksRead =
    "SELECT id, title, status, due_at, reminder_at FROM notes WHERE deleted = 0 AND " CORVEL_REMINDER_ROWS
    " ORDER BY pinned DESC, updated_at DESC, id";
constexpr const char* kPositionedWhere =
    "WHERE deleted = 0 AND " CORVEL_POSITIONED_ROWS " ORDER BY pinned DESC, updated_at DESC, id";

// The common form of a tags column, an array of plain texts without escapes, read without
// building a JSON document; none for anything else.
// Calls onTag with the UTF-8 text of each tag of a tags column in the common form, an array
// of plain texts without escapes; false (having called it for some) for anything else.
template <typename OnTag>
bool forEachPlainTag(std::string_view text, OnTag onTag) {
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
      if (c == '\\' || c < 0x20) return false;
      ++at;
    }
    if (at >= text.size()) return false;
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

QStringList decodeTags(const Statement& row, int column);
std::string encodeTags(const QStringList& tags);
Json tagsArray(const Statement& row, int column);
// Fills a default note in place: a bulk read builds each note inside its list.
void readNoteRow(const Statement& row, LocalTimeConverter& times, Note& note);
Json textOrNull(const Statement& row, int column);
Json numberOrNull(const Statement& row, int column);
std::string placeholders(qsizetype count);

constexpr qsizetype kIdChunk = 500;

// Runs `select` (ending in "IN (") over the ids in chunks, handing each row to `onRow`.
template <typename OnRow>
void forIdChunks(SqliteDatabase& db, const char* select, const QStringList& ids, OnRow onRow) {
  for (qsizetype start = 0; start < ids.size(); start += kIdChunk) {
    const qsizetype count = std::min(kIdChunk, ids.size() - start);
    Statement stmt = db.prepare(std::string(select) + placeholders(count) + ")");
    for (qsizetype i = 0; i < count; ++i) stmt.bind(static_cast<int>(i + 1), ids.at(start + i));
    while (stmt.step()) onRow(stmt);
  }
}

}  // namespace local_store_rows
