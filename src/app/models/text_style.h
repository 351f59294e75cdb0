#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

// A text style in the manner of a style sheet: unset fields come from the surrounding
// text unless `inherit` is false.
struct TextStyle {
  bool inherit = true;
  std::optional<QColor> color;
  std::optional<QColor> backgroundColor;
  std::optional<double> fontSize;  // logical pixels
  std::optional<int> fontWeight;   // 100 … 900
  std::optional<bool> italic;
  std::optional<bool> underline;
  std::optional<bool> strikeOut;
  std::optional<QString> fontFamily;  // none: the surrounding (or system) family
  QStringList fontFamilyFallback;
  std::optional<double> letterSpacing;  // extra pixels between letters
  std::optional<double> height;         // line height as a multiple of the font size

  // The font of this style over `base` (the surrounding font).
  QFont toFont(const QFont& base = QFont()) const;
};
