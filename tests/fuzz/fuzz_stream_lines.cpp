// The live stream's bytes, cut into chunks where the input says, through the line buffer
// and the line handler. However the bytes are cut, the lines are the same.
#include <QStringList>

#include "app/api/line_buffer.h"
#include "app/api/sync_service.h"
#include "fuzz_support.h"

FUZZ_INIT_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte seeds the chunk sizes, the rest is the stream.
  unsigned cut = data[0];
  const QByteArray stream = bytesOf(data + 1, size - 1);
  LineBuffer chunked;
  QStringList lines;
  for (qsizetype at = 0; at < stream.size();) {
    cut = cut * 1103515245u + 12345u;
    const qsizetype n = std::min<qsizetype>(stream.size() - at, 1 + (cut >> 16) % 64);
    lines += chunked.add(stream.mid(at, n));
    at += n;
  }
  LineBuffer whole;
  FUZZ_CHECK(whole.add(stream) == lines);
  for (const QString& line : lines) {
    FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
    if (const auto change = SyncService::changeOfLine(line)) FUZZ_CHECK(!change->entity.isEmpty());
  }
  return 0;
}
