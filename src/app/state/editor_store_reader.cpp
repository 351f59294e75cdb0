/*
 * Runs the editor's store reads on two workers with read access to the same file, so building the
 * completion lists does not delay a note being opened. Both calls pass a lambda to their worker
 * and return its future.
 */
#include "app/state/editor_store_reader.h"

#include <QJsonArray>
#include <QJsonObject>

#include "app/services/editor_page_bridge.h"

EditorStoreReader::EditorStoreReader(const QString& path)
    : _notes(path, LocalStore::Access::read), _lists(path, LocalStore::Access::read) {}

QFuture<std::optional<Note>> EditorStoreReader::note(const QString& id) {
  // The id is captured by value, since the lambda may run after the caller's string is gone.
  return _notes.run([id](LocalStore& store) { return store.getNote(id); });
}

QFuture<EditorStoreReader::Lists> EditorStoreReader::lists() {
  return _lists.run([](LocalStore& store) {
    Lists lists;
    QJsonArray paths;
    for (const Tag& tag : store.allTags()) paths.append(tag.path);
    lists.tagPaths = EditorPageBridge::jsonLiteral(paths);
    QJsonArray notes;
    for (const QVariantMap& entry : store.noteLinkSuggestions())
      notes.append(QJsonObject{{"id", entry.value("id").toString()}, {"title", entry.value("title").toString()}});
    lists.linkNotes = EditorPageBridge::jsonLiteral(notes);
    QJsonArray ids;
    for (const QString& id : store.allNoteIds()) ids.append(id);
    lists.noteIds = EditorPageBridge::jsonLiteral(ids);
    return lists;
  });
}
