#pragma once

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/note.h"
#include "app/state/unsaved_notes.h"

class LocalStore;
class NoteSaveWriter;

// The editor's saves the store refused, kept (also in the recovery file) and tried again
// every few seconds until stored. The open note's is saved again by the editor as any
// edit is; the others are written on the writer's thread.
class EditorKeptSaves : public QObject {
  Q_OBJECT
 public:
  // Between tries of a save the store refused.
  static constexpr int kRetryMs = 3000;

  // `writer` gives the editor's save writer; `openHeld` tells whether a key is the open
  // note's while the page holds it. Saves an earlier run could not store are tried again
  // from here.
  EditorKeptSaves(std::shared_ptr<LocalStore> store, std::function<NoteSaveWriter&()> writer,
                  std::function<bool(const QString& key)> openHeld, QObject* parent = nullptr);
  // `writing` tells whether the editor's own write of a key is on its way: a retry of it
  // would race that write (and make a never stored note twice).
  void setWriting(std::function<bool(const QString& key)> writing) { _writing = std::move(writing); }
  ~EditorKeptSaves() override;

  // A save waits to be tried again; `keptInFile`: the recovery file holds it meanwhile.
  bool failing() const { return _unsaved.entries().size() > _waiting.size(); }
  bool keptInFile() const { return _unsaved.inRecoveryFile(); }
  // The library takes no writes at all (its folder or file system is read-only), rather
  // than having no room or being held by another program.
  bool libraryReadOnly() const { return failing() && _readOnly; }
  // A second place away from the library holds them, as the recovery file could not.
  bool keptElsewhere() const { return !_unsaved.keptElsewhere().isEmpty(); }
  std::optional<UnsavedNotes::Entry> entry(const QString& key) const { return _unsaved.entry(key); }

  void keep(const QString& key, const QString& markdown, const QStringList& tags, const QString& base,
            const QString& error);
  // A save not stored yet (its write waits on the store) goes into the recovery file, so
  // that a crash meanwhile loses nothing; it counts as failing only once refused.
  void hold(const QString& key, const QString& markdown, const QStringList& tags, const QString& base);
  // The save of `key` was stored: it is no longer kept.
  void forget(const QString& key);
  // `key`'s write stored `markdown` as note `noteId`: the kept text goes when it is that
  // one, or else (newer, held meanwhile) stays, now as an edit of what was stored.
  void settled(const QString& key, const QString& markdown, const QString& noteId);
  // At the end: every retry on its way settled, then what is still kept written once
  // more on this thread; what fails stays in the recovery file.
  void settleBeforeQuit();

  // The store's own message, also for an error that came through a worker's future.
  static QString errorText(const std::exception& error);

 signals:
  // failing() or keptInFile() may have changed.
  void changed();
  // The open note's turn to be saved again.
  void openNoteDue();
  // A kept save was stored; `retried`: by a retry on the writer's thread.
  void stored(bool retried);

 private:
  struct Retry {
    QFuture<Note> future;
    QString markdown;
    bool settled = false;
  };
  void _retryAll();
  void _retry(const QString& key);
  void _settle(const QString& key, const std::shared_ptr<Retry>& retry);

  std::shared_ptr<LocalStore> _store;
  std::function<NoteSaveWriter&()> _writer;
  std::function<bool(const QString&)> _openHeld;
  UnsavedNotes _unsaved;
  // The kept saves that are only held while their write waits, not refused.
  QSet<QString> _waiting;
  std::function<bool(const QString&)> _writing;
  QTimer _timer;
  bool _readOnly = false;
  // Kept saves being written again on the writer's thread, by key.
  QHash<QString, std::shared_ptr<Retry>> _retries;
};
