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

std::optional<CheckResult> quickCheck(SqliteDatabase& db) {
  sqlite3_stmt* stmt = nullptr;
  // One complaint is enough to know; the full list would read the whole file.
  if (sqlite3_prepare_v2(db.handle(), "PRAGMA quick_check(1)", -1, &stmt, nullptr) != SQLITE_OK) {
    const QString message = QString::fromUtf8(sqlite3_errmsg(db.handle()));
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
    problem = CheckResult{QString::fromUtf8(sqlite3_errmsg(db.handle())), true};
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
}  // namespace

std::optional<DatabaseDamage> DatabaseDamage::check(SqliteDatabase& db, const QString& path) {
  const std::optional<CheckResult> found = quickCheck(db);
  if (!found) return std::nullopt;
  DatabaseDamage damage{found->problem, keepCopy(path), found->unreadable};
  qWarning().noquote() << "store: the database" << path << "is damaged:" << damage.problem
                       << (damage.copy.isEmpty() ? QStringLiteral("(no copy could be kept)")
                                                 : QStringLiteral("- copy kept as ") + damage.copy);
  return damage;
}
