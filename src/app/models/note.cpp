/*
 * Converts notes between JSON objects and records, and answers task and due-time questions about a
 * record. Reading checks the id first, then takes each field through the typed readers, which
 * throw on a wrong type. Creation and update times are kept both as the received text and parsed;
 * writing uses the text, so parsing cannot alter what is sent on.
 */
#include "app/models/note.h"

#include "app/models/format_error.h"
#include "app/models/json_fields.h"
#include "app/util/local_time_converter.h"
#include "app/util/time_utils.h"

using namespace json_fields;

bool Note::isActiveTask() const {
  // Any other status counts as active, an unknown one included.
  return status && !status->isEmpty() && *status != QLatin1String("done") &&
         *status != QLatin1String("cancelled");
}

// Parsed anew at each call, unlike the creation and update times, so code comparing many notes
// should keep the result.
std::optional<QDateTime> Note::dueAt() const { return parseLocalInstant(dueAtIso); }

Note Note::fromJson(const Json& json) {
  LocalTimeConverter converter;
  return fromJson(json, converter);
}

Note Note::fromJson(const Json& json, LocalTimeConverter& converter) {
  if (!json.is_object()) throw FormatError("a note must be a JSON object");
  Note note;
  const auto id = json.find("id");
  // The id is the one required field; a number is accepted and kept as text, so 17 becomes "17".
  if (id == json.end() || !(id->is_string() || id->is_number()))
    throw FormatError("\"id\" must be a text or a number");
  note.id = textForm(*id);
  note.title = text(json, "title");
  note.slug = text(json, "slug");
  // Tags are read leniently: anything but an array leaves the list empty, and an item that is not
  // a text is kept in its JSON form.
  if (const auto tags = json.find("tags"); tags != json.end() && tags->is_array()) {
    note.tags.reserve(static_cast<qsizetype>(tags->size()));
    for (const Json& tag : *tags) note.tags.append(textForm(tag));
  }
  note.published = boolean(json, "published");
  note.pinned = boolean(json, "pinned");
  note.status = optText(json, "status");
  // An empty status is stored as none, so both spellings of a plain note compare equal.
  if (note.status && note.status->isEmpty()) note.status.reset();
  note.dueAtIso = optText(json, "due_at");
  note.reminderAtIso = optText(json, "reminder_at");
  note.priority = integer(json, "priority");
  note.createdAtIso = optText(json, "created_at");
  note.createdAt = parseLocalInstant(note.createdAtIso, converter);
  note.updatedAtIso = optText(json, "updated_at");
  note.updatedAt = parseLocalInstant(note.updatedAtIso, converter);
  note.body = optText(json, "body");
  note.bodyJson = optText(json, "body_json");
  note.publishedAt = optText(json, "published_at");
  note.lat = optNumber(json, "lat");
  note.lon = optNumber(json, "lon");
  note.locationAt = optText(json, "location_at");
  note.createdLat = optNumber(json, "created_lat");
  note.createdLon = optNumber(json, "created_lon");
  return note;
}

Json Note::toJson() const {
  Json json = Json::object();
  json["id"] = utf8(id);
  json["title"] = utf8(title);
  json["slug"] = utf8(slug);
  json["tags"] = textArray(tags);
  json["published"] = published;
  json["pinned"] = pinned;
  if (status) json["status"] = utf8(*status);
  if (dueAtIso) json["due_at"] = utf8(*dueAtIso);
  if (reminderAtIso) json["reminder_at"] = utf8(*reminderAtIso);
  json["priority"] = priority;
  // These two keys are written even when absent, as null, while the other optional fields below
  // and above are left out.
  json["created_at"] = optionalText(createdAtIso);
  json["updated_at"] = optionalText(updatedAtIso);
  if (body) json["body"] = utf8(*body);
  if (bodyJson) json["body_json"] = utf8(*bodyJson);
  if (lat) json["lat"] = *lat;
  if (lon) json["lon"] = *lon;
  if (locationAt) json["location_at"] = utf8(*locationAt);
  if (createdLat) json["created_lat"] = *createdLat;
  if (createdLon) json["created_lon"] = *createdLon;
  return json;
}
