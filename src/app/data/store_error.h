#pragma once

#include <stdexcept>
#include <string>

// A failure of the local database (open, upgrade, a statement) or of a store operation.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  StoreError(const std::string& message, int code) : std::runtime_error(message), _sqliteCode(code) {}
  // SQLite's extended result code of the failure; 0 when SQLite did not give one.
  int sqliteCode() const { return _sqliteCode; }

 private:
  int _sqliteCode = 0;
};
