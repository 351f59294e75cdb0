/*
 * Works out a file's MIME type and tells note text from other files. ct() takes the first source
 * that answers: the given type, the leading bytes through sniff(), the name's extension, then a
 * generic binary type; isNoteBody() goes by the name alone.
 */
#include "app/services/ingest_file.h"

#include <QMimeDatabase>

namespace {
struct Magic {
  qsizetype offset;
  QByteArray bytes;
  const char* type;
};

// Types told by their leading bytes; text and unknown bytes go by the name instead.
const QList<Magic>& magics() {
  // The first matching row wins, so the specific "ftyp" brands must stand before the bare "ftyp".
  // Signatures with a zero byte give their length, since a plain C string would end there.
  static const QList<Magic> table = {
      {0, "%PDF", "application/pdf"},
      {0, "%!", "application/postscript"},
      {0, QByteArray("\x89PNG\r\n\x1a\n", 8), "image/png"},
      {0, "\xff\xd8\xff", "image/jpeg"},
      {0, "GIF87a", "image/gif"},
      {0, "GIF89a", "image/gif"},
      {0, QByteArray("II*\0", 4), "image/tiff"},
      {0, QByteArray("MM\0*", 4), "image/tiff"},
      {8, "WEBP", "image/webp"},
      {8, "WAVE", "audio/x-wav"},
      {0, "fLaC", "audio/x-flac"},
      {0, "ID3", "audio/mpeg"},
      {4, "ftypheic", "image/heic"},
      {4, "ftypM4A", "audio/mp4"},
      {4, "ftyp", "video/mp4"},
  };
  return table;
}

QString sniff(const QByteArray& bytes) {
  for (const Magic& m : magics()) {
    // Offset 8 is used for RIFF forms only, so "WAVE" there counts only when the file also starts
    // with "RIFF".
    if (m.offset == 8 && !bytes.startsWith("RIFF")) continue;
    if (bytes.size() >= m.offset + m.bytes.size() && bytes.mid(m.offset, m.bytes.size()) == m.bytes)
      return QString::fromLatin1(m.type);
  }
  return QString();
}
}  // namespace

QString IngestFile::ct() const {
  if (!type.isEmpty()) return type;
  // A file whose bytes are still on disk has nothing to sniff, so its name decides.
  if (const QString byBytes = sniff(bytes); !byBytes.isEmpty()) return byBytes;
  const QList<QMimeType> byName = QMimeDatabase().mimeTypesForFileName(name);
  if (!byName.isEmpty() && !byName.first().isDefault()) return byName.first().name();
  return QStringLiteral("application/octet-stream");
}

bool IngestFile::isNoteBody() const {
  const QString lower = name.toLower();
  for (const char* ext : {".md", ".markdown", ".mdown", ".txt"})
    if (lower.endsWith(QLatin1String(ext))) return true;
  return false;
}
