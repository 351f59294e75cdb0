#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One SQLite connection with its prepared statements kept for reuse. Every failure throws
// StoreError with SQLite's message.
class SqliteDatabase {
 public:
  // A prepared statement borrowed from the cache; reset and unbound when it goes out of scope.
  class Statement {
   public:
    Statement(SqliteDatabase& db, sqlite3_stmt* stmt) : _db(&db), _stmt(stmt) {}
    Statement(Statement&& other) noexcept : _db(other._db), _stmt(other._stmt), _texts(std::move(other._texts)) {
      other._stmt = nullptr;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters count from 1, as in SQLite.
    Statement& bind(int index, const QString& text);
    Statement& bind(int index, const std::optional<QString>& text);
    Statement& bind(int index, const std::string& utf8);
    Statement& bind(int index, qint64 value);
    Statement& bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<qint64>(value ? 1 : 0)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, const std::optional<double>& value);
    Statement& bindNull(int index);

    // Advances to the next row: false when there is none.
    bool step();
    // Runs a statement that answers no rows.
    void run();

    bool isNull(int column) const;
    bool isText(int column) const;
    QString text(int column) const;  // NULL gives the empty text
    std::optional<QString> optText(int column) const;
    std::string utf8(int column) const;
    qint64 int64(int column) const;  // NULL gives 0
    std::optional<double> optDouble(int column) const;
    // The column's UTF-8 bytes without a copy; valid until the next step.
    std::string_view view(int column) const;

   private:
    SqliteDatabase* _db;
    sqlite3_stmt* _stmt;
    // The UTF-8 forms of bound QStrings, bound without a copy: they outlive the bindings,
    // which the destructor clears before the members go.
    std::vector<QByteArray> _texts;
  };

  // Keeps a transaction open for its scope; an open one rolls back unless committed. Nested
  // transactions join the outermost one.
  class Transaction {
   public:
    explicit Transaction(SqliteDatabase& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

   private:
    SqliteDatabase& _db;
    bool _outermost;
    bool _done = false;
  };

  // Opens or creates the file.
  explicit SqliteDatabase(const QString& path);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  void close();
  bool isOpen() const { return _db != nullptr; }
  sqlite3* handle() const { return _db; }

  // Runs one or more statements without parameters.
  void exec(const char* sql);
  // The cached statement of this SQL text, prepared on first use.
  Statement prepare(const std::string& sql);
  // Stops a running statement (it fails with SQLITE_INTERRUPT) once `cancelled` answers
  // true; it is asked every few thousand steps of the virtual machine, on the connection's
  // own thread. None: never stopped.
  void setCancelCheck(std::function<bool()> cancelled);
  // sqlite3_wal_checkpoint_v2 in `mode`: whether every frame of the log is in the file. A
  // busy log is no failure; only a failing file throws.
  bool checkpoint(int mode);
  // Rows changed by the last statement.
  qint64 changes() const;

  [[noreturn]] void fail(const char* what) const;

 private:
  friend class Transaction;
  sqlite3* _db = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> _statements;
  std::function<bool()> _cancelled;
  int _transactionDepth = 0;
};
