#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/note.h"

class LocalStore;
class StoreWorker;

// The reads behind a page of notes, on a thread of the reader's own through a read
// connection to the library file: a library may hold 100,000 notes. A newer read stops an
// older one, and the reader's end stops the one that runs; only the latest answer comes.
class NoteListReader : public QObject {
  Q_OBJECT
 public:
  explicit NoteListReader(const QString& dbPath, QObject* parent = nullptr);
  // Waits for the read that runs, which stops at its next check.
  ~NoteListReader() override;

  // The notes not in the trash whose body links to `noteId`, the note itself left out, the
  // most recently updated first.
  void backlinks(const QString& noteId);
  // The notes matching `query` (all of them for a blank one), without `skip`.
  void search(const QString& query, const std::optional<QString>& skip);

 signals:
  // The answer of the latest read; a read that failed answers nothing.
  void notesRead(const QList<Note>& notes);

 private:
  void _read(std::function<QList<Note>(LocalStore&)> query);

  std::unique_ptr<StoreWorker> _worker;
  std::shared_ptr<std::atomic<int>> _latest = std::make_shared<std::atomic<int>>(0);
};
