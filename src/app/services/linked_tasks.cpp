/*
 * Turns the note links in a body into a script call that tells the editor page which linked tasks
 * are done, and creates or updates the notes behind them. Everything is read from the store at
 * call time and nothing is kept between calls.
 */
#include "app/services/linked_tasks.h"

#include <nlohmann/json.hpp>

#include "app/data/local_store.h"
#include "app/util/js_literal.h"
#include "app/util/note_graph.h"

QStringList noteLinkIdsInBody(const QString& body) { return noteLinkIds(body); }

QString linkedTasksScript(LocalStore& store, const QString& body) {
  nlohmann::ordered_json tasks = nlohmann::ordered_json::array();
  for (const QString& id : noteLinkIdsInBody(body)) {
    const std::optional<Note> note = store.getNote(id);
    // The status may be null or an empty text; both mean that the note is not a task.
    if (!note || !note->status || note->status->isEmpty()) continue;
    tasks.push_back({{"id", id.toStdString()}, {"done", *note->status == QStringLiteral("done")}});
  }
  // The JSON text is quoted again as a script literal, so its own quotes cannot end the argument.
  return QStringLiteral("setLinkedTasks(") + jsStringLiteral(QString::fromStdString(tasks.dump())) +
         QStringLiteral(")");
}

void pushLinkedTasks(ScriptPage* page, LocalStore& store, const QString& body, ScriptPage::Result done) {
  if (!page) return;
  page->runScript(linkedTasksScript(store, body), std::move(done));
}

QVariantMap createLinkedNote(LocalStore& store, const QString& title, const QStringList& tags) {
  QString used = title.trimmed();
  if (used.isEmpty()) used = QStringLiteral("Untitled");
  const Note note = store.upsertNoteLocal(QStringLiteral("# ") + used, tags);
  return {{QStringLiteral("id"), note.id}, {QStringLiteral("title"), used}};
}

QVariantMap createSubtaskNote(LocalStore& store, const QString& title, const QStringList& tags) {
  const QVariantMap created = createLinkedNote(store, title, tags);
  store.setNoteTaskLocal(created.value(QStringLiteral("id")).toString(), QStringLiteral("todo"));
  return created;
}

void toggleLinkedTaskStatus(LocalStore& store, const QString& id, bool done) {
  // Read first, because the values to keep come from the stored note.
  const std::optional<Note> note = store.getNote(id);
  if (!note) return;
  store.setNoteTaskLocal(id, done ? QStringLiteral("done") : QStringLiteral("todo"), note->dueAtIso,
                         note->reminderAtIso, note->priority);
}
