/*
 * Builds identifiers whose text order follows their millisecond, since the time comes first and
 * the alphabet ascends in character code.
 */
#include "app/util/ulid.h"

#include <QRandomGenerator>

#include "app/util/time_utils.h"

QString Ulid::generate() {
  const qint64 ms = currentUtc().toMSecsSinceEpoch();
  std::array<std::uint8_t, 10> random{};
  QRandomGenerator* source = QRandomGenerator::system();
  for (auto& byte : random) byte = static_cast<std::uint8_t>(source->bounded(256));
  return encode(static_cast<std::uint64_t>(ms), random);
}

QString Ulid::encode(std::uint64_t ms, const std::array<std::uint8_t, 10>& random) {
  QString out;
  out.reserve(26);
  // Ten shifts from 45 down to 0 emit the highest five bits first.
  for (int shift = 45; shift >= 0; shift -= 5) out.append(QLatin1Char(kAlphabet[(ms >> shift) & 31]));
  // 80 random bits read big-endian, five at a time.
  std::uint32_t buffer = 0;
  // Counts the unread low bits of `buffer`, at most 12; older bits above them are masked off. Ten
  // bytes make exactly 16 digits, so nothing is left over.
  int bits = 0;
  for (std::uint8_t byte : random) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out.append(QLatin1Char(kAlphabet[(buffer >> bits) & 31]));
    }
  }
  return out;
}
