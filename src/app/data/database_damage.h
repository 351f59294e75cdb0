#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <optional>

class SqliteDatabase;

// What the integrity check at opening found wrong with a database file, and where the
// copy of the damaged file was kept.
struct DatabaseDamage {
  QString problem;  // SQLite's first complaint
  QString copy;     // the copy's path; empty when it could not be made
  bool unreadable = false;  // the check could not even run: the file is no database to use
  bool replaced = false;    // the file could not be opened at all and an empty one took its place

  // Runs SQLite's quick check (it reads every page, not every index entry). On a problem
  // keeps a copy of the file (and its write-ahead log) beside it and logs both.
  static std::optional<DatabaseDamage> check(SqliteDatabase& db, const QString& path);
  // The same on a read-only connection of its own, for a worker thread; once `stop` is set
  // (the store let go of the file) it ends without a finding.
  static std::optional<DatabaseDamage> check(const QString& path, const std::atomic<bool>& stop);
  struct ReadProblem {
    QString message;
    // The file itself is damaged (garbage, cut short, a broken header), as opposed to a
    // file that is locked or cannot be read just now.
    bool damaged = false;
    int sqliteCode = 0;  // SQLite's extended result code
  };
  // What stops SQLite from reading the file's header and schema at all (then it is no
  // database to use); a moment's work, where the whole check reads every page.
  static std::optional<ReadProblem> readProblem(SqliteDatabase& db);
  // For a file found damaged by readProblem: keeps a copy (and of its write-ahead log)
  // beside it, closes the connection `db`, then removes the file and its companions so
  // that an empty database can be made in its place. None, leaving the file where it
  // is, when no copy could be kept.
  static std::optional<DatabaseDamage> setAside(std::unique_ptr<SqliteDatabase> db, const QString& path,
                                                const QString& problem);
};
