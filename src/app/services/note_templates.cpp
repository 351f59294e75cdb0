/*
 * Keeps the user's templates as one JSON array under a single key and fills an empty library with
 * starter notes. The array is decoded element by element, so one bad entry does not cost the
 * others. A save replaces the whole array; it therefore decodes the stored text again first and
 * moves what it could not read to a second key. Saving a note as a template is a load, an append
 * and such a save.
 */
#include "app/services/note_templates.h"

#include "app/data/local_store.h"
#include "app/util/time_utils.h"

namespace {

using Json = nlohmann::ordered_json;

// Loading uses only the templates; saving uses only the unreadable part, to keep it from being
// overwritten.
struct Decoded {
  QList<NoteTemplate> templates;
  Json unreadable = Json::array();  // elements (or the whole text) that could not be read
};

// A missing key and a null both give none and leave ok as it is; a value of another type clears
// it. ok is not set to true here, so one flag can gather the outcome of several calls.
std::optional<QString> optionalText(const Json& map, const char* key, bool& ok) {
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    ok = false;
    return std::nullopt;
  }
  return QString::fromStdString(it->get<std::string>());
}

// Missing fields get defaults, but a field of the wrong type rejects the whole element: {"label":
// "Plan"} becomes a template with the id "custom" and the body "# ", while {"label": 5} gives none
// and is kept as unreadable.
std::optional<NoteTemplate> decodeTemplate(const Json& element) {
  if (!element.is_object()) return std::nullopt;
  bool ok = true;
  NoteTemplate t;
  t.id = optionalText(element, "id", ok).value_or(QStringLiteral("custom"));
  t.label = optionalText(element, "label", ok).value_or(QStringLiteral("Template"));
  t.subtitle = optionalText(element, "subtitle", ok).value_or(QStringLiteral("Custom template"));
  t.body = optionalText(element, "body", ok).value_or(QStringLiteral("# "));
  t.status = optionalText(element, "status", ok);
  if (const auto tags = element.find("extraTags"); tags != element.end() && !tags->is_null()) {
    if (!tags->is_array()) return std::nullopt;
    for (const Json& tag : *tags) {
      if (!tag.is_string()) return std::nullopt;
      t.extraTags.append(QString::fromStdString(tag.get<std::string>()));
    }
  }
  // Asked once for all the text fields above.
  if (!ok) return std::nullopt;
  t.icon = NoteTemplateIcon::document;
  t.builtIn = false;
  return t;
}

Decoded decode(const QString& text) {
  Decoded out;
  // Nothing stored yet, which is different from text that cannot be read.
  if (text.isEmpty()) return out;
  // With exceptions turned off, broken text gives a discarded value. That is no array either, so
  // it takes the same branch as valid JSON of another shape.
  const Json list = Json::parse(text.toStdString(), nullptr, false);
  if (!list.is_array()) {
    // Kept as one JSON string holding the whole text.
    out.unreadable.push_back(text.toStdString());
    return out;
  }
  for (const Json& element : list) {
    if (auto t = decodeTemplate(element)) {
      out.templates.append(*t);
    } else {
      out.unreadable.push_back(element);
    }
  }
  return out;
}

QString storedText(KeyValueStore& prefs) { return prefs.getString(QLatin1String(kCustomTemplatesKey)).value_or(QString()); }

}  // namespace

QList<NoteTemplate> loadCustomNoteTemplates(KeyValueStore& prefs) { return decode(storedText(prefs)).templates; }

QList<NoteTemplate> allNoteTemplates(KeyValueStore& prefs) {
  QList<NoteTemplate> all = NoteTemplate::builtIns();
  const QList<NoteTemplate> custom = loadCustomNoteTemplates(prefs);
  // New templates are appended to the stored list, so walking it backwards puts the newest first:
  // stored A, B, C follow the built-in ones as C, B, A.
  for (auto it = custom.crbegin(); it != custom.crend(); ++it) all.append(*it);
  return all;
}

void saveCustomNoteTemplates(const QList<NoteTemplate>& templates, KeyValueStore& prefs) {
  // What cannot be read now is kept aside before the list is replaced.
  const Decoded current = decode(storedText(prefs));
  if (!current.unreadable.empty()) {
    const QString key = QLatin1String(kUnreadableTemplatesKey);
    // Earlier leftovers are extended, not replaced. If the key is missing or its text is broken,
    // the parse gives no array and a new one is started.
    Json kept = Json::parse(prefs.getString(key).value_or(QString()).toStdString(), nullptr, false);
    if (!kept.is_array()) kept = Json::array();
    for (const Json& item : current.unreadable) kept.push_back(item);
    prefs.setString(key, QString::fromStdString(kept.dump()));
  }
  // Holds only the templates passed in, so entries moved aside above are no longer under this key
  // and the next save does not move them again.
  Json list = Json::array();
  for (const NoteTemplate& t : templates) list.push_back(t.toJson());
  prefs.setString(QLatin1String(kCustomTemplatesKey), QString::fromStdString(list.dump()));
  // Comes after both writes, so it covers the moved entries as well as the new list.
  prefs.sync();
}

NoteTemplate saveNoteAsTemplate(const QString& body, const QString& label, KeyValueStore& prefs) {
  NoteTemplate t;
  // Built from the current time in milliseconds since the epoch.
  t.id = QStringLiteral("custom-") + QString::number(currentUtc().toMSecsSinceEpoch());
  t.label = label.trimmed().isEmpty() ? QStringLiteral("My template") : label.trimmed();
  t.subtitle = QStringLiteral("Saved template");
  t.icon = NoteTemplateIcon::bookmark;
  // Trimmed only for the test: a body with text is stored with its outer blanks, whereas the label
  // is stored trimmed.
  t.body = body.trimmed().isEmpty() ? QStringLiteral("# ") : body;
  // Unreadable entries are not in this list, but the save below finds them in the stored text and
  // keeps them.
  QList<NoteTemplate> templates = loadCustomNoteTemplates(prefs);
  templates.append(t);
  saveCustomNoteTemplates(templates, prefs);
  return t;
}

void seedStarterNotes(LocalStore& store) {
  // A single note id is enough to stop, so a repeated call does not add a second set.
  if (!store.allNoteIds().isEmpty()) return;
  // Written oldest first, so the welcome note is the newest and listed first.
  static const char* const starters[] = {
      "# Grow your knowledge tree\n"
      "\n"
      "Nested tags are how a pile of notes becomes a knowledge tree. A note can live in more than one place, and "
      "renaming a tag refiles every note in one move.\n"
      "\n"
      "Some shapes that work well:\n"
      "\n"
      "- #work/projects and #work/meetings\n"
      "- #ideas for anything half-formed\n"
      "- #journal for dailies\n"
      "- #people/tamsa for everything about a person\n"
      "\n"
      "Do not over-organize. Search finds everything (including words inside images and PDFs you attach), so file "
      "lightly and let the tree grow as patterns emerge.\n",

      "# Connect an AI agent\n"
      "\n"
      "Corvel speaks MCP, so Claude, Grok, and other AI assistants can read and write your notes with your "
      "permission.\n"
      "\n"
      "Open Settings, choose AI Agents, then Connect an agent. You can:\n"
      "\n"
      "- Add Corvel to Cursor or VS Code with one click\n"
      "- Copy your personal MCP address into Claude, Grok, or ChatGPT connectors\n"
      "- Create a one-time link and paste it into any agent that can fetch a URL\n"
      "- Approve or deny each agent in Corvel when it first connects\n"
      "\n"
      "Agents follow your conventions. Tag any note #agent-guide and every connected agent will read it before "
      "working in your library: how you like notes filed, your projects, your writing voice.\n"
      "\n"
      "The Agent Guide pack under Settings → Knowledge packs is a ready-made starting point.\n",

      "# Welcome to Corvel\n"
      "\n"
      "Corvel is your markdown second brain: notes, tasks, and a knowledge tree that you and your AI agents share.\n"
      "\n"
      "A few things worth knowing:\n"
      "\n"
      "- A note is just markdown. The first line is the title.\n"
      "- Tags file your notes. Type # anywhere to add one, and nest them with a slash, like #projects/ideas.\n"
      "- A task is a note with a status. Try clicking these checkboxes:\n"
      "\n"
      "- [ ] Drag or click around the app\n"
      "- [ ] Open Settings and connect an agent\n"
      "- [ ] Write your first real note\n"
      "\n"
      "Deleting only moves a note to the Trash, and once you connect a server every edit is versioned too, so "
      "nothing here is precious. Edit or delete these starter notes whenever you like.\n"
      "\n"
      "More polished tours live under Settings → Knowledge packs, including the Agent Guide that connected agents "
      "read first.\n",
  };
  // One call per text, in the order of the array. The texts hold characters outside ASCII, such as
  // the arrow in the menu paths, and are therefore read as UTF-8.
  for (const char* body : starters) store.upsertNoteLocal(QString::fromUtf8(body), {QStringLiteral("welcome")});
}
