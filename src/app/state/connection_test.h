#pragma once

#include <QString>

// How a test of the saved connection ended, and what to tell the user.
struct ConnectionTest {
  enum class Outcome { ok, unauthorized, error };

  Outcome outcome = Outcome::error;
  QString message;
};
