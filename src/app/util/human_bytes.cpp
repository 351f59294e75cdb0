/*
 * Divides by 1024 until a unit fits, then formats the number with it.
 */
#include "app/util/human_bytes.h"

#include <cmath>

QString humanBytes(qint64 bytes) {
  if (bytes < 1) return QStringLiteral("0 B");
  static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
  double value = double(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  // The unit is fixed before rounding, so 1048575 bytes reads "1024 KB".
  const QString number = unit > 0 && value < 100 ? QString::number(value, 'f', 1)
                                                 : QString::number(qint64(std::llround(value)));
  return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}
