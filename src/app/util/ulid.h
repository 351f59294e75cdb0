#pragma once

#include <QString>
#include <array>
#include <cstdint>

// Note identifiers: 26 Crockford base-32 digits, 10 for the creation millisecond and 16
// for 80 bits from the system's secure random source.
class Ulid {
 public:
  static QString generate();
  // The identifier of a given millisecond (48 bits used) and random bytes.
  static QString encode(std::uint64_t msecsSinceEpoch, const std::array<std::uint8_t, 10>& random);

  static constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
};
