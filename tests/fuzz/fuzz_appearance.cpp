// A stored or synced appearance (its JSON text or the older "<id>|…" form) and a colour
// text. What decodes encodes to a text that decodes to the same appearance.
#include "app/models/appearance_colors.h"
#include "app/models/appearance_spec.h"
#include "fuzz_support.h"

FUZZ_INIT_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = textOf(data, size);
  const QString encoded = AppearanceSpec::decode(text).encode();
  FUZZ_CHECK(AppearanceSpec::decode(encoded).encode() == encoded);
  if (const auto color = parseHexColor(text)) {
    const QString hex = colorToHex(*color);
    FUZZ_CHECK(parseHexColor(hex) == color);
  }
  return 0;
}
