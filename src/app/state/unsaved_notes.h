#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/models/note.h"

class LocalStore;

// The editor's saves that the store refused (a database another program holds locked, a
// full disk), kept until a retry stores them. Meanwhile they are also in a recovery file
// beside the library file, private to the user as the database is, so that neither a
// quit nor a crash loses them; the next start writes the file's notes into the library.
// Where that file cannot be written (a full disk, a read-only folder) the notes go to a
// second place instead, a private folder elsewhere (secondPlaces), read at start as well.
class UnsavedNotes {
 public:
  struct Entry {
    // "note:<id>", or "new:<serial>" for a note that was never stored.
    QString key;
    std::optional<QString> noteId;
    QString markdown;
    QStringList tags;
    // What the store held when the edit began.
    QString baseMarkdown;
  };

  // Takes over what the recovery file of the library at `databasePath` holds already.
  explicit UnsavedNotes(QString databasePath);

  static QString recoveryPath(const QString& databasePath);
  // The second places of the library's recovery file, in the order they are tried:
  // $XDG_RUNTIME_DIR, $XDG_STATE_HOME (~/.local/state) and the config folder, each in a
  // folder "corvel"; those on another file system than the library come first.
  static QStringList secondPlaces(const QString& databasePath);

  bool isEmpty() const { return _entries.isEmpty(); }
  const QList<Entry>& entries() const { return _entries; }
  std::optional<Entry> entry(const QString& key) const;
  // Keeps `entry` in place of an older one of the same note.
  void keep(const Entry& entry);
  // The note's save was stored: true when it was kept.
  bool drop(const QString& key);
  // Whether the recovery file holds every kept save (false: it could not be written).
  bool inRecoveryFile() const { return _fileWritten; }
  // The second place that holds them while the recovery file cannot; "" when none does.
  QString keptElsewhere() const { return _elsewhere; }
  // The recovery file could not be written because its folder takes no writes at all.
  bool folderReadOnly() const { return _folderReadOnly; }

  // Writes a kept save into `store`: into its note while that still holds the text the
  // edit began from, otherwise (the note gone, or changed elsewhere since) as a new note,
  // so that neither text is lost. Throws the store's error.
  static Note write(LocalStore& store, const Entry& entry, bool* asNewNote = nullptr);

  struct Restored {
    int intoNotes = 0;
    int asNewNotes = 0;
  };
  // The recovery file of `store`'s library written into it; what could not be written
  // stays in the file.
  static Restored restore(LocalStore& store);

 private:
  void _save();

  // The recovery file and its second places.
  QString _path;
  QStringList _places;
  QList<Entry> _entries;
  bool _fileWritten = true;
  bool _folderReadOnly = false;
  QString _elsewhere;
};
