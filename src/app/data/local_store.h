#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/data/database_damage.h"
#include "app/data/store_error.h"
#include "app/models/note.h"
#include "app/models/tag.h"

class SqliteDatabase;
struct NoteView;
class QDateTime;

// One library's notes, legacy tasks, tag mirror and sync state in its SQLite file under the
// documents directory. The process holds at most one open store.
//
// Every operation runs synchronously on its connection's thread and answers directly: the
// process's open store on the GUI thread, second connections (openConnection) on workers;
// failures of the database throw StoreError. A row with a change the server has not acknowledged (dirty) is
// never overwritten by the server's copy; local writes stamp updated_at with nowIso() and
// mark the row dirty.
//
// Its sources by concern: local_store_schema.cpp (the file, schema, upgrades and search
// index), local_store_queries.cpp (queries and local writes), local_store_outbox.cpp (the
// outbox, the merge and the sync state) and local_store_tags.cpp (the tag mirror).
class LocalStore {
 public:
  using Json = nlohmann::ordered_json;

  static constexpr int kSchemaVersion = 7;
  static constexpr auto kPrimaryDbFile = "corvel.db";

  // The open store when it is on this file; otherwise closes the open one and opens this
  // file. Throws StoreError (with SQLite's code) when the file cannot be opened. A search
  // index SQLite cannot read is dropped and built anew.
  static std::shared_ptr<LocalStore> open(const QString& dbFile = QString::fromLatin1(kPrimaryDbFile));
  // For a file found damaged: keeps a copy of it (and of its log) beside it as
  // `<file>.damaged-<UTC time>`, removes it and opens an empty library in its place (its
  // damage() names the copy). Throws StoreError, leaving the file, when no copy can be kept.
  static std::shared_ptr<LocalStore> openInPlaceOfDamaged(const QString& dbFile);
  // Closes the store when it is on this file, then deletes the file and its companions.
  static void deleteDatabaseFile(const QString& dbFile);
  // Where the database files live (created when missing); throws StoreError when there is none.
  static QString documentsDirectory();

  // A second connection to the file of an open store, for one worker thread: it opens no
  // schema change and is never the process's open store. A reader may only read. A merge
  // connection writes what the server can send again: its commits are not flushed to disk
  // one by one (a power cut loses at most its last transactions, the cursor with them) and
  // it leaves the log's copying into the file to `checkpoint` on another connection.
  enum class Access { read, write, merge };
  static std::unique_ptr<LocalStore> openConnection(const QString& path, Access access);
  // Copies what the write-ahead log holds into the file and flushes both, as far as no
  // reader still needs the log; `truncate` waits for readers and writers (the busy time-out)
  // to empty the log. Answers whether the whole log went in.
  bool checkpoint(bool truncate = false);
  // Stops this connection's running statement once `cancelled` answers true (it then throws
  // StoreError); asked on the connection's thread.
  void setCancelCheck(std::function<bool()> cancelled);

  ~LocalStore();
  LocalStore(const LocalStore&) = delete;
  LocalStore& operator=(const LocalStore&) = delete;

  const QString& dbFile() const { return _dbFile; }
  // The database file's full path.
  QString filePath() const;
  // False once another file was opened or this one deleted; the store must not be used then.
  bool isOpen() const;
  // What the integrity check found wrong with the file; none for a sound one. The check
  // reads every page, so it runs on a worker thread once the file is open and its finding
  // arrives on the opening thread's event loop; a file SQLite cannot read at all fails
  // the open instead.
  const std::optional<DatabaseDamage>& damage() const { return _damage; }
  bool damageChecked() const { return _damageChecked; }
  // Runs `done` on `context`'s thread once the check has ended (at once when it has), unless
  // `context` has gone by then.
  void whenDamageChecked(QObject* context, std::function<void()> done);

  // Queries. Soft-deleted notes are hidden from all but getNote().
  QList<Note> listNotes();
  // The same rows without their document JSON (none): for readers of the Markdown alone.
  QList<Note> listNotesWithoutDocuments();
  QList<Note> searchNotes(const QString& query);
  // The same rows without their body and document JSON (both none): for long lists that
  // read only the few bodies they show, with getNote(). At most `limit` rows when it is
  // not negative: the top of the list.
  QList<Note> listNoteSummaries(int limit = -1);
  // The live open tasks with a reminder or a due time, in the list's order, read from their
  // own index: id, title, status and the two times alone (no body), all the reminders plan
  // from.
  QList<Note> listReminderTasks();
  // The live notes with a position (current or of their creation), in the list's order,
  // without their document JSON: the map's.
  QList<Note> listPositionedNotes();
  // listNoteSummaries() handed over `chunk` notes at a time, in order.
  void forEachNoteSummaryChunk(qsizetype chunk, const std::function<void(QList<Note>&&)>& onChunk);
  // Hits of the ASCII case-insensitive substring rule in title or body, in the list's
  // order; through the search index's candidates once it is ready and the query has three
  // characters, else by a scan of every row.
  QList<Note> searchNoteSummaries(const QString& query);
  // The same hits handed over as they are found, in order: the first `first` of them, then
  // `chunk` at a time.
  // With `onKeys`, hits found by a walk of the list (a common word's, through the index) are
  // handed over as their keys (listedKey) instead of their notes; the others still as notes.
  void forEachSearchHitChunk(const QString& query, qsizetype first, qsizetype chunk,
                             const std::function<void(QList<Note>&&)>& onChunk,
                             const std::function<void(std::vector<qint64>&&)>& onKeys = nullptr);
  // A listed note's key, for a list held by place rather than by its notes: its rowid
  // times two, plus one for a task (whose card is taller); eight bytes a note.
  static qint64 listedKey(qint64 rowid, bool task) { return rowid * 2 + (task ? 1 : 0); }
  static qint64 rowidOfKey(qint64 key) { return key / 2; }
  // The live notes' count, and their keys in the list's order, `chunk` at a time (read from
  // the list's index alone).
  qint64 listedNoteCount();
  // Whether more than `count` notes are listed, read as far as one past it.
  bool listsMoreNotesThan(qint64 count);
  void forEachListedKeyChunk(qsizetype chunk, const std::function<void(std::vector<qint64>&&)>& onChunk);
  // The keys of the live notes that `view` shows, in its order: the list's index walked once in
  // the store's order, each shown note's key under the sort read, then a stable sort by it, so
  // that notes of equal keys keep the store's order (as the list held whole orders them).
  // `now`: the local time the quick filters go by. `stop` is asked now and then; its true
  // answer ends the read with StoreError. Pinned notes come first in every order, and first in
  // the walk: `onPinned` gets their keys in order as soon as the walk is past them, the top of
  // the list before the rest is read.
  std::vector<qint64> viewKeys(const NoteView& view, const QDateTime& now, const std::function<bool()>& stop = {},
                               const std::function<void(std::vector<qint64>&&)>& onPinned = {});
  // The summaries of the live notes among these rowids, each handed over with its rowid.
  void forEachNoteSummaryOfRowids(const std::vector<qint64>& rowids,
                                  const std::function<void(qint64 rowid, Note&&)>& onNote);
  // Where a note stands in the list's order (pinned first, newest first, then by id), and
  // whether it is listed at all (not deleted); none when there is no such note.
  struct ListedPlace {
    qint64 key = 0;
    bool pinned = false;
    QString updatedAt;  // as stored: its order is the list's
    QString id;
    bool listed = true;
  };
  std::optional<ListedPlace> listedPlaceOfRowid(qint64 rowid);
  std::optional<ListedPlace> listedPlaceOfId(const QString& id);
  // Whether `a` is listed before `b`.
  static bool placedBefore(const ListedPlace& a, const ListedPlace& b);
  // The live notes among the ids, without bodies, in no particular order.
  QList<Note> noteSummaries(const QStringList& ids);
  // listNotesWithoutDocuments() handed over one note at a time, in order, holding none of
  // them; stops once `onNote` answers false.
  void forEachNoteWithoutDocument(const std::function<bool(Note&&)>& onNote);
  // The same, but a note's body is read only when it holds `needle` (no body otherwise); with
  // no needle no body at all, and the rows come from the list's index alone.
  void forEachNoteWithBodyHolding(const std::optional<QString>& needle, const std::function<bool(Note&&)>& onNote);
  // The live notes among the ids with their bodies (no document JSON), in no particular order.
  QList<Note> notesWithoutDocuments(const QStringList& ids);

  // Which notes were written since a mark (local writes, merges, removals), so that a
  // reader holding a copy of the list reads again only those rows. `all`: more changed
  // than the store remembers; read everything again.
  struct NoteChanges {
    bool all = false;
    QSet<QString> ids;
  };
  qint64 noteChangeMark() const { return _changeSerial; }
  NoteChanges noteChangesSince(qint64 mark) const;
  // A note another connection of this process wrote (and committed): counted as if this
  // connection had written it.
  void noteWrittenElsewhere(const QString& id) { _noteWritten(id); }
  // More notes than it lists were written elsewhere: readers read everything again.
  void notesWrittenElsewhere() { _changeForgotten = ++_changeSerial; _changeLog.clear(); }
  std::optional<Note> getNote(const QString& id);
  // The body alone of getNote(id): what a list card reads for its preview.
  std::optional<QString> noteBody(const QString& id);
  // Whether the row is in this device's trash: one row read, not the trash's list.
  bool isNoteDeleted(const QString& id);
  // Notes deleted on this device whose deletion no server has received yet (a received
  // one leaves the store), most recently deleted first.
  QList<Note> listDeletedNotes();
  QList<Note> backlinks(const QString& id);
  QStringList allNoteIds();
  // Maps {"id", "title"} of the 600 most recently updated notes, for link completion.
  QList<QVariantMap> noteLinkSuggestions();
  QList<Tag> allTags();
  QStringList recentTags();
  std::optional<QString> tagIdForPath(const QString& path);

  // Local writes: each stamps updated_at and marks the row dirty. An id without a row
  // changes nothing, except for upsertNoteLocal, which then throws StoreError.
  struct UpsertOptions {
    std::optional<QString> id = std::nullopt;  // none: a new note
    std::optional<QString> bodyJson = std::nullopt;
    std::optional<double> lat = std::nullopt;  // a position needs both lat and lon
    std::optional<double> lon = std::nullopt;
  };
  Note upsertNoteLocal(const QString& body, const QStringList& tags, const UpsertOptions& options);
  Note upsertNoteLocal(const QString& body, const QStringList& tags);
  void setNoteTaskLocal(const QString& id, const std::optional<QString>& status,
                        const std::optional<QString>& dueAtIso = std::nullopt,
                        const std::optional<QString>& reminderAtIso = std::nullopt, qint64 priority = 0);
  void setNotePinnedLocal(const QString& id, bool pinned);
  void setNotePublishedLocal(const QString& id, bool published);
  void setNotePublishedAtLocal(const QString& id, const QString& iso);
  void setNoteCreatedAtLocal(const QString& id, const QString& iso);
  void setNoteLocationLocal(const QString& id, double lat, double lon);
  void setNoteTagsLocal(const QString& id, const QStringList& tags);
  void deleteNoteLocal(const QString& id);
  // Brings back a note deleted on this device; the push sends it as a live note again.
  void restoreNoteLocal(const QString& id);
  // Removes a note deleted on this device for good, without telling any server: for a
  // library that has none.
  void purgeNoteLocal(const QString& id);
  // Rewrite the tags of live notes; answer the number of notes changed.
  int renameTagLocal(const QString& oldPath, const QString& newPath);
  int deleteTagLocal(const QString& path);

  // The search index. A file opened without one, or filled by a first sync (merges into an
  // empty library leave the index to be built after them), gets it built in steps
  // (each its own transaction), while searches scan; ready once every row is in it.
  bool searchIndexReady();
  // Rows still to be indexed.
  qint64 searchIndexPending();
  struct SearchIndexStep {
    qint64 indexed = 0;
    bool complete = false;
  };
  // Indexes the next rows: `batch` of them, fewer once they hold `maxCharacters`.
  SearchIndexStep buildSearchIndexStep(int batch, qint64 maxCharacters);

  // Sync outbox: push payloads of the dirty rows, and the clearing of their marks.
  std::vector<Json> dirtyNotePayloads();
  std::vector<Json> dirtyTaskPayloads();
  // Clears the marks of rows still at the pushed payload's "updated_at" (a deleted one is
  // removed); a row written again after its payload was read stays dirty.
  void markNotesClean(const std::vector<Json>& payloads);
  void markTasksClean(const std::vector<Json>& payloads);

  // Merge of the server's notes: a dirty row always wins; otherwise the strictly newer
  // update time wins, or the server's copy whatever its time when forced.
  void mergeRemoteNotesBatch(const QList<Note>& notes, bool force = false);
  // Removes the clean rows of notes deleted on the server. Dirty rows are kept whatever the
  // deletion time: the next push settles them.
  void mergeRemoteNotesDeleteBatch(const QStringList& ids, const QString& deletedAtIso);

  // Mirror of the server's tag tree, from its tag objects.
  void replaceTagMirror(const std::vector<Json>& tags);
  // Upserts mirror rows; a tag whose path changed is renamed in every note without making
  // the notes dirty.
  void upsertTagsBatch(const std::vector<Json>& tags);
  void deleteTagsFromMirror(const QStringList& ids);
  // Deletes the mirror rows of the path and below (any letter case); answers their ids.
  QStringList removeTagMirrorByPath(const QString& path);
  qint64 tagMirrorCount();

  // Runs `writes` (calls of this store) as one transaction: a single commit, so a single
  // flush to disk, for writes that belong together; a throw rolls all of them back.
  void transaction(const std::function<void()>& writes);

  // Per-server sync state; the scope is the server's base URL.
  qint64 getCursor(const QString& scope);
  void setCursor(const QString& scope, qint64 cursor);
  std::optional<QString> getLastSyncedAt(const QString& scope);
  void setLastSyncedAt(const QString& scope, const QString& iso);

  // The title rule: the first non-blank line without a leading "#"-heading marker.
  static QString _deriveTitle(const QString& body);

 private:
  LocalStore(std::unique_ptr<SqliteDatabase> db, QString dbFile);
  void _close();
  SqliteDatabase& _database();
  void _migrate();
  static std::shared_ptr<LocalStore> _open(const QString& dbFile, bool replaceDamaged);
  static std::shared_ptr<LocalStore> _openAt(const QString& path, const QString& dbFile, bool replaceDamaged);
  static void _checkDamage(const std::shared_ptr<LocalStore>& store);
  void _ensureSearchIndex();
  qint64 _searchIndexUpto();
  void _deferSearchIndexIfEmpty();

  // Which of a note's two large columns a read leaves unread (none): the document JSON, or
  // both it and the body.
  enum class NoteRead { whole, withoutDocument, summary };
  // Notes of kNoteColumns + where; countSql, when given, counts them first to size the list.
  QList<Note> _selectNotes(const std::string& where, const QString& bind1 = QString(),
                           const QString& bind2 = QString(), const char* countSql = nullptr,
                           NoteRead read = NoteRead::whole);
  void _updateNote(const char* assignments, const QString& id, const std::optional<QString>& text = std::nullopt);
  int _rewriteLiveNoteTags(const std::function<QStringList(const QStringList&)>& rewrite);
  void _rewriteAllNoteTagsQuietly(const std::function<QStringList(const QStringList&)>& rewrite);
  std::optional<QString> _metaValue(const QString& key);
  void _setMetaValue(const QString& key, const QString& value);

  void _noteWritten(const QString& id);

  std::unique_ptr<SqliteDatabase> _db;
  QString _dbFile;
  QString _path;
  std::optional<DatabaseDamage> _damage;
  bool _damageChecked = false;
  std::shared_ptr<std::atomic<bool>> _checkStop = std::make_shared<std::atomic<bool>>(false);
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> _damageWatchers;
  static constexpr qsizetype kChangeLogSize = 20000;
  qint64 _changeSerial = 0;
  qint64 _changeForgotten = 0;  // changes up to this mark are no longer listed
  QList<QPair<qint64, QString>> _changeLog;
};
