// The local store at 100,000 notes of about 1 KB each: every figure is printed beside the
// same work done by bare SQLite calls on the same file in the same run, since the ratio is
// what tells the store's own cost from the disk's.
//
//   bench_store [folder]     (default: a temporary folder; the database is deleted after)

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "app/data/local_store.h"
#include "app/util/time_utils.h"

namespace {

constexpr int kNotes = 100000;
constexpr int kBatch = 500;
constexpr const char* kCommonWord = "garden";

const char* const kWords[] = {
    "the",    "of",     "and",    "notes",  "meeting", "plan",   "idea",    "review", "draft",   "project",
    "budget", "travel", "recipe", "book",   "reading", "list",   "call",    "email",  "follow",  "up",
    "design", "sketch", "market", "client", "weekly",  "summary", "journal", "river", "mountain", "coffee",
    "music",  "lesson", "python", "kernel", "server",  "sync",   "tag",     "task",   "todo",    "later"};

// Deterministic notes: the same seed gives the same rows on every run.
struct Generator {
  std::mt19937_64 rng{20250101};

  QString word() { return QString::fromLatin1(kWords[rng() % std::size(kWords)]); }

  QString body(int index) {
    QString text = QStringLiteral("# Note %1 ").arg(index) + word() + u'\n';
    // One note in five mentions the common word.
    if (rng() % 5 == 0) text += QLatin1String(kCommonWord) + u' ';
    while (text.size() < 1000) {
      text += word() + u' ';
      if (rng() % 12 == 0) text += u'\n';
    }
    return text;
  }

  QStringList tags() {
    QStringList tags;
    for (int i = static_cast<int>(rng() % 4); i > 0; --i)
      tags.append(QStringLiteral("area%1/topic%2").arg(rng() % 20).arg(rng() % 10));
    return tags;
  }

  Note note(int index, const QString& updatedAt) {
    Note note;
    note.id = QStringLiteral("note-%1").arg(index, 6, 10, QLatin1Char('0'));
    note.body = body(index);
    note.title = note.body->section(u'\n', 0, 0).mid(2);
    note.tags = tags();
    note.pinned = rng() % 100 == 0;
    note.createdAtIso = updatedAt;
    note.updatedAtIso = updatedAt;
    if (rng() % 10 == 0) note.status = QStringLiteral("todo");
    return note;
  }
};

QString isoAt(qint64 secondsAfterEpoch2024) {
  return isoFromInstant(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(secondsAfterEpoch2024));
}

double millis(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Median times of the store's and the bare side's work, taking turns so that both meet
// the same load of the machine; `setup` runs before each store run, outside the timing.
std::pair<double, double> compare(int runs, const std::function<void()>& storeWork,
                                  const std::function<void()>& bareWork, const std::function<void()>& setup = {}) {
  std::vector<double> storeTimes, bareTimes;
  for (int i = 0; i < runs; ++i) {
    if (setup) setup();
    storeTimes.push_back(millis(storeWork));
    bareTimes.push_back(millis(bareWork));
  }
  return {median(storeTimes), median(bareTimes)};
}

// A budget of 0 means none.
void report(const char* what, double store, double bare, double budget) {
  std::printf("%-44s store %9.3f ms   bare sqlite3 %9.3f ms   ratio %5.2f", what, store, bare,
              bare > 0 ? store / bare : 0.0);
  if (budget > 0) std::printf("   budget %6.0f ms  %s", budget, store <= budget ? "ok" : "OVER");
  std::printf("\n");
}

// ---- The bare side: the same statements through the C API, nothing else -------------------

class Bare {
 public:
  explicit Bare(const QString& path) {
    if (sqlite3_open(QFile::encodeName(path).constData(), &_db) != SQLITE_OK) std::abort();
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON");
  }
  ~Bare() {
    for (auto* stmt : _prepared) sqlite3_finalize(stmt);
    sqlite3_close(_db);
  }
  void exec(const char* sql) {
    if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(_db));
      std::abort();
    }
  }
  sqlite3_stmt* prepare(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(_db));
      std::abort();
    }
    _prepared.push_back(stmt);
    return stmt;
  }
  // Steps the statement to its end, reading every column of every row in its own type.
  static size_t drain(sqlite3_stmt* stmt) {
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
            sqlite3_column_text(stmt, i);
            sum += static_cast<size_t>(sqlite3_column_bytes(stmt, i));
        }
      }
    sqlite3_reset(stmt);
    return sum;
  }
  static void text(sqlite3_stmt* stmt, int index, const std::string& value) {
    sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }

 private:
  sqlite3* _db = nullptr;
  std::vector<sqlite3_stmt*> _prepared;
};

constexpr const char* kNoteColumns =
    "SELECT id, title, slug, tags, published, pinned, status, due_at, reminder_at, priority, created_at, "
    "updated_at, body, body_json, published_at, lat, lon, location_at, created_lat, created_lon FROM notes ";

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  QTemporaryDir temporary;
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
  qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
  LocalStore::deleteDatabaseFile(QStringLiteral("bench.db"));
  auto store = LocalStore::open(QStringLiteral("bench.db"));
  const QString path = QDir(LocalStore::documentsDirectory()).filePath(QStringLiteral("bench.db"));
  std::printf("database: %s\n", qPrintable(path));

  Generator gen;
  const double fill = millis([&] {
    for (int start = 0; start < kNotes; start += kBatch) {
      QList<Note> batch;
      for (int i = start; i < start + kBatch; ++i) batch.append(gen.note(i, isoAt(i)));
      store->mergeRemoteNotesBatch(batch);
    }
  });
  std::printf("filled %d notes (about 1 KB each) through mergeRemoteNotesBatch in %.0f ms\n\n", kNotes, fill);
  Bare bare(path);
  // Start both sides from a settled file rather than a log of the whole fill.
  bare.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  std::mt19937 pick(7);
  const auto idOf = [](int index) { return QStringLiteral("note-%1").arg(index, 6, 10, QLatin1Char('0')); };

  // One upsertNoteLocal of an existing note: an update and the read-back. The two sides
  // take turns, so that both meet the same state of the disk and of the write-ahead log.
  {
    sqlite3_stmt* update = bare.prepare(
        "UPDATE notes SET title = ?2, body = ?3, tags = ?4, updated_at = ?5, dirty = 1 WHERE id = ?1");
    sqlite3_stmt* read = bare.prepare(std::string(kNoteColumns) + "WHERE id = ?1");
    std::vector<double> storeTimes, bareTimes;
    for (int i = 0; i < 200; ++i) {
      const QString id = idOf(static_cast<int>(pick() % kNotes));
      const QString body = gen.body(i);
      storeTimes.push_back(millis([&] { store->upsertNoteLocal(body, {"bench"}, {.id = id}); }));

      const std::string bareId = idOf(static_cast<int>(pick() % kNotes)).toStdString();
      const std::string bareBody = gen.body(i).toStdString();
      bareTimes.push_back(millis([&] {
        Bare::text(update, 1, bareId);
        Bare::text(update, 2, bareBody.substr(0, 40));
        Bare::text(update, 3, bareBody);
        Bare::text(update, 4, "[\"bench\"]");
        Bare::text(update, 5, nowIso().toStdString());
        sqlite3_step(update);
        sqlite3_reset(update);
        Bare::text(read, 1, bareId);
        Bare::drain(read);
      }));
    }
    report("upsertNoteLocal (one, median of 200)", median(storeTimes), median(bareTimes), 2);
  }

  // mergeRemoteNotesBatch of 500 newer copies of existing notes.
  {
    std::vector<double> storeTimes, bareTimes;
    std::string sql = "SELECT id, updated_at, dirty FROM notes WHERE id IN (";
    for (int i = 0; i < kBatch; ++i) sql += i ? ",?" : "?";
    sqlite3_stmt* lookup = bare.prepare(sql + ")");
    sqlite3_stmt* write = bare.prepare(
        "INSERT OR REPLACE INTO notes (id, title, slug, body, body_json, tags, published, published_at, "
        "pinned, status, due_at, reminder_at, priority, lat, lon, location_at, created_lat, created_lon, "
        "created_at, updated_at, dirty, deleted) VALUES (?1, ?2, '', ?3, '', ?4, 0, NULL, 0, NULL, NULL, NULL, "
        "0, NULL, NULL, NULL, NULL, NULL, ?5, ?5, 0, 0)");
    for (int round = 0; round < 6; ++round) {
      QList<Note> batch;
      const int base = round * 2 * kBatch;
      for (int i = base; i < base + kBatch; ++i) batch.append(gen.note(i, isoAt(kNotes + round * 10 + 1)));
      storeTimes.push_back(millis([&] { store->mergeRemoteNotesBatch(batch); }));

      std::vector<std::string> ids, bodies, tags;
      for (int i = base + kBatch; i < base + 2 * kBatch; ++i) {
        const Note note = gen.note(i, QString());
        ids.push_back(note.id.toStdString());
        bodies.push_back(note.body->toStdString());
        tags.push_back("[\"area1/topic2\"]");
      }
      const std::string updated = isoAt(kNotes + round * 10 + 1).toStdString();
      bareTimes.push_back(millis([&] {
        for (int i = 0; i < kBatch; ++i) Bare::text(lookup, i + 1, ids[static_cast<size_t>(i)]);
        bare.exec("BEGIN IMMEDIATE");
        Bare::drain(lookup);
        for (int i = 0; i < kBatch; ++i) {
          const auto at = static_cast<size_t>(i);
          Bare::text(write, 1, ids[at]);
          Bare::text(write, 2, bodies[at].substr(0, 40));
          Bare::text(write, 3, bodies[at]);
          Bare::text(write, 4, tags[at]);
          Bare::text(write, 5, updated);
          sqlite3_step(write);
          sqlite3_reset(write);
        }
        bare.exec("COMMIT");
      }));
    }
    report("mergeRemoteNotesBatch (500 notes)", median(storeTimes), median(bareTimes), 100);
  }

  // dirtyNotePayloads + markNotesClean of 10,000 dirty rows.
  {
    const auto markDirty = [&] {
      bare.exec("UPDATE notes SET dirty = 0 WHERE dirty = 1");
      bare.exec("UPDATE notes SET dirty = 1 WHERE rowid % 10 = 3");
    };
    markDirty();
    size_t count = 0;
    const double storeTime = millis([&] {
      const auto payloads = store->dirtyNotePayloads();
      count = payloads.size();
      store->markNotesClean(payloads);
    });
    markDirty();
    sqlite3_stmt* select = bare.prepare(
        "SELECT id, body, body_json, tags, published_at, pinned, status, due_at, reminder_at, priority, "
        "created_at, updated_at, deleted, lat, lon, location_at, created_lat, created_lon FROM notes "
        "WHERE dirty = 1 ORDER BY rowid");
    sqlite3_stmt* remove = bare.prepare("DELETE FROM notes WHERE id = ?1 AND deleted = 1 AND updated_at = ?2");
    sqlite3_stmt* clean = bare.prepare("UPDATE notes SET dirty = 0 WHERE id = ?1 AND deleted = 0 AND updated_at = ?2");
    const double bareTime = millis([&] {
      std::vector<std::pair<std::string, std::string>> versions;
      while (sqlite3_step(select) == SQLITE_ROW) {
        for (int i = 0; i < 18; ++i) sqlite3_column_text(select, i);
        versions.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                              reinterpret_cast<const char*>(sqlite3_column_text(select, 11)));
      }
      sqlite3_reset(select);
      bare.exec("BEGIN IMMEDIATE");
      for (const auto& [id, updated] : versions)
        for (sqlite3_stmt* stmt : {remove, clean}) {
          Bare::text(stmt, 1, id);
          Bare::text(stmt, 2, updated);
          sqlite3_step(stmt);
          sqlite3_reset(stmt);
        }
      bare.exec("COMMIT");
    });
    std::printf("(%zu dirty rows)\n", count);
    report("dirtyNotePayloads + markNotesClean (10,000)", storeTime, bareTime, 1000);
  }

  // listNotes and searchNotes of a common word.
  {
    QList<Note> notes;  // dropped outside the timing: the call is what is measured
    const auto drop = [&] { notes = {}; };
    sqlite3_stmt* list =
        bare.prepare(std::string(kNoteColumns) + "WHERE deleted = 0 ORDER BY pinned DESC, updated_at DESC");
    const auto [storeList, bareList] =
        compare(7, [&] { notes = store->listNotes(); }, [&] { Bare::drain(list); }, drop);
    std::printf("(%lld notes listed)\n", static_cast<long long>(notes.size()));
    report("listNotes", storeList, bareList, 150);

    sqlite3_stmt* search = bare.prepare(std::string(kNoteColumns) +
                                        "WHERE deleted = 0 AND (title LIKE ?1 ESCAPE '\\' OR body LIKE ?1 ESCAPE '\\') "
                                        "ORDER BY pinned DESC, updated_at DESC");
    const std::string pattern = std::string("%") + kCommonWord + "%";
    const auto [storeSearch, bareSearch] = compare(
        7, [&] { notes = store->searchNotes(QLatin1String(kCommonWord)); },
        [&] {
          Bare::text(search, 1, pattern);
          Bare::drain(search);
        },
        drop);
    std::printf("(%lld notes found for \"%s\")\n", static_cast<long long>(notes.size()), kCommonWord);
    report("searchNotes (common word)", storeSearch, bareSearch, 150);
  }

  // Not budgeted, but the tag pane reads it at every change.
  {
    qsizetype tags = 0;
    sqlite3_stmt* read = bare.prepare("SELECT tags FROM notes WHERE deleted = 0");
    const auto [storeTags, bareTags] = compare(5, [&] { tags = store->allTags().size(); }, [&] { Bare::drain(read); });
    std::printf("(%lld tags)\n", static_cast<long long>(tags));
    report("allTags", storeTags, bareTags, 0);
  }

  store.reset();
  if (argc <= 1) LocalStore::deleteDatabaseFile(QStringLiteral("bench.db"));
  return 0;
}
