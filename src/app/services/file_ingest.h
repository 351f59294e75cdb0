#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/models/note.h"
#include "app/services/ingest_file.h"

class ActionScreen;
class CorvelClient;
class QMimeData;
class SyncEngine;

// Dropped files and folders become notes on the server: a text file becomes a note's
// body, any other file an attachment embedded in a small note named after it. Files are
// read off the GUI thread, one at a time as the server is asked for each one's note, so a
// large drop holds one file in memory.
class FileIngest {
 public:
  // Files read from a path must hold 1 to 80 MiB.
  static constexpr qint64 kMaxFileBytes = 83886080;

  FileIngest() = delete;

  // What a drop holds: its files, named and sized but not read yet (each carries its path),
  // and how many were left out for being larger than the limit.
  struct Collected {
    QList<IngestFile> files;
    int tooLarge = 0;
  };
  // The files of a finished drop's local paths, in drop order.
  static QFuture<Collected> fromDrop(const QMimeData& drop);
  // Directories contribute every plain file below them (links inside are not taken); a
  // path that does not exist contributes nothing. Fails when a directory cannot be read.
  static QFuture<Collected> collect(const QStringList& paths);
  // None for a skipped name or a size outside the limit. Throws when the file cannot be read.
  static std::optional<IngestFile> _readFile(const QString& path);
  // The same from the file's size alone, leaving its bytes on disk; a file over the limit
  // is counted in `tooLarge`.
  static std::optional<IngestFile> _fileAt(const QString& path, int& tooLarge);
  // The file with its bytes, read now from its path when it holds none yet. Throws when
  // the file cannot be read or has grown past the limit.
  static IngestFile loaded(IngestFile file);
  // `text` followed by "Skipped 2 files larger than 80 MiB." (that alone for an empty text);
  // `text` as it is for none.
  static QString withTooLarge(const QString& text, int tooLarge);
  // Hidden names, "__MACOSX" anywhere, and programs and disk images.
  static bool skipName(const QString& path);
  // Strict UTF-8; "" when the bytes are not UTF-8.
  static QString utf8String(const QByteArray& bytes);
  // The text of a note file: UTF-8, or Windows-1252 when the bytes are not UTF-8.
  static QString noteText(const QByteArray& bytes);

  // One server note per file; gives how many were made, with notices on `screen` (which
  // name the `tooLarge` files left out of the drop). The first note made goes to
  // `onFirst`, even when the screen has gone.
  static QFuture<int> createNotes(CorvelClient& client, ActionScreen* screen, SyncEngine* engine,
                                  QList<IngestFile> files, std::function<void(const Note&)> onFirst,
                                  std::optional<QString> tag = std::nullopt, int tooLarge = 0);
  static QFuture<Note> _oneNote(CorvelClient& client, const IngestFile& file, const std::optional<QString>& tag);
};
