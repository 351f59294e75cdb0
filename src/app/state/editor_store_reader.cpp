#include "app/state/editor_store_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

#include "app/data/local_store.h"
#include "app/services/editor_page_bridge.h"

EditorStoreReader::EditorStoreReader(QString path) : _path(std::move(path)) {
  for (Lane* lane : {&_notes, &_lists}) lane->pool.setMaxThreadCount(1);
}

EditorStoreReader::~EditorStoreReader() {
  for (Lane* lane : {&_notes, &_lists}) lane->pool.waitForDone();
}

LocalStore& EditorStoreReader::connection(Lane& lane) {
  if (!lane.store) lane.store = LocalStore::openConnection(_path, LocalStore::Access::read);
  return *lane.store;
}

QFuture<std::optional<Note>> EditorStoreReader::note(const QString& id) {
  return QtConcurrent::run(&_notes.pool, [this, id] { return connection(_notes).getNote(id); });
}

QFuture<EditorStoreReader::Lists> EditorStoreReader::lists() {
  return QtConcurrent::run(&_lists.pool, [this] {
    LocalStore& store = connection(_lists);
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
