#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "app/services/script_page.h"

class LocalStore;

// Linked tasks and subtasks for the editor's script bridge. Store errors (StoreError)
// reach the caller.

// The ids of "corvel://note/<id>" links (lower-case scheme and host only), in order of
// first appearance, each once.
QStringList noteLinkIdsInBody(const QString& body);

// "setLinkedTasks(<JSON text of [{"id", "done"}] as a string literal>)" for the linked
// notes that are tasks; links to plain or missing notes are left out.
QString linkedTasksScript(LocalStore& store, const QString& body);
// Sends the linked tasks' states to the page (also an empty list); nothing without a page.
void pushLinkedTasks(ScriptPage* page, LocalStore& store, const QString& body, ScriptPage::Result done = {});

// A new note "# <title>" ("Untitled" for a blank title) with the tags; {"id", "title"}.
QVariantMap createLinkedNote(LocalStore& store, const QString& title, const QStringList& tags);
// The same, made a "todo" task.
QVariantMap createSubtaskNote(LocalStore& store, const QString& title, const QStringList& tags);
// "done" or "todo", keeping the note's due time, reminder and priority; a missing note is ignored.
void toggleLinkedTaskStatus(LocalStore& store, const QString& id, bool done);
