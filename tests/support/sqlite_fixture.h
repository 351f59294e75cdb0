#pragma once

#include <sqlite3.h>

#include <QFile>
#include <QList>
#include <QStringList>
#include <QtTest>

// Bare SQLite access to a database file, for fixtures of older versions and for reading
// back what the store wrote. Every value reads as text; NULL reads as "NULL".
class SqliteFixture {
 public:
  explicit SqliteFixture(const QString& path) {
    if (sqlite3_open(QFile::encodeName(path).constData(), &_db) != SQLITE_OK) qFatal("cannot open %s", qPrintable(path));
  }
  ~SqliteFixture() { sqlite3_close(_db); }

  void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) qFatal("%s: %s", sql, error);
  }

  QList<QStringList> rows(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_db, sql, -1, &stmt, nullptr) != SQLITE_OK) qFatal("%s: %s", sql, sqlite3_errmsg(_db));
    QList<QStringList> out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      QStringList row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i)
        row.append(sqlite3_column_type(stmt, i) == SQLITE_NULL
                       ? QStringLiteral("NULL")
                       : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
      out.append(row);
    }
    sqlite3_finalize(stmt);
    return out;
  }

  QString value(const char* sql) {
    const auto result = rows(sql);
    return result.isEmpty() ? QString() : result.first().value(0);
  }

 private:
  sqlite3* _db = nullptr;
};
