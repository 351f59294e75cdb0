#include "app/data/literal_search.h"

#include <array>
#include <memory>

#include "app/data/store_error.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::array<unsigned char, 256> makeFold() {
  std::array<unsigned char, 256> fold{};
  for (int c = 0; c < 256; ++c) fold[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return fold;
}
constexpr std::array<unsigned char, 256> kFold = makeFold();

inline bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

// needle[from, to) against the haystack at `at`, the needle already folded.
inline bool sameFolded(const unsigned char* at, const unsigned char* needle, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (kFold[at[i]] != needle[i]) return false;
  return true;
}

bool scalarSearch(const unsigned char* h, size_t hn, const unsigned char* n, size_t nn, size_t start) {
  for (size_t i = start; i + nn <= hn; ++i)
    if (kFold[h[i]] == n[0] && sameFolded(h + i, n, 1, nn)) return true;
  return false;
}

}  // namespace

bool containsLiteral(std::string_view haystack, std::string_view needle) {
  const size_t nn = needle.size();
  const size_t hn = haystack.size();
  if (nn == 0) return true;
  if (nn > hn) return false;
  // The needle folded once; short needles stay on the stack.
  unsigned char small[64];
  std::unique_ptr<unsigned char[]> large;
  unsigned char* n = small;
  if (nn > sizeof small) {
    large.reset(new unsigned char[nn]);
    n = large.get();
  }
  for (size_t i = 0; i < nn; ++i) n[i] = kFold[static_cast<unsigned char>(needle[i])];
  const auto* h = reinterpret_cast<const unsigned char*>(haystack.data());
  size_t i = 0;
#if defined(__SSE2__)
  // Candidates are where the first and the last byte of the needle both match, sixteen
  // places at a time; a letter matches in either case by setting the case bit of the
  // haystack's bytes (only 'A' to 'Z' and 'a' to 'z' then equal a lower-case letter).
  const unsigned char first = n[0];
  const unsigned char last = n[nn - 1];
  const __m128i firstV = _mm_set1_epi8(static_cast<char>(first));
  const __m128i lastV = _mm_set1_epi8(static_cast<char>(last));
  const __m128i firstCase = _mm_set1_epi8(isLower(first) ? 0x20 : 0);
  const __m128i lastCase = _mm_set1_epi8(isLower(last) ? 0x20 : 0);
  for (; i + nn - 1 + 16 <= hn; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + nn - 1));
    const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstCase), firstV),
                                      _mm_cmpeq_epi8(_mm_or_si128(b, lastCase), lastV));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    while (mask != 0) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      if (sameFolded(h + i + bit, n, 1, nn - 1)) return true;
      mask &= mask - 1;
    }
  }
#endif
  return scalarSearch(h, hn, n, nn, i);
}

namespace {
void containsLiteralFunction(sqlite3_context* context, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  // The text pointer first, then its length: the order SQLite documents.
  const auto* needle = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
  const int needleBytes = sqlite3_value_bytes(args[1]);
  const auto* haystack = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const int haystackBytes = sqlite3_value_bytes(args[0]);
  if (!needle || !haystack) {
    sqlite3_result_error_nomem(context);
    return;
  }
  sqlite3_result_int(context, containsLiteral(std::string_view(haystack, size_t(haystackBytes)),
                                              std::string_view(needle, size_t(needleBytes)))
                                  ? 1
                                  : 0);
}
}  // namespace

void registerLiteralSearch(sqlite3* db) {
  const int rc = sqlite3_create_function_v2(db, "contains_literal", 2,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                            containsLiteralFunction, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw StoreError(sqlite3_errmsg(db));
}
