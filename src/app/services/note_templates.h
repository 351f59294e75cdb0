#pragma once

#include <QList>
#include <QString>

#include "app/models/note_template.h"
#include "platform/key_value_store.h"

class LocalStore;

// The custom templates live under "noteTemplatesCustom" as a JSON list, oldest first.
// An element that cannot be read is skipped on reading and, at the next save, kept aside
// under "noteTemplatesCustomUnreadable" rather than dropped.
inline constexpr auto kCustomTemplatesKey = "noteTemplatesCustom";
inline constexpr auto kUnreadableTemplatesKey = "noteTemplatesCustomUnreadable";

// The built-ins, then the custom templates newest first.
QList<NoteTemplate> allNoteTemplates(KeyValueStore& prefs = KeyValueStore::instance());
// The readable custom templates in stored order.
QList<NoteTemplate> loadCustomNoteTemplates(KeyValueStore& prefs = KeyValueStore::instance());
void saveCustomNoteTemplates(const QList<NoteTemplate>& templates, KeyValueStore& prefs = KeyValueStore::instance());
// A new custom template from the note's text, stored after the others and returned.
NoteTemplate saveNoteAsTemplate(const QString& body, const QString& label,
                                KeyValueStore& prefs = KeyValueStore::instance());

// Three welcome notes, only into a store without notes. A failing write propagates
// (StoreError), leaving the notes written before it.
void seedStarterNotes(LocalStore& store);
