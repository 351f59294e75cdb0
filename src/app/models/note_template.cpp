/*
 * Supplies the built-in note templates, writes a template as JSON and fills the date placeholders
 * of its body. The bodies keep their placeholders until a note is made, so one shared list serves
 * on any day. Filling returns a new text and leaves the template unchanged.
 */
#include "app/models/note_template.h"

#include "app/util/time_utils.h"

namespace {

NoteTemplate makeBuiltIn(const char* id, const char* label, const char* subtitle, NoteTemplateIcon icon, const char* body,
                     std::optional<QString> status = std::nullopt) {
  // The texts are decoded as UTF-8 because some hold a long dash. The trailing values are the
  // empty extra tags and the built-in mark.
  return NoteTemplate{QString::fromUtf8(id), QString::fromUtf8(label), QString::fromUtf8(subtitle), icon,
                      QString::fromUtf8(body), std::move(status), {}, true};
}

std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

const QList<NoteTemplate>& NoteTemplate::builtIns() {
  // Built once, on the first call, and shared afterwards, so callers may keep references to it.
  static const QList<NoteTemplate> templates = {
      makeBuiltIn("blank", "Blank note", "Empty title, start writing", NoteTemplateIcon::notes, "# "),
      makeBuiltIn("meeting", "Meeting", "Attendees, notes, actions", NoteTemplateIcon::groups,
              "# Meeting — {{date}}\n\n**When:** {{weekday}}\n\n**Attendees:**\n\n## Notes\n\n\n\n## Actions\n- [ ] \n"),
      makeBuiltIn("decision", "Decision", "Context, options, outcome", NoteTemplateIcon::gavel,
              "# Decision — \n\n**Date:** {{date}}\n\n## Context\n\n\n\n## Options\n\n\n\n## Decision\n\n\n\n"
              "## Follow-ups\n- [ ] \n"),
      makeBuiltIn("project", "Project brief", "Goal, status, next steps", NoteTemplateIcon::flag,
              "# Project — \n\n**Status:** draft\n\n**Updated:** {{date}}\n\n## Goal\n\n\n\n## Now\n\n\n\n## Next\n- [ ] \n\n"
              "## Notes\n\n"),
      makeBuiltIn("trip", "Trip day", "Place, plan, notes", NoteTemplateIcon::luggage,
              "# {{date}} — \n\n**Where:**\n\n## Plan\n- \n\n## Notes\n\n\n\n## Logistics\n\n"),
      makeBuiltIn("todo", "To-do note", "Task with a checklist body", NoteTemplateIcon::checklist, "# \n\n- [ ] \n- [ ] \n",
              QStringLiteral("todo")),
  };
  return templates;
}

// The icon and the built-in mark are not written, so neither can be recovered from the JSON. Keys
// come out in the order they are set here.
nlohmann::ordered_json NoteTemplate::toJson() const {
  nlohmann::ordered_json json;
  json["id"] = utf8(id);
  json["label"] = utf8(label);
  json["subtitle"] = utf8(subtitle);
  json["body"] = utf8(body);
  if (status) json["status"] = utf8(*status);
  if (!extraTags.isEmpty()) {
    auto tags = nlohmann::ordered_json::array();
    for (const QString& tag : extraTags) tags.push_back(utf8(tag));
    json["extraTags"] = tags;
  }
  return json;
}

QString NoteTemplate::filledBody() const { return filledBody(currentUtc()); }

QString NoteTemplate::filledBody(const QDateTime& now) const {
  static const char* const weekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  // The day is the local one, so an evening in UTC may already fill in tomorrow's date.
  const QDate today = now.toLocalTime().date();
  QString out = body;
  out.replace(QStringLiteral("{{date}}"), today.toString(QStringLiteral("yyyy-MM-dd")));
  // Qt numbers weekdays from 1 for Monday, hence the minus one: 2026-03-09 has day 1 and takes
  // index 0, "Monday". The given time must be valid, as an invalid date has day 0. The fixed table
  // keeps the names English in any locale.
  out.replace(QStringLiteral("{{weekday}}"), QString::fromLatin1(weekdays[today.dayOfWeek() - 1]));
  return out;
}
