#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "app/models/reschedule_target.h"

struct Note;

// The texts of a note's card in the note list and the trash view.

// The title as the card shows it: "(untitled)" when empty.
QString noteRowTitle(const Note& note);
// The preview line: under a search, the body around the first match (60 characters on each
// side, "…" where cut); otherwise the snippet.
QString noteRowPreview(const Note& note, const QString& query);
// The body's snippet after its title line, or "Published note" / "Draft" when there is none.
QString noteRowSnippet(const Note& note);
// The card as assistive technology reads it: title, task status, due, marks, date.
QString noteRowSemanticLabel(const Note& note, bool shared, const QString& dateText, const QDateTime& now);
// The line of an empty list: under a tag, under a search, or with no notes at all.
QString noteListEmptyMessage(const std::optional<QString>& activeTag, const QString& query);

// "Today", "Tomorrow", "In 3 days", "In 1 week", "In 1 month".
QString rescheduleTargetLabel(RescheduleTarget target);
