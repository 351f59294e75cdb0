/*
 * Writes and reads ZIP archives in memory through libzip, turning its errors into exceptions.
 * encode() lets libzip write into a growing buffer source, closes the archive to produce the
 * bytes, and then copies them out with readSource(). Reader keeps one archive open over the
 * caller's bytes for its whole life; entry() describes an entry and read() streams its content.
 * Much of the order here follows from libzip's ownership rules for sources.
 */
#include "app/util/zip_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {
// The message is copied out before zip_error_fini() releases the error's storage.
[[noreturn]] void fail(const std::string& what, zip_error_t* error = nullptr) {
  std::string text = "ZIP archive: " + what;
  if (error) {
    text += ": ";
    text += zip_error_strerror(error);
    zip_error_fini(error);
  }
  throw std::runtime_error(text);
}

// Reads what a source holds once its archive has been written.
QByteArray readSource(zip_source_t* source) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(source, &st) < 0 || zip_source_open(source) < 0) fail("cannot read the written archive");
  QByteArray out;
  out.resize(qsizetype(st.size));
  // A short read counts as a failure too, so a truncated archive is not returned.
  const zip_int64_t read = zip_source_read(source, out.data(), st.size);
  zip_source_close(source);
  if (read < 0 || zip_uint64_t(read) != st.size) fail("cannot read the written archive");
  return out;
}
}  // namespace

QByteArray ZipArchive::encode(const QList<Entry>& files, const QDateTime& modified) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!target) fail("cannot start an archive", &error);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_source_free(target);
    fail("cannot start an archive", &error);
  }
  // The open archive owns `target` and drops it when closed or discarded. This extra reference is
  // the one the later zip_source_free() calls release.
  zip_source_keep(target);  // read back after zip_close()
  const time_t mtime = time_t(modified.toSecsSinceEpoch());
  for (const Entry& file : files) {
    // libzip reads the bytes at zip_close(): the QByteArray of `files` stays alive until then.
    zip_source_t* data = zip_source_buffer(archive, file.bytes.constData(), zip_uint64_t(file.bytes.size()), 0);
    const std::string name = file.name.toStdString();
    // With ZIP_FL_OVERWRITE, a later file of the same name replaces the earlier one instead of
    // failing.
    const zip_int64_t index = data ? zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
      // The archive takes over `data` only when adding succeeds, so after a failure it is still
      // ours to free.
      if (data) zip_source_free(data);
      // The error text belongs to the archive and has to be copied before zip_discard().
      const std::string why = zip_strerror(archive);
      zip_discard(archive);
      zip_source_free(target);
      fail("cannot add " + name + ": " + why);
    }
    zip_file_set_mtime(archive, zip_uint64_t(index), mtime, 0);
    // Unix attributes keep the file type and mode in the upper 16 bits, hence the shift; entry()
    // shifts them back.
    zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0644) << 16);
  }
  if (zip_close(archive) < 0) {
    // A failed zip_close() leaves the archive open, so it still has to be discarded.
    const std::string why = zip_strerror(archive);
    zip_discard(archive);
    zip_source_free(target);
    fail("cannot write: " + why);
  }
  QByteArray out = readSource(target);
  zip_source_free(target);
  return out;
}

ZipArchive::Reader::Reader(const QByteArray& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
  if (!source) fail("cannot read", &error);
  _archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!_archive) {
    // On success the archive owns the source; only after a failed open must it be freed here.
    zip_source_free(source);
    fail("not an archive", &error);
  }
}

// The archive is only read, so it is discarded rather than closed; this also releases its source.
ZipArchive::Reader::~Reader() { zip_discard(_archive); }

qint64 ZipArchive::Reader::count() const { return qint64(zip_get_num_entries(_archive, 0)); }

ZipArchive::Entry ZipArchive::Reader::entry(qint64 index) const {
  zip_stat_t st;
  if (zip_stat_index(_archive, zip_uint64_t(index), 0, &st) < 0 || !(st.valid & ZIP_STAT_NAME)) fail("unreadable entry");
  Entry entry;
  entry.name = QString::fromUtf8(st.name);
  entry.isDirectory = entry.name.endsWith(u'/');
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  // The upper attribute bits are a Unix mode only when the entry says it was made on Unix;
  // otherwise isSymlink stays false.
  if (zip_file_get_external_attributes(_archive, zip_uint64_t(index), 0, &opsys, &attributes) == 0 &&
      opsys == ZIP_OPSYS_UNIX)
    entry.isSymlink = S_ISLNK(attributes >> 16);
  return entry;
}

void ZipArchive::Reader::read(qint64 index, const std::function<bool(const char*, qint64)>& sink) const {
  zip_file_t* file = zip_fopen_index(_archive, zip_uint64_t(index), 0);
  if (!file) fail(std::string("cannot open an entry: ") + zip_strerror(_archive));
  // Closes the entry on every way out, including an exception thrown by `sink`.
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> closer(file, &zip_fclose);
  // The size the archive states is not trusted: the pieces end where the data ends.
  QByteArray piece(qsizetype(kPieceBytes), Qt::Uninitialized);
  for (;;) {
    const zip_int64_t read = zip_fread(file, piece.data(), zip_uint64_t(piece.size()));
    if (read < 0) fail(std::string("cannot read an entry: ") + zip_file_strerror(file));
    // An empty entry ends here at once, without a call to `sink`.
    if (read == 0 || !sink(piece.constData(), qint64(read))) return;
  }
}
