#pragma once

#include <stdexcept>
#include <string>

// A failure of the local database (open, upgrade, a statement) or of a store operation.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
