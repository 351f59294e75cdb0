/*
 * Keeps the tags table in step with server tag objects and carries renames and deletions over into
 * the tag lists stored with the notes. JSON entries become MirrorRow values first, and the old
 * paths are read before any row changes, since a rename is known only by comparing the two. The
 * writing methods run in a Transaction; when one calls another, the inner one joins the outer, so
 * mirror and notes change together or not at all.
 */
#include "app/data/local_store.h"

#include <QHash>
#include <optional>

#include "app/data/local_store_rows.h"
#include "app/data/sqlite_database.h"
#include "app/models/json_fields.h"
#include "app/util/tag_rules.h"

// The mirror of the server's tag tree.

using namespace local_store_rows;
using Transaction = SqliteDatabase::Transaction;

namespace {

// One server tag object as a mirror row; none for an entry that cannot be read.
struct MirrorRow {
  QString id;
  std::optional<QString> parentId;
  QString name;
  QString path;
  qint64 count = 0;
  bool pinned = false;
};

// Only a string id is required. A missing or null name or path becomes empty text, but one of
// another type rejects the whole entry. A count that is no number stays 0, and a pinned value that
// is no boolean reads as false.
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

}  // namespace

// ---- Tag mirror --------------------------------------------------------------------------

void LocalStore::_rewriteAllNoteTagsQuietly(const std::function<QStringList(const QStringList&)>& rewrite) {
  SqliteDatabase& db = _database();
  // Changes are collected first and written after the SELECT has ended, so the scan never runs
  // over rows it is updating. The method opens no transaction itself and relies on its callers
  // holding one.
  QList<std::pair<QString, std::string>> changed;
  {
    Statement stmt = db.prepare("SELECT id, tags FROM notes");
    while (stmt.step()) {
      const QStringList tags = decodeTags(stmt, 1);
      const QStringList next = rewrite(tags);
      // Notes whose list comes back unchanged are not written at all.
      if (next != tags) changed.append({stmt.text(0), encodeTags(next)});
    }
  }
  // Only the tags change: the rewrite came from the server and must not be pushed back.
  for (const auto& [id, tags] : changed) {
    db.prepare("UPDATE notes SET tags = ?2 WHERE id = ?1").bind(1, id).bind(2, tags).run();
    _noteWritten(id);
  }
}

void LocalStore::upsertTagsBatch(const std::vector<Json>& tags) {
  if (tags.empty()) return;
  SqliteDatabase& db = _database();
  Transaction tx(db);
  QList<MirrorRow> rows;
  QStringList ids;
  for (const Json& tag : tags) {
    // Unreadable entries are skipped; the rest of the batch still goes in.
    if (auto row = mirrorRowFromJson(tag)) {
      ids.append(row->id);
      rows.append(std::move(*row));
    }
  }
  ids.removeDuplicates();
  QHash<QString, QString> oldPaths;
  forIdChunks(db, "SELECT id, path FROM tags WHERE id IN (", ids,
              [&](const Statement& row) { oldPaths.insert(row.text(0), row.text(1)); });

  QList<std::pair<QString, QString>> renames;
  for (const MirrorRow& row : rows) {
    const QString oldPath = oldPaths.value(row.id);
    // An entry without a path renames nothing: it would strip the tag from every note.
    if (!oldPath.isEmpty() && !row.path.isEmpty() && oldPath != row.path) renames.append({oldPath, row.path});
    // Remembering the new path makes a repeated id chain correctly: with "work" stored and a batch
    // giving "job" and then "career", the renames are work to job and job to career, and the last
    // row stays in the table.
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
  // Each rename scans all notes again, so a later one sees the result of those before it. The
  // order of the batch therefore matters.
  for (const auto& rename : renames)
    _rewriteAllNoteTagsQuietly([&](const QStringList& list) { return renameTagInList(list, rename.first, rename.second); });
  tx.commit();
}

void LocalStore::replaceTagMirror(const std::vector<Json>& tags) {
  SqliteDatabase& db = _database();
  Transaction tx(db);
  db.exec("DELETE FROM tags");
  // The table is empty by now, so no old path is found and no note is renamed. An empty list
  // returns at once and leaves an empty mirror. If anything throws, the rollback brings the former
  // rows back.
  upsertTagsBatch(tags);
  tx.commit();
}

void LocalStore::deleteTagsFromMirror(const QStringList& ids) {
  if (ids.isEmpty()) return;
  SqliteDatabase& db = _database();
  Transaction tx(db);
  QStringList paths;
  QStringList unique = ids;
  unique.removeDuplicates();
  // The paths must be read before the rows go, as the notes know a tag by its path and not by its
  // id.
  forIdChunks(db, "SELECT id, path FROM tags WHERE id IN (", unique, [&](const Statement& row) {
    if (!row.text(1).isEmpty()) paths.append(row.text(1));
  });
  for (const QString& id : unique) db.prepare("DELETE FROM tags WHERE id = ?1").bind(1, id).run();
  for (const QString& path : paths)
    _rewriteAllNoteTagsQuietly([&](const QStringList& list) { return removeTagFromList(list, path); });
  tx.commit();
}

// Removes the rows that tagUnder matches and returns their ids in rowid order. Unlike
// deleteTagsFromMirror it leaves the notes' tag lists alone.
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

