#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

// The picker's icon of a template; stored templates always read back with `document`.
enum class NoteTemplateIcon { notes, groups, gavel, flag, luggage, checklist, document, bookmark };

// A starting point for a new note: six built-ins and the user's saved ones.
struct NoteTemplate {
  QString id;  // "blank", "meeting", ... or "custom-<milliseconds>"
  QString label;
  QString subtitle;
  NoteTemplateIcon icon = NoteTemplateIcon::document;
  QString body;  // with the placeholders "{{date}}" and "{{weekday}}"
  std::optional<QString> status;
  QStringList extraTags;
  bool builtIn = false;

  // The six built-ins, in the picker's order.
  static const QList<NoteTemplate>& builtIns();

  // Keys "id", "label", "subtitle", "body", then "status" and "extraTags" when present.
  nlohmann::ordered_json toJson() const;
  // The body with "{{date}}" as 2026-03-09 and "{{weekday}}" as the English day name,
  // of the local date at the time of the call (or of the given time).
  QString filledBody() const;
  QString filledBody(const QDateTime& now) const;

  bool operator==(const NoteTemplate&) const = default;
};
