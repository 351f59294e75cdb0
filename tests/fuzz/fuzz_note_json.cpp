// A note as the server sends it: JSON text read by Note::fromJson. A note that reads
// writes a JSON form that reads back to the same note.
#include "app/api/api_json.h"
#include "app/models/format_error.h"
#include "app/models/note.h"
#include "fuzz_support.h"

FUZZ_INIT_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Json json = ApiJson::tryParse(bytesOf(data, size));
  if (json.is_discarded()) return 0;
  Note note;
  try {
    note = Note::fromJson(json);
  } catch (const FormatError&) {
    return 0;
  }
  (void)note.isActiveTask();
  (void)note.dueAt();
  const Json written = note.toJson();
  (void)ApiJson::dump(written);
  const Note again = Note::fromJson(written);
  FUZZ_CHECK(again.id == note.id && again.title == note.title && again.slug == note.slug);
  FUZZ_CHECK(again.tags == note.tags && again.body == note.body && again.priority == note.priority);
  FUZZ_CHECK(again.updatedAtIso == note.updatedAtIso && again.lat == note.lat);
  return 0;
}
