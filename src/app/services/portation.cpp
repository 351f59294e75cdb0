/*
 * Runs exports and imports as chains of futures: check for a server, ask for a folder, then move a
 * ZIP between the client and the disk. packFolder and unpackInto do the blocking disk work on
 * worker threads, and the steps after them show the outcome on the screen. Screen and client are
 * held through QPointer, because either may be destroyed while a dialog, a request or a disk job
 * is pending. A dialog without an answer ends the operation quietly, while a failure of the
 * transfer itself goes through reportFailures and becomes a notice.
 */
#include "app/services/portation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent>
#include <algorithm>
#include <stdexcept>

#include "app/api/api_exception.h"
#include "app/api/api_json.h"
#include "app/api/corvel_client.h"
#include "app/api/unauthorized.h"
#include "app/services/action_screen.h"
#include "app/util/futures.h"
#include "app/util/time_utils.h"
#include "app/util/count_texts.h"
#include "app/util/zip_archive.h"
#include "platform/pickers.h"
#include "platform/ready_futures.h"
#include "platform/stand_ins.h"

namespace {

// The asker is a function-local static, so it is constructed at its first use. It is returned by
// reference, which lets setTagAsker replace it in place.
Portation::TagAsker& tagAsker() {
  static Portation::TagAsker asker;
  return asker;
}

// Both halves are needed: the QPointer turns null once the screen is destroyed, and a live screen
// may still not be shown.
bool shown(const QPointer<ActionScreen>& screen) { return screen && screen->isShown(); }

void notice(const QPointer<ActionScreen>& screen, const QString& text) {
  if (shown(screen)) screen->showNotice(text);
}

// Hides the progress notice and shows the outcome.
void conclude(const QPointer<ActionScreen>& screen, const QString& text) {
  // The outcome is dropped without a shown screen; the files or notes already moved stay as they
  // are.
  if (!shown(screen)) return;
  screen->hideNotice();
  screen->showNotice(text);
}

// Rethrows the stored exception so that the catch clauses can sort it by type. An ApiException
// shows its own message after the prefix. Anything else, such as the std::runtime_error of
// packFolder, loses its text: "the folder cannot be read" reaches the user as "Import failed:
// please try again".
QString failureText(const std::exception_ptr& error, bool exporting) {
  const QString prefix = exporting ? QStringLiteral("Export failed: ") : QStringLiteral("Import failed: ");
  try {
    std::rethrow_exception(error);
  } catch (const Unauthorized&) {
    return exporting ? QStringLiteral("A write token is required to export.")
                     : QStringLiteral("A write token is required to import.");
  } catch (const ApiException& e) {
    return prefix + e.message();
  } catch (...) {
    return prefix + QStringLiteral("please try again");
  }
}

// Exports and imports are done by the server: without one, say so before a folder is chosen.
bool refusedWithoutServer(const QPointer<ActionScreen>& screen, const CorvelClient& client, bool exporting) {
  if (!client.baseUrl().isEmpty()) return false;
  notice(screen, exporting ? QStringLiteral("Exporting needs a connected server.")
                           : QStringLiteral("Importing needs a connected server."));
  // True tells the caller to stop; the user has already been told why.
  return true;
}

// Compares the end of the lowercased name, so "README.MD" counts and "notes.md.bak" does not.
bool isNoteFile(const QString& name) {
  const QString lower = name.toLower();
  for (const char* ext : {".md", ".markdown", ".mdown", ".txt"})
    if (lower.endsWith(QLatin1String(ext))) return true;
  return false;
}

// The folder the user picks; none when cancelled or the screen has gone.
QFuture<std::optional<QString>> pickFolder(const QPointer<ActionScreen>& screen, const QString& title) {
  Pickers* pickers = StandIns::pickers();
  // Without a picker the result is the same as a cancelled dialog, and the operation ends without
  // a notice.
  if (!pickers) return ReadyFutures::value(std::optional<QString>());
  return ReadyFutures::recover(pickers->pickDirectory(title), [] { return std::optional<QString>(); })
      .then([screen](const std::optional<QString>& folder) {
        // A folder picked after the screen has gone counts as cancelled, so no work starts that
        // could not report back.
        return shown(screen) ? folder : std::optional<QString>();
      });
}

// The failure of `work`, if any, turned into the failure notice (on the GUI thread: the
// last step of every `work` runs there).
template <typename T>
QFuture<void> reportFailures(QFuture<T> work, const QPointer<ActionScreen>& screen, bool exporting) {
  // The continuation takes the future itself, not its value, so that it also runs when `work`
  // failed. By then `work` has finished, so waiting on it does not block. The exception travels on
  // as a plain value, and the returned future ends normally.
  return work.then([](QFuture<T> f) -> std::exception_ptr {
    try {
      f.waitForFinished();  // rethrows the failure
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  })
      .then([screen, exporting](const std::exception_ptr& error) {
        if (error) conclude(screen, failureText(error, exporting));
      });
}

// The common path of both imports; `allFiles` selects the file filter, the server call and the
// texts. The order is folder, tag, packing, upload, then sync and notice.
QFuture<void> runImport(ActionScreen* rawScreen, CorvelClient& client, std::function<void()> syncNow, bool allFiles) {
  const QPointer<ActionScreen> screen(rawScreen);
  const QPointer<CorvelClient> c(&client);
  if (refusedWithoutServer(screen, client, false)) return ReadyFutures::done();
  // The folder and the tag are answers of earlier steps that later lambdas need. Each lambda
  // copies its captures, so the values sit behind shared pointers that all the copies see.
  auto chosen = std::make_shared<QString>();
  auto tag = std::make_shared<QString>();
  return pickFolder(screen, QStringLiteral("Choose a folder to import"))
      .then([screen, chosen](const std::optional<QString>& folder) -> QFuture<std::optional<QString>> {
        if (!folder) return ReadyFutures::value(std::optional<QString>());
        *chosen = *folder;
        // None and an empty text differ here: none stops the import in the next step, while ""
        // goes on without a tag.
        return ReadyFutures::recover(Portation::_askTag(screen), [] { return std::optional<QString>(); });
      })
      .unwrap()
      .then([=](const std::optional<QString>& askedTag) -> QFuture<void> {
        if (!askedTag || !shown(screen) || !c) return ReadyFutures::done();
        *tag = *askedTag;
        notice(screen, allFiles ? QStringLiteral("Importing files…") : QStringLiteral("Importing…"));
        // The worker gets its own copy of the path and does not touch the shared string.
        const QString folder = *chosen;
        auto work =
            Futures::then(
                QtConcurrent::run([folder, allFiles] { return Portation::packFolder(folder, allFiles); }),
                c.data(),
                [=](const QByteArray& zip) -> QFuture<void> {
                  // packFolder gives an empty array when no file qualified, so nothing is
                  // uploaded.
                  if (zip.isEmpty()) {
                    conclude(screen, allFiles ? QStringLiteral("No files found in that folder.")
                                              : QStringLiteral("No notes found in that folder. Use Import files as "
                                                               "notes for PDFs and images, or add .md / .txt files."));
                    return ReadyFutures::done();
                  }
                  QFuture<Json> sent = allFiles ? c->importFiles(zip, *tag) : c->importLibrary(zip, *tag);
                  return sent.then([=](const Json& answer) {
                    const qint64 n = json_fields::integer(answer, "notes");
                    const QString message = allFiles ? QString() : json_fields::text(answer, "message").trimmed();
                    // Runs as soon as the server has answered and does not depend on the screen,
                    // since the new notes must be fetched even if the user has left. An empty
                    // function is allowed.
                    if (syncNow) syncNow();
                    const QString into = tag->isEmpty() ? QString() : QStringLiteral(" into #") + *tag;
                    // The server's message is shown just when it reports 0 notes and the message
                    // is not blank. With 3 notes the count wins, followed by " into #work" for the
                    // tag "work". An import of all files has no message, so it shows the count
                    // even for 0.
                    if (n != 0 || message.isEmpty())
                      conclude(screen, QStringLiteral("Imported ") + CountTexts::plural(n, QStringLiteral("note")) + into);
                    else
                      conclude(screen, message);
                  });
                })
                .unwrap();
        // Wrapping the whole chain covers packing, upload and reading the answer with one failure
        // notice.
        return reportFailures(std::move(work), screen, false);
      })
      .unwrap();
}

}  // namespace

void Portation::setTagAsker(TagAsker asker) { tagAsker() = std::move(asker); }

QFuture<std::optional<QString>> Portation::_askTag(ActionScreen* screen) {
  // Without an installed asker the answer is none, which runImport treats as a cancelled dialog:
  // nothing is imported.
  if (!tagAsker()) return ReadyFutures::value(std::optional<QString>());
  return tagAsker()(screen);
}

QFuture<void> Portation::exportToFolder(ActionScreen* rawScreen, CorvelClient& client, const QString& label,
                                        const std::optional<QString>& scope) {
  const QPointer<ActionScreen> screen(rawScreen);
  const QPointer<CorvelClient> c(&client);
  if (refusedWithoutServer(screen, client, true)) return ReadyFutures::done();
  return pickFolder(screen, QStringLiteral("Choose a folder to export ") + label + QStringLiteral(" into"))
      .then([=](const std::optional<QString>& folder) -> QFuture<void> {
        if (!folder || !c) return ReadyFutures::done();
        notice(screen, QStringLiteral("Exporting ") + label + QStringLiteral("…"));
        const QString target = *folder;
        // An empty scope text stands for the whole library. Unpacking is launched asynchronously,
        // so that writing the files does not hold up the thread that delivers the reply.
        QFuture<int> unpacked =
            c->exportLibrary(scope.value_or(QString()))
                .then(QtFuture::Launch::Async, [target](const QByteArray& zip) { return Portation::unpackInto(target, zip); });
        // `count` is the number of files written, so skipped entries are not in it. The notice
        // names the last part of the path: "/data/Notes" appears as "Notes".
        auto work = Futures::then(unpacked, c.data(), [screen, target](int count) {
          conclude(screen, QStringLiteral("Exported ") + CountTexts::plural(count, QStringLiteral("file")) +
                               QStringLiteral(" to ") + QFileInfo(target).fileName());
        });
        return reportFailures(std::move(work), screen, true);
      })
      .unwrap();
}

QFuture<void> Portation::importFromFolder(ActionScreen* screen, CorvelClient& client, std::function<void()> syncNow) {
  return runImport(screen, client, std::move(syncNow), false);
}

QFuture<void> Portation::importFilesFromFolder(ActionScreen* screen, CorvelClient& client,
                                               std::function<void()> syncNow) {
  return runImport(screen, client, std::move(syncNow), true);
}

QByteArray Portation::packFolder(const QString& folder, bool allFiles) {
  const QDir root(folder);
  // Throwing keeps an unreadable folder apart from one without matching files, which gives an
  // empty result and a different notice.
  if (!root.exists() || !QFileInfo(folder).isReadable()) throw std::runtime_error("the folder cannot be read");
  QStringList relative;
  // Hidden and system files have to be asked for, or the iterator leaves them out. A library
  // import therefore packs "plans/.draft.md"; the filter on leading dots below applies to
  // `allFiles` alone.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    // Links are left out, so that a link in the folder does not bring in the content of a file
    // elsewhere.
    if (info.isSymLink() || !info.isFile()) continue;
    const QString rel = root.relativeFilePath(info.absoluteFilePath());
    if (allFiles) {
      // The first test drops what lies under a hidden top folder, such as ".git/config", the
      // second a hidden file deeper down, such as "docs/.index". Empty files are dropped too.
      if (rel.startsWith(u'.') || info.fileName().startsWith(u'.') || rel.contains(QLatin1String("__MACOSX")) ||
          info.size() == 0)
        continue;
    } else if (!isNoteFile(info.fileName())) {
      continue;
    }
    relative << rel;
  }
  // An empty array rather than an archive without entries, because runImport recognises "nothing
  // found" by isEmpty().
  if (relative.isEmpty()) return QByteArray();
  // The iterator promises no order; sorting makes the order of the entries depend on the paths
  // alone.
  std::sort(relative.begin(), relative.end());
  QList<ZipArchive::Entry> entries;
  for (const QString& rel : relative) {
    QFile file(root.filePath(rel));
    // One unreadable file fails the whole import, so that a partial upload is not reported as a
    // complete one.
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("a file of the folder cannot be read");
    entries.append({rel, file.readAll()});
  }
  return ZipArchive::encode(entries, currentUtc());
}

namespace {
// Whether `path` is `root` or inside it.
bool within(const QString& path, const QString& root) { return path == root || path.startsWith(root + u'/'); }

// Creates the folder `relative` under `root` (a real path) one level at a time, after
// checking where each existing level really leads: a link already in the folder must
// not carry anything, a new folder included, outside it. False when it would.
bool makeFoldersWithin(const QString& root, const QStringList& relative) {
  QString at = root;
  for (const QString& segment : relative) {
    at += u'/' + segment;
    const QFileInfo level(at);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well. A
    // dangling link then has an empty canonical path and is refused below.
    if (level.exists() || level.isSymLink()) {
      const QString real = level.canonicalFilePath();
      // Also refuses a plain file that stands where a folder is needed.
      if (real.isEmpty() || !within(real, root) || !QFileInfo(real).isDir()) return false;
      // Goes on from the real place: with root "/r" and "/r/a" linking to "/r/b", the segments
      // "a", "c" lead to "/r/b/c".
      at = real;
      continue;
    }
    if (!QDir().mkdir(at)) throw std::runtime_error("cannot create a folder");
  }
  return true;
}
}  // namespace

int Portation::unpackInto(const QString& folder, const QByteArray& archive, qint64 maxBytes) {
  // The root is resolved first because within() compares it with canonical paths; a picked folder
  // that is itself a link would otherwise match none of them.
  const QString root = QFileInfo(folder).canonicalFilePath();
  if (root.isEmpty()) throw std::runtime_error("the folder does not exist");
  const ZipArchive::Reader reader(archive);
  int count = 0;
  qint64 written = 0;
  for (qint64 i = 0, n = reader.count(); i < n; ++i) {
    const ZipArchive::Entry entry = reader.entry(i);
    if (entry.isDirectory || entry.isSymlink) continue;
    const QString& name = entry.name;
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\')) continue;
    QStringList segments = name.split(u'/');
    // Compares whole segments, so "../x.md" is skipped while "a..b.md" is kept.
    if (segments.contains(QStringLiteral(".."))) continue;
    // Empty and "." segments mean nothing in a path: "a//./b.md" becomes the folder "a" and the
    // file "b.md".
    segments.removeAll(QString());
    segments.removeAll(QStringLiteral("."));
    if (segments.isEmpty()) continue;
    const QString fileName = segments.takeLast();
    if (!makeFoldersWithin(root, segments)) continue;
    // Resolved again now that the folders exist, since a level may have been a link to another
    // place inside the root. Without folders this gives the root itself.
    const QString parent = QFileInfo(root + u'/' + segments.join(u'/')).canonicalFilePath();
    if (parent.isEmpty() || !within(parent, root)) continue;
    const QString target = parent + u'/' + fileName;
    // A link with the file's name is removed first: QSaveFile would follow it and write to the
    // place it points to.
    if (QFileInfo(target).isSymLink()) QFile::remove(target);
    if (QFileInfo(target).isDir()) continue;
    // QSaveFile writes to a temporary file and replaces the target at commit(), so an older file
    // of the same name survives a write that breaks off.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write a file");
    // The callback can just say "stop"; these two flags record why, as each cause has its own
    // error.
    bool tooLarge = false;
    bool failed = false;
    reader.read(i, [&](const char* data, qint64 size) {
      // The limit covers all entries together and is checked before the write. With `maxBytes` 100
      // and 90 written, a block of 10 still fits and one of 20 stops the export.
      if (written + size > maxBytes) {
        tooLarge = true;
        return false;
      }
      written += size;
      failed = file.write(data, size) != size;
      return !failed;
    });
    if (tooLarge) {
      file.cancelWriting();
      // An ApiException, because failureText shows the message of that type; `count` holds the
      // files completed before this one.
      throw ApiException(QStringLiteral("the archive would unpack to more than %1; stopped after %2.")
                             .arg(QLocale::c().formattedDataSize(maxBytes), CountTexts::plural(count, QStringLiteral("file"))));
    }
    if (failed || !file.commit()) throw std::runtime_error("cannot write a file");
    ++count;
  }
  return count;
}
