/*
 * Turns files and folders given by the user into notes on the server. Collecting runs on a pool
 * thread and records only names and paths, leaving out unwanted, empty and too large files.
 * createNotes() then works through the list one file at a time: read it, make its note, go on to
 * the next. A shared job object carries the state from step to step, and the returned future gives
 * the number of notes made. Text files become the note's body; others are uploaded and embedded in
 * a new note.
 */
#include "app/services/file_ingest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>
#include <QtConcurrent>
#include <memory>
#include <stdexcept>

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/services/action_screen.h"
#include "app/services/media_links.h"
#include "app/util/count_texts.h"
#include "platform/ready_futures.h"

namespace {

// Written in lower case with the dot, the form extensionOf() returns; an entry in another form
// would never match.
const char* const kSkippedExtensions[] = {".exe", ".dll", ".so",  ".dylib", ".dmg", ".iso", ".pkg",
                                          ".msi", ".app", ".bat", ".cmd",   ".sh",  ".zsh"};

QString extensionOf(const QString& baseName) {
  const qsizetype dot = baseName.lastIndexOf(u'.');
  return dot < 0 ? QString() : baseName.mid(dot).toLower();
}

QString stemOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  // A leading dot is no separator: ".env" stays whole, "report.v2.pdf" gives "report.v2", and a
  // name without a dot is returned as it is.
  return dot <= 0 ? name : name.left(dot);
}

// Windows-1252: Latin-1 with printable characters in 0x80-0x9F (the five unused codes
// stay as the control characters of the same number).
QString windows1252(const QByteArray& bytes) {
  static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  QString out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    // char may be signed: without the cast, byte 0xE9 would be -23 and miss both the range test
    // and its character.
    const auto b = static_cast<unsigned char>(c);
    out += (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
  }
  return out;
}

// Walks the tree depth first, in name order within each folder. A folder that cannot be read
// throws, which ends the whole collection and not just this branch. On Unix the execute permission
// is what allows reaching the entries, so reading alone is not enough.
void collectDirectory(const QString& dir, FileIngest::Collected& out) {
  const QFileInfo info(dir);
  if (!info.isReadable() || !info.isExecutable())
    throw std::runtime_error(("Cannot read the folder " + info.fileName()).toStdString());
  const QFileInfoList entries =
      QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries) {
    // A link to a folder further up would otherwise make the recursion endless.
    if (entry.isSymLink()) continue;  // neither followed nor taken
    if (entry.isDir()) {
      collectDirectory(entry.absoluteFilePath(), out);
    } else if (entry.isFile()) {
      if (auto file = FileIngest::_fileAt(entry.absoluteFilePath(), out.tooLarge))
        out.files.append(std::move(*file));
    }
  }
}

void notice(const QPointer<ActionScreen>& screen, const QString& text) {
  if (screen && screen->isShown()) screen->showNotice(text);
}

// The state of one import, kept alive by the continuations that hold it. Client, screen and engine
// are guarded pointers because each may be destroyed while a file is being read or sent.
struct Ingest {
  QPointer<CorvelClient> client;
  QPointer<ActionScreen> screen;
  QPointer<SyncEngine> engine;
  QList<IngestFile> files;
  std::function<void(const Note&)> onFirst;
  std::optional<QString> tag;
  std::optional<Note> first;
  int count = 0;
  int tooLarge = 0;
  QPromise<int> promise;
};

// A file that has its bytes already, or has no path to read from, is passed on as it is; only the
// others go to a pool thread.
QFuture<IngestFile> readInTurn(const IngestFile& file) {
  if (file.path.isEmpty() || !file.bytes.isEmpty()) return ReadyFutures::value(file);
  return QtConcurrent::run([file] { return FileIngest::loaded(file); });
}

// Handles one file and calls itself with the next index from the continuation, so no two files
// overlap. It ends when the list is through or the client is gone, and what was made until then is
// still reported. The bytes live in the copy that was read, not in job->files.
void ingestFrom(const std::shared_ptr<Ingest>& job, qsizetype index) {
  if (index < job->files.size() && job->client) {
    // Read only now, and let go once its note is made: one file of the drop in memory.
    readInTurn(job->files[index]).then(QCoreApplication::instance(), [job, index](QFuture<IngestFile> read) {
      std::optional<IngestFile> file;
      try {
        // result() throws again what the read threw. The continuation takes the future and not its
        // value, as it would otherwise be passed over on failure and the chain would stop.
        file = read.result();
      } catch (const std::exception&) {
      }
      // An unreadable file is passed over without being counted. With the client gone, the next
      // call goes straight to the closing part.
      if (!file || !job->client) return ingestFrom(job, index + 1);
      ReadyFutures::recover(FileIngest::_oneNote(*job->client, *file, job->tag).then([](const Note& n) {
        return std::optional<Note>(n);
      }),
                            [] { return std::optional<Note>(); })
          .then([job, index](const std::optional<Note>& note) {
            // An empty value means that making the note failed. If file 0 fails and file 1
            // succeeds, count is 1 and first is the note of file 1.
            if (note) {
              ++job->count;
              if (!job->first) job->first = note;
            }
            ingestFrom(job, index + 1);
          });
    });
    return;
  }
  if (job->engine) {
    job->engine->kickAfterLocalWrite();
    job->engine->syncNow();
  }
  if (job->screen && job->screen->isShown()) {
    job->screen->hideNotice();
    const QString done = job->count != 0
                             ? QStringLiteral("Imported ") + CountTexts::plural(job->count, QStringLiteral("note")) + u'.'
                             : QStringLiteral("Could not import those files.");
    job->screen->showNotice(FileIngest::withTooLarge(done, job->tooLarge));
  }
  // Called before the future finishes, and only if at least one note was made.
  if (job->first && job->onFirst) job->onFirst(*job->first);
  job->promise.addResult(job->count);
  job->promise.finish();
}

}  // namespace

bool FileIngest::skipName(const QString& path) {
  // Only the last part of the path is tested for a leading dot and an extension, while "__MACOSX"
  // counts anywhere in it. A path ending in "/" has an empty last part and is skipped; a name
  // without an extension is kept.
  const QString base = path.section(u'/', -1);
  if (base.isEmpty() || base.startsWith(u'.') || path.contains(QLatin1String("__MACOSX"))) return true;
  const QString ext = extensionOf(base);
  for (const char* skipped : kSkippedExtensions)
    if (ext == QLatin1String(skipped)) return true;
  return false;
}

// Reads the file at once, unlike _fileAt(). Skipped, empty, missing and too large files give
// nothing; one that cannot be opened throws.
std::optional<IngestFile> FileIngest::_readFile(const QString& path) {
  if (skipName(path)) return std::nullopt;
  const QFileInfo info(path);
  const qint64 size = info.size();
  if (size < 1 || size > kMaxFileBytes) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(("Cannot read " + info.fileName()).toStdString());
  return IngestFile{info.fileName(), file.readAll(), QString()};
}

// Checks a file without reading it. The name is tested first, so a huge ".iso" is left out
// silently and does not add to tooLarge.
std::optional<IngestFile> FileIngest::_fileAt(const QString& path, int& tooLarge) {
  if (skipName(path)) return std::nullopt;
  const QFileInfo info(path);
  const qint64 size = info.size();
  if (size > kMaxFileBytes) ++tooLarge;
  if (size < 1 || size > kMaxFileBytes) return std::nullopt;
  // A path with empty bytes marks a file still to be read; loaded() and readInTurn() go by this.
  return IngestFile{info.fileName(), QByteArray(), QString(), path};
}

IngestFile FileIngest::loaded(IngestFile file) {
  if (file.path.isEmpty() || !file.bytes.isEmpty()) return file;
  QFile source(file.path);
  if (!source.open(QIODevice::ReadOnly)) throw std::runtime_error(("Cannot read " + file.name).toStdString());
  // Grown since it was looked at: the limit holds for what is read, too.
  file.bytes = source.read(kMaxFileBytes + 1);
  // The read asks for one byte more than allowed: a file of exactly kMaxFileBytes passes, and a
  // longer one shows itself by that extra byte without being read to its end.
  if (file.bytes.size() > kMaxFileBytes) throw std::runtime_error(("Too large: " + file.name).toStdString());
  return file;
}

QString FileIngest::withTooLarge(const QString& text, int tooLarge) {
  if (tooLarge <= 0) return text;
  const QString skipped = QStringLiteral("Skipped ") + CountTexts::plural(tooLarge, QStringLiteral("file")) +
                          QStringLiteral(" larger than ") + QString::number(kMaxFileBytes / (1024 * 1024)) +
                          QStringLiteral(" MiB.");
  return text.isEmpty() ? skipped : text + u' ' + skipped;
}

QString FileIngest::utf8String(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoding happens in this conversion to QString, so hasError() can only be asked after it.
  QString text = decoder(bytes);
  // Invalid input and empty input give the same empty string; a caller who must tell them apart
  // has to look at the bytes.
  return decoder.hasError() ? QString() : text;
}

QString FileIngest::noteText(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(bytes);
  // One invalid sequence makes the whole file be read again as Windows-1252, so the two encodings
  // are never mixed in a note.
  if (decoder.hasError()) return windows1252(bytes);
  // A byte order mark is not a space, so left in place it would hide a leading "#" from
  // _oneNote(), which would then add a second heading.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

// Keeps the order of the paths; empty and missing ones are left out, and a file given twice is
// listed twice. An unreadable folder fails the future, and with it goes what was collected so far.
QFuture<FileIngest::Collected> FileIngest::collect(const QStringList& paths) {
  return QtConcurrent::run([paths] {
    Collected out;
    for (const QString& path : paths) {
      if (path.isEmpty()) continue;
      const QFileInfo info(path);  // a link given by the user counts as what it points to
      if (!info.exists()) continue;
      if (info.isDir())
        collectDirectory(info.absoluteFilePath(), out);
      else if (auto file = _fileAt(info.absoluteFilePath(), out.tooLarge))
        out.files.append(std::move(*file));
    }
    return out;
  });
}

QFuture<FileIngest::Collected> FileIngest::fromDrop(const QMimeData& drop) {
  // The paths are copied out before returning, since the drop's data need not outlive its event.
  // Links that are not local files are ignored.
  QStringList paths;
  for (const QUrl& url : drop.urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
  if (paths.isEmpty()) return ReadyFutures::value(Collected());
  return collect(paths);
}

// Without a configured client or without files it gives a finished future with 0, and onFirst is
// not called. Otherwise the future gives the number of notes made, which is also 0 when every file
// failed.
QFuture<int> FileIngest::createNotes(CorvelClient& client, ActionScreen* screen, SyncEngine* engine,
                                     QList<IngestFile> files, std::function<void(const Note&)> onFirst,
                                     std::optional<QString> tag, int tooLarge) {
  const QPointer<ActionScreen> shown(screen);
  if (!client.isConfigured()) {
    notice(shown, QStringLiteral("Connect a daemon to import files."));
    return ReadyFutures::value(0);
  }
  if (files.isEmpty()) {
    notice(shown, withTooLarge(QStringLiteral("Nothing to import."), tooLarge));
    return ReadyFutures::value(0);
  }
  notice(shown, QStringLiteral("Importing ") + CountTexts::plural(files.size(), QStringLiteral("file")) + QStringLiteral("…"));
  auto job = std::make_shared<Ingest>();
  job->client = &client;
  job->screen = shown;
  job->engine = engine;
  job->files = std::move(files);
  job->onFirst = std::move(onFirst);
  job->tag = std::move(tag);
  job->tooLarge = tooLarge;
  job->promise.start();
  // The future is taken before the first step starts; from then on only the continuations hold the
  // job.
  QFuture<int> result = job->promise.future();
  ingestFrom(job, 0);
  return result;
}

QFuture<Note> FileIngest::_oneNote(CorvelClient& client, const IngestFile& file, const std::optional<QString>& tag) {
  const QString stem = stemOf(file.name);
  QStringList tags;
  if (tag && !tag->trimmed().isEmpty()) tags << tag->trimmed();
  if (file.isNoteBody()) {
    QString body = noteText(file.bytes);
    qsizetype lead = 0;
    while (lead < body.size() && body[lead].isSpace()) ++lead;
    if (!QStringView(body).mid(lead).startsWith(u'#')) body = QStringLiteral("# ") + stem + QStringLiteral("\n\n") + body;
    return client.createNote(body, tags);
  }
  const QString ct = file.ct();
  const QString name = file.name;
  // Copied because the later steps run after this function has returned, when the caller's file
  // may be gone.
  const QByteArray bytes = file.bytes;
  QPointer<CorvelClient> c(&client);
  // The note comes first because the upload needs its id, and the final body comes last because it
  // needs the uploaded asset's URL. If a later step fails, the future fails although the note with
  // only its heading has been made. Each unwrap() turns the future inside a future into a plain
  // one.
  return client.createNote(QStringLiteral("# ") + stem + u'\n', tags)
      .then([c, bytes, ct, name](const Note& placeholder) {
        if (!c) throw std::runtime_error("client gone");
        return c->uploadAsset(bytes, ct, name, placeholder.id).then([placeholder](const Asset& asset) {
          return std::make_pair(placeholder, asset);
        });
      })
      .unwrap()
      .then([c, stem, ct, name, tags](const std::pair<Note, Asset>& made) {
        if (!c) throw std::runtime_error("client gone");
        // "image/png" gives "image"; a type outside the three groups, such as "application/pdf",
        // gives "file".
        const QString kind = ct.startsWith(QLatin1String("image/"))   ? QStringLiteral("image")
                             : ct.startsWith(QLatin1String("video/")) ? QStringLiteral("video")
                             : ct.startsWith(QLatin1String("audio/")) ? QStringLiteral("audio")
                                                                      : QStringLiteral("file");
        const QString body =
            QStringLiteral("# ") + stem + QStringLiteral("\n\n") + mediaEmbed(kind, name, made.second.url) + u'\n';
        return c->updateNote(made.first.id, body, tags);
      })
      .unwrap();
}
