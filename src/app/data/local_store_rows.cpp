/*
 * Turns the columns of a statement's current row into note fields and JSON values, and builds the
 * parameter lists for queries over many ids. A tags column first goes through a scanner that
 * builds no JSON document, and only what that refuses reaches the full parser. Columns are read by
 * position, so readNoteRow and the header's SELECT lists must change together.
 */
#include "app/data/local_store_rows.h"

#include <optional>

#include "app/models/json_fields.h"
#include "app/util/local_time_converter.h"
#include "app/util/time_utils.h"

namespace local_store_rows {

namespace {
// The common form of a tags column read without building a JSON document; none for anything else.
std::optional<QStringList> decodePlainTagArray(std::string_view text) {
  QStringList tags;
  const bool plain = forEachPlainTag(
      text, [&](std::string_view tag) { tags.append(QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size()))); });
  // The scanner may stop midway: for ["a","b\\c"] it has already appended a when the backslash
  // ends it, so the partial list is dropped.
  if (!plain) return std::nullopt;
  return tags;
}

}  // namespace

QStringList decodeTags(const Statement& row, int column) {
  if (!row.isText(column)) return {};
  const std::string_view text = row.view(column);
  if (text.empty() || text == "[]") return {};
  if (auto plain = decodePlainTagArray(text)) return std::move(*plain);
  // With exceptions off, malformed text yields a discarded value, which fails the array check
  // below and ends as no tags.
  const Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
  if (!parsed.is_array()) return {};
  QStringList tags;
  tags.reserve(static_cast<qsizetype>(parsed.size()));
  for (const Json& tag : parsed) tags.append(json_fields::textForm(tag));
  return tags;
}

std::string encodeTags(const QStringList& tags) {
  // Invalid UTF-8 is replaced here, where the default handler would throw.
  return json_fields::textArray(tags).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json tagsArray(const Statement& row, int column) { return json_fields::textArray(decodeTags(row, column)); }

void readNoteRow(const Statement& row, LocalTimeConverter& times, Note& note) {
  note.id = row.text(0);
  note.title = row.text(1);
  note.slug = row.text(2);
  note.tags = decodeTags(row, 3);
  note.published = row.int64(4) != 0;
  note.pinned = row.int64(5) != 0;
  note.status = row.optText(6);
  note.dueAtIso = row.optText(7);
  note.reminderAtIso = row.optText(8);
  note.priority = row.int64(9);
  note.createdAtIso = row.optText(10);
  note.createdAt = parseLocalInstant(note.createdAtIso, times);
  note.updatedAtIso = row.optText(11);
  note.updatedAt = parseLocalInstant(note.updatedAtIso, times);
  // The shorter column lists select NULL at 12 or 13 instead of leaving a column out, so positions
  // 14 to 19 hold for each.
  note.body = row.text(12);
  note.bodyJson = row.text(13);
  note.publishedAt = row.optText(14);
  note.lat = row.optDouble(15);
  note.lon = row.optDouble(16);
  note.locationAt = row.optText(17);
  note.createdLat = row.optDouble(18);
  note.createdLon = row.optDouble(19);
}

Json textOrNull(const Statement& row, int column) {
  return row.isNull(column) ? Json(nullptr) : Json(row.utf8(column));
}

Json numberOrNull(const Statement& row, int column) {
  const auto value = row.optDouble(column);
  return value ? Json(*value) : Json(nullptr);
}

std::string placeholders(qsizetype count) {
  std::string list;
  // Two characters per mark suffice: a count of 3 gives ?,?,? (5 of 6 reserved), and 0 an empty
  // list.
  list.reserve(static_cast<size_t>(count) * 2);
  for (qsizetype i = 0; i < count; ++i) list += i == 0 ? "?" : ",?";
  return list;
}

}  // namespace local_store_rows
