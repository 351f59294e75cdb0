// Messages on the method channels, decoded by StandardMethodCodec. What decodes encodes
// to a message that decodes the same.
#include "fuzz_support.h"
#include "platform/standard_method_codec.h"

FUZZ_INIT_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = bytesOf(data, size);
  if (const auto call = StandardMethodCodec::decodeMethodCall(bytes)) {
    const auto again = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(*call));
    FUZZ_CHECK(again && again->method == call->method);
  }
  if (const auto result = StandardMethodCodec::decodeResult(bytes)) {
    const auto again = StandardMethodCodec::decodeResult(StandardMethodCodec::encodeResult(*result));
    FUZZ_CHECK(again && again->kind() == result->kind() && again->errorCode() == result->errorCode());
  }
  return 0;
}
