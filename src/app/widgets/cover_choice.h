#pragma once

#include <QString>

// One choice of a cover's mode chooser: its value, label and tooltip (may be empty).
template <typename T>
struct CoverChoice {
  T value;
  QString label;
  QString tooltip;
};
