#pragma once

#include <stdexcept>
#include <string>

// Data from outside (the server, a stored row) that does not have the expected shape.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
