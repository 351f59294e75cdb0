#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/note.h"

class EditorCore;
class EditorStoreReader;

// What the editor's page shows: mounts the page, loads each selection of the workspace
// into it (the selected note, read off the GUI thread, or the note being composed), and
// reloads the open note after a sync while the user is not editing it.
class EditorSelectionLoader : public QObject {
  Q_OBJECT
 public:
  explicit EditorSelectionLoader(EditorCore* core);
  ~EditorSelectionLoader() override;

  // Once the page is ready: mounts it with the open note and then loads the selection.
  void mountIfNeeded();
  // The page stopped answering and was made anew: it is mounted again with the open note.
  void onPageRenewed();
  // Loads the selection, and each one that follows while it loads.
  void loadSelection();
  void clearNoteState();
  // SyncEngine::synced: reloads the open note when it may.
  void handleSynced(std::function<void()> done);
  // The store's text of the open note changed on this device (a tag renamed in it): the
  // page takes it when it may, as after a sync.
  void reloadOpenNote() {
    _maybeReloadOpenNote([] {});
  }
  EditorStoreReader& storeReader();

 private:
  void _afterMounted();
  void _loadSelectionOnce(std::function<void(bool ok)> done);
  // Runs `then` once the page has taken every key passed to it (or after kKeysWaitMs):
  // a key still on its way would otherwise reach the next note's document.
  void _afterPageKeys(std::function<void()> then);
  // Shows the selected note as read (none: gone), or the note being composed.
  void _showSelection(const QString& key, const std::optional<QString>& selected, const std::optional<Note>& note,
                      bool composing, std::function<void(bool ok)> done);
  void _maybeReloadOpenNote(std::function<void()> done);

  EditorCore* _core;
  std::unique_ptr<EditorStoreReader> _reader;
};
