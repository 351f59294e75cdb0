/*
 * Carries notes and legacy tasks between this device's tables and the server in both directions.
 * Outward, dirty rows are read as JSON payloads, and the same payloads are handed back afterwards
 * to clear the marks, so a payload is both the message and the record of what was sent. Inward,
 * pulled notes and deletions replace clean rows only. Both halves hinge on the dirty flag:
 * clearing it on a row written since its payload was read would let the next merge replace that
 * unsent edit. Sync state is kept as meta values under keys that include the scope.
 */
#include "app/data/local_store.h"

#include <QHash>
#include <optional>

#include "app/data/local_store_rows.h"
#include "app/data/sqlite_database.h"
#include "app/util/time_utils.h"

// The sync outbox (push payloads and clean marks), the merge of pulled notes, and the
// per-server sync state.

using namespace local_store_rows;
using Transaction = SqliteDatabase::Transaction;

namespace {
// The "id" and "updated_at" texts of a pushed payload; none when either is missing.
std::optional<std::pair<std::string, std::string>> payloadVersion(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto id = payload.find("id");
  const auto updatedAt = payload.find("updated_at");
  // Callers skip a payload that lacks either text, so a malformed one clears no mark and its row
  // stays dirty.
  if (id == payload.end() || !id->is_string() || updatedAt == payload.end() || !updatedAt->is_string())
    return std::nullopt;
  return std::make_pair(id->get<std::string>(), updatedAt->get<std::string>());
}

}  // namespace

// ---- Outbox ------------------------------------------------------------------------------

namespace {

// The push payload of a note or legacy task row, read from these columns in this order.
const char* const kNotePayloadColumns =
    "id, body, body_json, tags, published_at, pinned, status, due_at, reminder_at, priority, created_at, "
    "updated_at, deleted, lat, lon, location_at, created_lat, created_lon";
const char* const kTaskPayloadColumns = "id, body, tags, priority, completed, created_at, updated_at, deleted";

// Reads by position, so the indexes 0 to 17 must follow kNotePayloadColumns; a column inserted in
// the middle shifts each one after it. markClean() also runs this on the current row to compare it
// with the pushed payload, so a field left out here is one whose later change the comparison
// cannot notice.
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

// Tied by position to kTaskPayloadColumns and compared in markClean(), as the note payload is.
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

std::vector<Json> dirtyPayloads(SqliteDatabase& db, const char* table, const char* columns, PayloadOf payloadOf) {
  // Rows marked deleted are not filtered out: a deletion reaches the server as a payload whose
  // "deleted" is true. Table and column names are spliced into the SQL text, so they must be
  // constants and not input.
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
  // Each pushed row as it reads now, in payload form and keyed by id. An id that no longer has a
  // row is absent and is skipped below.
  QHash<QString, Json> current;
  forIdChunks(db, (std::string("SELECT ") + columns + " FROM " + name + " WHERE id IN (").c_str(), ids,
              [&](const Statement& row) { current.insert(row.text(0), payloadOf(row)); });
  for (const Json& payload : payloads) {
    const auto version = payloadVersion(payload);
    if (!version) continue;
    const auto it = current.constFind(QString::fromStdString(version->first));
    // The whole payload is compared, so it must come back just as it was built: a field added,
    // dropped or altered on the way leaves the row dirty. If body "a" was pushed and "b" was saved
    // with the same updated_at, the bodies differ and "b" stays queued for the next push.
    if (it == current.cend() || *it != payload) continue;
    // At most one of the two statements finds the row, depending on its deleted flag: an
    // acknowledged deletion removes it, a live note or task just loses its mark. A payload listed
    // twice does no harm, as the second pass finds the row gone or already clean.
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

// Nothing goes to _noteWritten() here: the change log lists notes, and this touches only the tasks
// table.
void LocalStore::markTasksClean(const std::vector<Json>& payloads) {
  markClean(_database(), "tasks", kTaskPayloadColumns, taskPayload, payloads);
}

// ---- Merge -------------------------------------------------------------------------------

void LocalStore::mergeRemoteNotesBatch(const QList<Note>& notes, bool force) {
  if (notes.isEmpty()) return;
  SqliteDatabase& db = _database();
  Transaction tx(db);
  // Has to come before the first insert, after which the library would no longer count as empty.
  _deferSearchIndexIfEmpty();

  struct LocalRow {
    QString updatedAt;
    bool dirty;
  };
  QHash<QString, LocalRow> local;
  QStringList ids;
  ids.reserve(notes.size());
  for (const Note& note : notes) ids.append(note.id);
  ids.removeDuplicates();
  // The local state of the whole batch is read up front; an id missing from the map has no row yet
  // and is inserted without any comparison of times.
  forIdChunks(db, "SELECT id, updated_at, dirty FROM notes WHERE id IN (", ids, [&](const Statement& row) {
    local.insert(row.text(0), LocalRow{row.text(1), row.int64(2) != 0});
  });

  // Built once: the statement cache is looked up by the text, once a note.
  static const std::string kInsert =
      "INSERT OR REPLACE INTO notes (id, title, slug, body, body_json, tags, published, published_at, pinned, "
      "status, due_at, reminder_at, priority, lat, lon, location_at, created_lat, created_lon, created_at, "
      "updated_at, dirty, deleted) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, 0, 0)";
  QString now;  // read once, and only for a note the server sent without a time
  for (const Note& note : notes) {
    const auto it = local.constFind(note.id);
    if (it != local.cend()) {
      // Tested before `force`, so even a forced merge leaves an unsent local edit alone.
      if (it->dirty) continue;
      if (!force) {
        const auto remoteTime = parseInstant(note.updatedAtIso);
        const auto localTime = parseInstant(it->updatedAt);
        // Without a readable server time the copy cannot be shown to be newer, so the existing row
        // stays.
        if (!remoteTime) continue;
        // Equal times keep the local row: 10:00:00 against 10:00:00 is skipped, 10:00:01 replaces
        // it. A local time that cannot be parsed loses to the server's.
        if (localTime && !(*remoteTime > *localTime)) continue;
      }
    }
    const auto present = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    if (!present(note.updatedAtIso) && now.isEmpty()) now = nowIso();
    const QString updatedAt = present(note.updatedAtIso) ? *note.updatedAtIso : now;
    // A missing creation time falls back to the update time chosen above, so neither column is
    // written empty.
    const QString createdAt = present(note.createdAtIso) ? *note.createdAtIso : updatedAt;
    Statement stmt = db.prepare(kInsert);
    stmt.bind(1, note.id).bind(2, note.title).bind(3, note.slug);
    stmt.bind(4, note.body.value_or(QString())).bind(5, note.bodyJson.value_or(QString()));
    // A publication time alone is enough to count as published, even when the note's own flag is
    // false. The statement's literal zeros store the row as clean and live.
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
    // The dirty test sits in the statement itself, so a row with an unsent edit simply does not
    // match and survives.
    db.prepare("DELETE FROM notes WHERE id = ?1 AND dirty = 0").bind(1, id).run();
    // Recorded for kept and unknown ids too; a reader then only looks at a row that has not
    // changed.
    _noteWritten(id);
  }
  tx.commit();
}

void LocalStore::transaction(const std::function<void()>& writes) {
  // A throw from `writes` skips the commit, and leaving the scope uncommitted is what rolls
  // everything back.
  Transaction tx(_database());
  writes();
  tx.commit();
}

// ---- Sync state ----------------------------------------------------------------------------

qint64 LocalStore::getCursor(const QString& scope) {
  bool ok = false;
  const qint64 cursor = _metaValue(QStringLiteral("cursor::") + scope).value_or(QString()).toLongLong(&ok);
  // A scope with nothing stored and a value that is not a number both read as 0, so callers cannot
  // tell them from a stored 0.
  return ok ? cursor : 0;
}

void LocalStore::setCursor(const QString& scope, qint64 cursor) {
  // Called within transaction() along with the merges it belongs to, the cursor is committed or
  // rolled back together with their notes.
  _setMetaValue(QStringLiteral("cursor::") + scope, QString::number(cursor));
}

std::optional<QString> LocalStore::getLastSyncedAt(const QString& scope) {
  return _metaValue(QStringLiteral("last_synced_at::") + scope);
}

void LocalStore::setLastSyncedAt(const QString& scope, const QString& iso) {
  _setMetaValue(QStringLiteral("last_synced_at::") + scope, iso);
}
