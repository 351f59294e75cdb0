/*
 * Builds a QFont by laying the set fields of a style over a starting font; colours and line height
 * play no part.
 */
#include "app/models/text_style.h"

#include <QFontDatabase>
#include <cmath>

QFont TextStyle::toFont(const QFont& base) const {
  QFont font = inherit ? base : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // The fallback families count only when fontFamily is set; otherwise the starting font's
  // families stay.
  if (fontFamily) font.setFamilies(QStringList{*fontFamily} + fontFamilyFallback);
  // QFont takes whole pixels only.
  if (fontSize) font.setPixelSize(std::max(1, int(std::lround(*fontSize))));
  if (fontWeight) font.setWeight(QFont::Weight(*fontWeight));
  if (italic) font.setItalic(*italic);
  if (underline) font.setUnderline(*underline);
  if (strikeOut) font.setStrikeOut(*strikeOut);
  if (letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
  return font;
}
