#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/note.h"
#include "app/state/editor_core.h"

class NoteSaveWriter;

// The editor's saves of the open note: asks the page for its document, writes it on the
// writer's thread with the place of the edit, and applies what was stored to the
// editor's state. Saves run one at a time: a save asked for while one runs is made after
// it. At the end (a quit, the pane closing) what is unsaved is written at once.
class EditorAutosave : public QObject {
  Q_OBJECT
 public:
  explicit EditorAutosave(EditorCore* core);
  ~EditorAutosave() override;

  // A save not stored within this long is held in the recovery file meanwhile, and the
  // newest text again this often while it waits.
  static constexpr int kHoldMs = 500;

  // Saves the open note; `done` runs when it is over. With `handOff` it runs sooner when
  // the store makes the save wait: once the text is held in the recovery file (a switch
  // to another note goes on then, and the write ends on its own).
  void persist(std::function<void()> done = {}, bool handOff = false);
  bool saving() const { return _saving; }
  // An edit came while a save waits or was refused: it is held soon.
  void holdSoon();
  // Whether the write of `key` is on its way.
  bool writing(const QString& key) const { return _writing && _writing->key == key; }
  // Writes an unsaved edit at once on this thread, with the page's document JSON when
  // it just answered (`freshJson`), else without document JSON.
  void flush(const std::optional<QString>& freshJson);
  // Asks the page for its document and waits for the answer while the page lives, for at
  // most `boundMs`, then writes what is unsaved and the saves kept from before.
  void flushBeforeQuit(int boundMs);
  NoteSaveWriter& writer();

 private:
  void _runPersist();
  void _finishPersist();
  // Holds what the store does not have yet in the recovery file, then lets the hand-off
  // waiters go on.
  void _holdUnstored();
  void _holdText(const QString& markdown);
  void _releaseHandOffs();
  // Stores the text of the open note as the page or the plain-text view answered it;
  // `dropJson` clears the stored document JSON, which no longer matches it.
  void _storeText(QString markdown, QString json, bool isNew, quint64 loadedSerial, bool dropJson);
  // The position to store with a save, from the location service unless a hook answers it.
  void _captureLocation(bool isNew, std::function<void(std::optional<EditorCore::Position>)> done);
  void _writeNote(const QString& markdown, const QString& json, bool isNew, std::optional<EditorCore::Position> position,
                  const QString& withPending, bool dropJson);
  // Takes the answer of the save being written, waiting for it when it has not come yet,
  // and applies it to the state once; the stored note lands in _written.
  void _settleWrite();
  void _afterWrite(bool isNew, quint64 generation);
  void _afterPersist(const Note& note, bool isNew);

  EditorCore* _core;
  // The save queue: one save at a time, and one more when asked for meanwhile.
  bool _saving = false;
  bool _saveAgain = false;
  QList<std::function<void()>> _saveWaiters;
  QList<std::function<void()>> _runningWaiters;
  // Waiters that go on once the text is held (they are in the lists above too, and run
  // only once).
  QList<std::shared_ptr<std::function<void()>>> _handOffs;
  QTimer _holdTimer;
  // The save being written on the writer's thread, and the note the last one stored.
  struct PendingWrite {
    QFuture<Note> future;
    QString markdown;
    QString json;
    quint64 generation = 0;
    QString withPending;
    QString key;
    QStringList tags;
    QString base;
    // The recovery file took a newer text of the note while this write waited.
    bool heldNewer = false;
    // A new note's context and the title shown when it was written, for a write that
    // ends after the note was left.
    std::optional<NewNoteContext> context;
    QString title;
  };
  std::unique_ptr<NoteSaveWriter> _saveWriter;
  std::optional<PendingWrite> _writing;
  std::optional<Note> _written;
  std::optional<NewNoteContext> _writtenContext;
  QString _writtenTitle;
};
