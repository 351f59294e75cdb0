// Times as they arrive in notes and answers, read by parseInstant. An instant that reads
// and lies within four-digit years reads back from its stored form.
#include <QDateTime>

#include "app/util/time_utils.h"
#include "fuzz_support.h"

FUZZ_INIT_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = textOf(data, size);
  const auto instant = parseInstant(text);
  (void)parseLocalInstant(text);
  if (!instant) return 0;
  FUZZ_CHECK(instant->isValid());
  const int year = instant->date().year();
  if (year < 1 || year > 9999) return 0;
  const QString stored = isoFromInstant(*instant);
  FUZZ_CHECK(parseInstant(stored) == instant);
  (void)relativeDate(*instant);
  (void)absoluteDate(*instant);
  return 0;
}
