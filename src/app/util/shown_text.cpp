/*
 * Scans the text first and builds a new string only when a bidirectional control is found.
 */
#include "app/util/shown_text.h"

#include <algorithm>

QString withoutBidiControls(const QString& text) {
  const auto control = [](QChar c) { return isBidiControl(c.unicode()); };
  if (std::none_of(text.cbegin(), text.cend(), control)) return text;  // shares the text: no copy
  QString out = text;
  out.removeIf(control);
  return out;
}
