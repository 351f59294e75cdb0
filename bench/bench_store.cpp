// The local store on the library of 100,000 notes: every figure beside the same work done
// by bare SQLite calls on the same file in the same run, since the ratio is what tells the
// store's own cost from the disk's.
//   bench_store

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <random>

#include "app/data/local_store.h"
#include "app/data/search_index_builder.h"
#include "app/util/time_utils.h"
#include "support/bare_sqlite.h"
#include "support/bench_data.h"
#include "support/bench_home.h"
#include "support/bench_report.h"

namespace {

using Figure = BenchReport::Figure;
using Budget = BenchReport::Budget;
// Sets the size of a merge batch, the number of ids in the lookup's IN list and the page size of
// the first sync. The printed names say 500 in plain text, so they must change with it.
constexpr int kBatch = 500;

// Gives the note's own update time moved on by the seconds, so that a copy carrying it counts as
// newer than the stored one. A time that does not parse is replaced by the present moment.
QString laterIso(const Note& note, int seconds) {
  const auto at = parseInstant(note.updatedAtIso);
  return isoFromInstant((at ? *at : QDateTime::currentDateTimeUtc()).addSecs(seconds));
}

}  // namespace

int main(int argc, char** argv) {
  BenchHome home;
  QCoreApplication app(argc, argv);
  auto store = home.openLibrary(BenchData::kLarge);
  BareSqlite bare(home.libraryPath());
  const QStringList ids = store->allNoteIds();
  std::printf("store on %lld notes\n", qint64(ids.size()));
  // The fixed seed makes each execution draw the same sequence of numbers, so the autosaves fall
  // on the same notes from one execution to the next.
  std::mt19937 pick(7);

  // One autosave: upsertNoteLocal of an existing note with an edited body of about 1 KB,
  // against the update and the read-back it makes.
  {
    // The parameters are numbered, so the id is bound as 1 although it stands last in the
    // statement.
    sqlite3_stmt* update =
        bare.prepare("UPDATE notes SET title = ?2, body = ?3, tags = ?4, updated_at = ?5, dirty = 1 WHERE id = ?1");
    sqlite3_stmt* read = bare.prepare(std::string(BareSqlite::kNoteColumns) + "WHERE id = ?1");
    QString id, body;
    std::string bareId, bareBody;
    quint64 serial = 0;
    const auto [project, ref] = BenchReport::alternate(
        QStringLiteral("upsertNoteLocal"), BenchReport::runs(200),
        [&] { store->upsertNoteLocal(body, {QStringLiteral("work")}, {.id = id}); },
        [&] {
          BareSqlite::text(update, 1, bareId);
          BareSqlite::text(update, 2, bareBody.substr(2, 40));
          BareSqlite::text(update, 3, bareBody);
          BareSqlite::text(update, 4, "[\"work\"]");
          BareSqlite::text(update, 5, nowIso().toStdString());
          // No transaction is open here, so SQLite commits this update by itself and the reference
          // pays for a full commit per autosave.
          sqlite3_step(update);
          // A statement that has been stepped must be reset before it takes new bindings; without
          // this the next round's binds would be refused.
          sqlite3_reset(update);
          BareSqlite::text(read, 1, bareId);
          BareSqlite::drain(read);
        },
        [&] {
          // Each side draws its own note and its own body: the first round uses serials 1 and 2,
          // the second 3 and 4, so no body number comes twice. The ids must not be empty, since
          // their count is the divisor.
          id = ids[qsizetype(pick() % quint32(ids.size()))];
          body = BenchData::markdown(++serial, 1000);
          bareId = ids[qsizetype(pick() % quint32(ids.size()))].toStdString();
          bareBody = BenchData::markdown(++serial, 1000).toStdString();
        });
    BenchReport::print({.name = QStringLiteral("upsertNoteLocal, one autosave of 1 KB"),
                        .project = project,
                        .reference = QStringLiteral("bare sqlite3"),
                        .ref = ref,
                        .budget = Budget::below,
                        .limit = 2});
  }

  // mergeRemoteNotesBatch of 500 newer copies of stored notes (the store weighs each against
  // its row), against the same lookup and writes on another 500.
  {
    // Six rounds of 1,000 notes, 500 for each side. The indexing below relies on all 6,000 being
    // there.
    const QList<Note> source = BenchData::readNotes(12 * kBatch);
    std::string sql = "SELECT id, updated_at, dirty FROM notes WHERE id IN (";
    // Builds "?,?,?" with exactly kBatch marks, so the statement fits a full batch and nothing
    // else.
    for (int i = 0; i < kBatch; ++i) sql += i ? ",?" : "?";
    sqlite3_stmt* lookup = bare.prepare(sql + ")");
    sqlite3_stmt* write = bare.prepare(
        "INSERT OR REPLACE INTO notes (id, title, slug, body, body_json, tags, published, published_at, pinned, "
        "status, due_at, reminder_at, priority, lat, lon, location_at, created_lat, created_lon, created_at, "
        "updated_at, dirty, deleted) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, 0, 0)");
    int round = 0;
    QList<Note> batch;
    // The bare side's rows: the twenty bound values of each, made outside the timing.
    std::vector<std::vector<BareSqlite::Value>> rows;
    const auto [project, ref] = BenchReport::alternate(
        QStringLiteral("mergeRemoteNotesBatch"), BenchReport::runs(6),
        [&] { store->mergeRemoteNotesBatch(batch); },
        [&] {
          // SQLite counts parameters from 1, hence i + 1. Element 0 of a row is its id, because
          // the rows are filled in the column order of the insert.
          for (int i = 0; i < kBatch; ++i) BareSqlite::bind(lookup, i + 1, rows[size_t(i)][0]);
          // Takes the write lock at once and puts the lookup and the 500 writes under a single
          // commit. Without it each insert would commit alone, and the reference would measure
          // mostly commits.
          bare.exec("BEGIN IMMEDIATE");
          BareSqlite::drain(lookup);
          for (const auto& row : rows) {
            for (size_t at = 0; at < row.size(); ++at) BareSqlite::bind(write, int(at) + 1, row[at]);
            sqlite3_step(write);
            sqlite3_reset(write);
          }
          bare.exec("COMMIT");
        },
        [&] {
          // Each round takes fresh notes: one half of a thousand for the store, the other
          // half for the bare side.
          batch.clear();
          rows.clear();
          // Round 0 starts at 0 (store 0 to 499, bare side 500 to 999), round 1 at 1,000, and
          // round 6 wraps back to 0. The increment happens here, so the times below use the raised
          // number: one hour later in the first round, seven when the same notes return, which
          // keeps them newer than what the first round stored.
          const int base = (round++ % 6) * 2 * kBatch;
          using V = BareSqlite::Value;
          for (int i = base; i < base + kBatch; ++i) {
            Note note = source[i];
            note.updatedAtIso = laterIso(note, 3600 * round);
            // The parsed time is derived again from the new text, so that the two fields of the
            // note agree.
            note.updatedAt = parseLocalInstant(note.updatedAtIso);
            batch.append(std::move(note));
            const Note& o = source[i + kBatch];
            // Writes the tags as JSON text: work and home become ["work","home"], and a note
            // without tags gives [].
            QStringList quoted;
            for (const QString& t : o.tags) quoted << u'"' + t + u'"';
            // The order must match the insert's column list, as values are bound by position. A
            // note with a publishing time counts as published even when its flag is unset.
            rows.push_back({V::text(o.id), V::text(o.title), V::text(o.slug), V::text(o.body.value_or(QString())),
                            V::text(o.bodyJson.value_or(QString())), V::text(u'[' + quoted.join(u',') + u']'),
                            V::integer(o.publishedAt || o.published), V::text(o.publishedAt), V::integer(o.pinned),
                            V::text(o.status), V::text(o.dueAtIso), V::text(o.reminderAtIso), V::integer(o.priority),
                            V::real(o.lat), V::real(o.lon), V::text(o.locationAt), V::real(o.createdLat),
                            V::real(o.createdLon), V::text(o.createdAtIso), V::text(laterIso(o, 3600 * round))});
          }
        });
    BenchReport::print({.name = QStringLiteral("mergeRemoteNotesBatch of 500"),
                        .project = project,
                        .reference = QStringLiteral("bare sqlite3"),
                        .ref = ref,
                        .budget = Budget::ratioBelow,
                        .limit = 2});
  }

  // The outbox: dirtyNotePayloads and markNotesClean of 10,000 dirty rows.
  {
    // Clears the flags left by the autosaves first, then marks the rowids 3, 13, 23 and so on, one
    // row in ten, so both sides start from the same set.
    const auto markDirty = [&] {
      bare.exec("UPDATE notes SET dirty = 0 WHERE dirty = 1");
      bare.exec("UPDATE notes SET dirty = 1 WHERE rowid % 10 = 3");
    };
    sqlite3_stmt* select = bare.prepare(
        "SELECT id, body, body_json, tags, published_at, pinned, status, due_at, reminder_at, priority, "
        "created_at, updated_at, deleted, lat, lon, location_at, created_lat, created_lon FROM notes "
        "WHERE dirty = 1 ORDER BY rowid");
    // For a given id at most one of these two matches, depending on the deleted flag. The
    // updated_at condition leaves a row alone if it has changed since it was read, so a newer edit
    // stays dirty.
    sqlite3_stmt* remove = bare.prepare("DELETE FROM notes WHERE id = ?1 AND deleted = 1 AND updated_at = ?2");
    sqlite3_stmt* clean = bare.prepare("UPDATE notes SET dirty = 0 WHERE id = ?1 AND deleted = 0 AND updated_at = ?2");
    size_t count = 0;
    BenchReport::Samples project, ref;
    for (int run = 0, runs = BenchReport::runs(3); run < runs; ++run) {
      markDirty();
      const auto [wall, cpu] = BenchReport::timed(QStringLiteral("outbox/project"), [&] {
        const auto payloads = store->dirtyNotePayloads();
        count = payloads.size();
        store->markNotesClean(payloads);
      });
      project.add(wall, cpu);
      // The store has just cleaned its rows, so they are marked again; otherwise the reference
      // would find only what the store left dirty.
      markDirty();
      const auto [refWall, refCpu] = BenchReport::timed(QStringLiteral("outbox/reference"), [&] {
        std::vector<std::pair<std::string, std::string>> versions;
        while (sqlite3_step(select) == SQLITE_ROW) {
          // Fetches all 18 selected columns as text and drops them, so the reference pays for
          // reading whole rows though it keeps only the id (column 0) and updated_at (column 11).
          for (int i = 0; i < 18; ++i) sqlite3_column_text(select, i);
          // The strings are copied because SQLite's text pointers hold only until the next step or
          // reset.
          versions.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                                reinterpret_cast<const char*>(sqlite3_column_text(select, 11)));
        }
        sqlite3_reset(select);
        bare.exec("BEGIN IMMEDIATE");
        // Both statements run for every version, so 10,000 rows make 20,000 steps under one
        // commit.
        for (const auto& [id, updated] : versions)
          for (sqlite3_stmt* stmt : {remove, clean}) {
            BareSqlite::text(stmt, 1, id);
            BareSqlite::text(stmt, 2, updated);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
          }
        bare.exec("COMMIT");
      });
      ref.add(refWall, refCpu);
    }
    BenchReport::print({.name = QStringLiteral("dirtyNotePayloads + markNotesClean of 10,000"),
                        .project = project,
                        .reference = QStringLiteral("bare sqlite3"),
                        .ref = ref,
                        .note = QStringLiteral("%1 rows").arg(count)});
  }

  store.reset();

  // A first sync's merges into an empty library, pages of 500 new notes: the store leaves
  // the search index to be built after them (by SearchIndexBuilder's steps, timed on their
  // own), against the same merges into a library that already holds a note, where the
  // triggers keep the index note by note.
  {
    constexpr int kNotes = 10000;
    const QList<Note> source = BenchData::readNotes(kNotes);
    int round = 0;
    std::shared_ptr<LocalStore> fresh;
    // Lets go of the previous library, then opens one under a new name, so no run meets the notes
    // of another: the first run uses first-sync-0.db and first-sync-1.db. The single local note is
    // what makes a library count as not empty.
    const auto freshLibrary = [&](bool empty) {
      fresh.reset();
      fresh = LocalStore::open(QStringLiteral("first-sync-%1.db").arg(round++));
      if (!empty) fresh->upsertNoteLocal(QStringLiteral("A note of this device"), {});
    };
    const auto mergeAll = [&] {
      // 10,000 notes in pages of 500 make 20 merges.
      for (qsizetype at = 0; at < source.size(); at += kBatch) fresh->mergeRemoteNotesBatch(source.mid(at, kBatch));
    };
    BenchReport::Samples project, ref, build;
    for (int run = 0, runs = BenchReport::runs(3); run < runs; ++run) {
      freshLibrary(true);
      const auto [wall, cpu] = BenchReport::timed(QStringLiteral("first sync merges/project"), mergeAll);
      project.add(wall, cpu);
      const auto [buildWall, buildCpu] = BenchReport::timed(QStringLiteral("first sync index build"), [&] {
        // Each call does one bounded step and tells whether the index is finished. This has to
        // follow the merges on the same library, before freshLibrary replaces it.
        while (!fresh->buildSearchIndexStep(SearchIndexBuilder::kStepRows, SearchIndexBuilder::kStepCharacters).complete) {
        }
      });
      build.add(buildWall, buildCpu);
      freshLibrary(false);
      const auto [refWall, refCpu] = BenchReport::timed(QStringLiteral("first sync merges/reference"), mergeAll);
      ref.add(refWall, refCpu);
    }
    fresh.reset();
    BenchReport::print({.name = QStringLiteral("first sync's merges of 10,000 new notes into an empty library"),
                        .project = project,
                        .reference = QStringLiteral("the same merges, index kept by its triggers"),
                        .ref = ref});
    // The reference above already includes keeping the index, so the store's whole cost is the
    // merges and this build added together.
    BenchReport::print({.name = QStringLiteral("then the search index of the 10,000, built in the builder's steps"),
                        .project = build});
  }
  return 0;
}
