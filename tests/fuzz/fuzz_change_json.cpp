// An entry of the change feed, or a "data:" line of the live stream, read by Change::fromJson.
#include "app/api/api_json.h"
#include "app/models/change.h"
#include "fuzz_support.h"

FUZZ_INIT_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Json json = ApiJson::tryParse(bytesOf(data, size));
  if (json.is_discarded()) return 0;
  const auto check = [](const Json& entry) {
    if (const auto change = Change::fromJson(entry)) {
      FUZZ_CHECK(!change->entity.isEmpty() && !change->op.isEmpty());
      (void)change->toString();
    }
  };
  check(json);
  if (json.is_object())
    if (const auto changes = json.find("changes"); changes != json.end() && changes->is_array())
      for (const Json& entry : *changes) check(entry);
  return 0;
}
