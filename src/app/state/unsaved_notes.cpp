/*
 * Keeps edited texts that are not yet in the note store in a JSON file beside the database, and
 * writes them into the store later. keep() and drop() change the list in memory and rewrite the
 * whole file through _save(), which tries the second places in turn when the main file cannot be
 * written. The constructor reads all these files and takes the newest by the time written inside.
 * restore() builds such an object, writes each entry to the store and saves what is left.
 */
#include "app/state/unsaved_notes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/data/local_store.h"
#include "app/util/private_files.h"

namespace {

struct FileNotes {
  QList<UnsavedNotes::Entry> entries;
  // When they were written (ms since the epoch): of two files the newer holds them all.
  qint64 at = -1;
};

// A file that cannot be opened leaves `at` at -1, while one that opens but has no time or does not
// parse gives 0, so a file that opens beats a missing one.
FileNotes readFile(const QString& path) {
  FileNotes read;
  QList<UnsavedNotes::Entry>& out = read.entries;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return read;
  const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
  read.at = root.value("at").toInteger(0);
  const QJsonArray notes = root.value("notes").toArray();
  for (const QJsonValue& value : notes) {
    const QJsonObject note = value.toObject();
    // Without a text there is nothing to restore, so the item is skipped; a missing base or
    // missing tags just read as empty.
    if (!note.value("markdown").isString()) continue;
    UnsavedNotes::Entry entry;
    // The key is "note:" and the id, or else the number of entries read so far: an item without an
    // id after two others becomes "earlier:2".
    if (note.value("id").isString()) entry.noteId = note.value("id").toString();
    // A note never stored is known by its count in the run that kept it: this run counts
    // its own from the start again.
    entry.key = entry.noteId ? QStringLiteral("note:") + *entry.noteId : QStringLiteral("earlier:%1").arg(out.size());
    entry.markdown = note.value("markdown").toString();
    entry.baseMarkdown = note.value("base").toString();
    for (const QJsonValue& tag : note.value("tags").toArray()) entry.tags << tag.toString();
    out << entry;
  }
  return read;
}

// The newest of the recovery file and its second places.
QList<UnsavedNotes::Entry> readNewest(const QString& path, const QStringList& places) {
  FileNotes newest = readFile(path);
  for (const QString& place : places) {
    FileNotes other = readFile(place);
    // Only a strictly newer file wins, so on a tie the recovery file comes first, then the earlier
    // place.
    if (other.at > newest.at) newest = std::move(other);
  }
  return newest.entries;
}

dev_t deviceOf(QString path) {
  // The nearest folder that exists: a second place is made at the first write.
  struct stat st {};
  while (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) != 0) {
    const QString up = QFileInfo(path).absolutePath();
    // The root is its own parent, so without this stop the climb would never end there.
    if (up == path) break;
    path = up;
  }
  return st.st_dev;
}

// Written whole to a file of the user's alone, flushed to disk, then renamed over the
// old one: a crash leaves the old file or the new one, never half of one.
bool writeFile(const QString& path, const QByteArray& bytes, int* why = nullptr) {
  const QByteArray target = QFile::encodeName(path);
  const QByteArray temporary = target + ".part";
  // O_NOFOLLOW makes the open fail when the temporary name is a symbolic link. The mode counts
  // only for a newly made file, so fchmod() below sets it on a leftover one too.
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (why) *why = errno;
    return false;
  }
  bool ok = ::fchmod(fd, 0600) == 0;
  for (qsizetype done = 0; ok && done < bytes.size();) {
    // write() may take only part of the bytes, so `done` moves on by what it took. An interrupted
    // call is repeated; any other result that is not positive ends the loop as a failure.
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += n;
  }
  ok = ok && ::fsync(fd) == 0;
  // The call stands before `&& ok` so that the descriptor is closed after a failure too; an error
  // reported by close() also prevents the rename.
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.constData(), target.constData()) == 0;
  if (!ok && why) *why = errno;
  if (!ok) ::unlink(temporary.constData());
  return ok;
}

}  // namespace

UnsavedNotes::UnsavedNotes(QString databasePath)
    : _path(recoveryPath(databasePath)), _places(secondPlaces(databasePath)), _entries(readNewest(_path, _places)) {}

QString UnsavedNotes::recoveryPath(const QString& databasePath) { return databasePath + QStringLiteral(".unsaved"); }

QStringList UnsavedNotes::secondPlaces(const QString& databasePath) {
  QStringList bases;
  // An unset variable reads as an empty string, which is not an absolute path, so it is passed
  // over like a relative one.
  if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); QDir::isAbsolutePath(runtime)) bases << runtime;
  const QString state = qEnvironmentVariable("XDG_STATE_HOME");
  bases << (QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state"));
  bases << QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // One file per library, named for its path.
  const QString absolute = QFileInfo(databasePath).absoluteFilePath();
  // The first 16 hex digits of the hash give the same path the same name at each start. The path
  // is made absolute first, so a relative spelling leads to the same file.
  const QString name = QStringLiteral("/corvel/unsaved-") +
                       QString::fromLatin1(QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha256).toHex().left(16)) +
                       QStringLiteral(".json");
  // A full disk takes the second place with it when both are on it.
  const dev_t library = deviceOf(QFileInfo(absolute).absolutePath());
  QStringList elsewhere;
  QStringList same;
  for (const QString& base : bases) {
    const QString path = QDir::cleanPath(base) + name;
    // Two of the bases may be the same folder; its file is listed once.
    if (elsewhere.contains(path) || same.contains(path)) continue;
    (deviceOf(base) != library ? elsewhere : same) << path;
  }
  return elsewhere + same;
}

std::optional<UnsavedNotes::Entry> UnsavedNotes::entry(const QString& key) const {
  for (const Entry& e : _entries)
    if (e.key == key) return e;
  return std::nullopt;
}

// A known key replaces the kept entry but not its base, because write() compares the base with the
// stored note to learn whether that note changed since the edit began.
void UnsavedNotes::keep(const Entry& entry) {
  bool replaced = false;
  for (Entry& e : _entries) {
    if (e.key != entry.key) continue;
    // The text the edit began from stays the first one kept.
    const QString base = e.baseMarkdown;
    e = entry;
    e.baseMarkdown = base;
    replaced = true;
  }
  if (!replaced) _entries << entry;
  _save();
}

bool UnsavedNotes::drop(const QString& key) {
  const qsizetype before = _entries.size();
  _entries.removeIf([&key](const Entry& e) { return e.key == key; });
  if (_entries.size() == before) return false;
  _save();
  return true;
}

void UnsavedNotes::_save() {
  // Called only when the main file holds all entries or none are left. Removing the second places
  // before that could delete the only good copy if the write then failed.
  auto dropSecondPlaces = [this] {
    for (const QString& place : _places)
      if (QFile::exists(place)) QFile::remove(place);
    _elsewhere.clear();
  };
  if (_entries.isEmpty()) {
    QFile::remove(_path);
    _fileWritten = true;
    _folderReadOnly = false;
    return dropSecondPlaces();
  }
  QJsonArray notes;
  for (const Entry& e : _entries) {
    QJsonObject note{{"markdown", e.markdown}, {"base", e.baseMarkdown},
                     {"tags", QJsonArray::fromStringList(e.tags)}};
    if (e.noteId) note.insert("id", *e.noteId);
    notes.append(note);
  }
  // The time lets the next start choose: when the main file could not be rewritten, its older
  // contents lose to the second place written now.
  const QByteArray bytes =
      QJsonDocument(QJsonObject{{"at", QDateTime::currentMSecsSinceEpoch()}, {"notes", notes}}).toJson(QJsonDocument::Compact);
  int why = 0;
  _fileWritten = writeFile(_path, bytes, &why);
  // These errors mean that writing is not permitted there. Others, such as ENOSPC on a full disk,
  // leave the flag false.
  _folderReadOnly = !_fileWritten && (why == EROFS || why == EACCES || why == EPERM);
  if (_fileWritten) return dropSecondPlaces();
  _elsewhere.clear();
  for (const QString& place : _places) {
    if (PrivateFiles::makeFolder(QFileInfo(place).absolutePath()) && writeFile(place, bytes)) {
      _elsewhere = place;
      break;
    }
  }
  if (_elsewhere.isEmpty()) qWarning("editor: the unsaved notes could not be kept in the recovery file nor elsewhere");
  else qWarning().noquote() << QStringLiteral("editor: the unsaved notes are kept in ") + _elsewhere;
}

// An entry goes into its stored note only if that note is not deleted and its body still equals
// the entry's base. With base "a", edited text "ab" and stored body "c", no id is set, so "ab"
// becomes a note of its own and "c" is not overwritten.
Note UnsavedNotes::write(LocalStore& store, const Entry& entry, bool* asNewNote) {
  LocalStore::UpsertOptions options;
  if (entry.noteId && !store.isNoteDeleted(*entry.noteId)) {
    const std::optional<Note> stored = store.getNote(*entry.noteId);
    // A stored note without a body counts as empty text and so matches an empty base.
    if (stored && stored->body.value_or(QString()) == entry.baseMarkdown) options.id = entry.noteId;
  }
  if (asNewNote) *asNewNote = !options.id.has_value();
  // Without the page's document the Markdown is the note.
  options.bodyJson = QString();
  return store.upsertNoteLocal(entry.markdown, entry.tags, options);
}

UnsavedNotes::Restored UnsavedNotes::restore(LocalStore& store) {
  Restored restored;
  UnsavedNotes kept(store.filePath());
  // Loops over a copy, because removeIf() below changes the list itself.
  for (const Entry& entry : QList<Entry>(kept._entries)) {
    try {
      bool asNew = false;
      write(store, entry, &asNew);
      ++(asNew ? restored.asNewNotes : restored.intoNotes);
      // Reached only when write() did not throw, so a failed entry stays for another try and the
      // loop goes on to the next one.
      kept._entries.removeIf([&entry](const Entry& e) { return e.key == entry.key; });
    } catch (const std::exception& error) {
      qWarning().noquote() << QStringLiteral("editor: an unsaved note could not be restored yet: ") +
                                  QString::fromUtf8(error.what());
    }
  }
  // When nothing was restored the files already hold the right entries and are not rewritten.
  if (restored.intoNotes + restored.asNewNotes > 0) kept._save();
  return restored;
}
