// A capture envelope as the clipper leaves it in the shared folder: any bytes. What it names
// as images beside it must stay inside the queue folder, and its local note must read.
#include "app/api/api_json.h"
#include "app/services/capture_queue.h"
#include "fuzz_support.h"

FUZZ_INIT_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Json envelope = ApiJson::tryParse(bytesOf(data, size));
  if (!envelope.is_object()) return 0;
  for (const QString& name : CaptureQueue::_localImageNames(envelope)) {
    FUZZ_CHECK(!name.isEmpty() && !name.contains(u'/'));
    FUZZ_CHECK(name != QLatin1String(".") && name != QLatin1String(".."));
  }
  const QString body = CaptureQueue::localNoteBody(envelope);
  FUZZ_CHECK(body.startsWith(QLatin1String("# ")));
  (void)ApiJson::dump(envelope);
  return 0;
}
