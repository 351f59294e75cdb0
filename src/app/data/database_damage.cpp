#include "app/data/database_damage.h"

#include <QDateTime>
#include <QFile>
#include <QtDebug>

#include "app/data/sqlite_database.h"

namespace {
struct CheckResult {
  QString problem;
  bool unreadable = false;
};

std::optional<CheckResult> quickCheck(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  // One complaint is enough to know; the full list would read the whole file.
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr) != SQLITE_OK) {
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return CheckResult{message, true};
  }
  std::optional<CheckResult> problem;
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const QString answer = text ? QString::fromUtf8(text) : QString();
    if (answer != QLatin1String("ok")) problem = CheckResult{answer, false};
  } else if (rc != SQLITE_DONE) {
    problem = CheckResult{QString::fromUtf8(sqlite3_errmsg(db)), true};
  }
  sqlite3_finalize(stmt);
  return problem;
}

QString keepCopy(const QString& path) {
  const QString copy =
      path + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  if (!QFile::copy(path, copy)) return QString();
  // Recent writes may still sit in the log rather than the file.
  if (QFile::exists(path + QStringLiteral("-wal"))) QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
  return copy;
}

std::optional<DatabaseDamage> report(const std::optional<CheckResult>& found, const QString& path) {
  if (!found) return std::nullopt;
  DatabaseDamage damage{found->problem, keepCopy(path), found->unreadable};
  qWarning().noquote() << "store: the database" << path << "is damaged:" << damage.problem
                       << (damage.copy.isEmpty() ? QStringLiteral("(no copy could be kept)")
                                                 : QStringLiteral("- copy kept as ") + damage.copy);
  return damage;
}
}  // namespace

std::optional<DatabaseDamage> DatabaseDamage::check(const QString& path, const std::atomic<bool>& stop) {
  // Read-only and never creating: a file removed meanwhile is not made anew.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // No second connection (the file gone meanwhile) is no finding about the file.
    sqlite3_close(db);
    return std::nullopt;
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_progress_handler(
      db, 4000, [](void* flag) -> int { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
      const_cast<std::atomic<bool>*>(&stop));
  const std::optional<CheckResult> found = quickCheck(db);
  sqlite3_close(db);
  // A file closed, replaced or removed meanwhile is no finding either.
  if (stop) return std::nullopt;
  return report(found, path);
}

std::optional<DatabaseDamage::ReadProblem> DatabaseDamage::readProblem(SqliteDatabase& db) {
  sqlite3_stmt* stmt = nullptr;
  std::optional<ReadProblem> problem;
  if (sqlite3_prepare_v2(db.handle(), "SELECT count(*) FROM sqlite_schema", -1, &stmt, nullptr) != SQLITE_OK ||
      sqlite3_step(stmt) != SQLITE_ROW) {
    const int code = sqlite3_extended_errcode(db.handle()) & 0xff;
    problem =
        ReadProblem{QString::fromUtf8(sqlite3_errmsg(db.handle())),
                    code == SQLITE_NOTADB || code == SQLITE_CORRUPT, sqlite3_extended_errcode(db.handle())};
  }
  sqlite3_finalize(stmt);
  return problem;
}

std::optional<DatabaseDamage> DatabaseDamage::setAside(std::unique_ptr<SqliteDatabase> db, const QString& path,
                                                       const QString& problem) {
  // Before the connection closes: closing it deletes the file's log.
  const QString copy = keepCopy(path);
  db.reset();
  if (copy.isEmpty()) {
    qWarning().noquote() << "store: the database" << path << "cannot be read:" << problem << "(no copy could be kept)";
    return std::nullopt;
  }
  // The log and shared memory belong to the damaged file: a new database must not take them.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const QString file = path + QLatin1String(suffix);
    if (QFile::exists(file) && !QFile::remove(file)) return std::nullopt;
  }
  qWarning().noquote() << "store: the database" << path << "cannot be read:" << problem << "- copy kept as" << copy
                       << "and an empty database started in its place";
  DatabaseDamage damage{problem, copy, true};
  damage.replaced = true;
  return damage;
}

std::optional<DatabaseDamage> DatabaseDamage::check(SqliteDatabase& db, const QString& path) {
  return report(quickCheck(db.handle()), path);
}
