/*
 * Reads one feed entry leniently: without a usable entity or id there is no Change, while an
 * unreadable seq or a missing op gets a default.
 */
#include "app/models/change.h"

#include "app/models/json_fields.h"

using namespace json_fields;

std::optional<Change> Change::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto entity = json.find("entity");
  const auto entityId = json.find("entity_id");
  if (entity == json.end() || !entity->is_string() || entity->get_ref<const std::string&>().empty())
    return std::nullopt;
  if (entityId == json.end() || entityId->is_null()) return std::nullopt;

  Change change;
  // A seq sent as text is parsed, "42" to 42; a missing or unreadable one gives 0.
  const auto seq = json.find("seq");
  if (seq != json.end() && seq->is_number()) {
    change.seq = truncateNumber(*seq);
  } else {
    bool ok = false;
    const qint64 parsed = seq == json.end() ? 0 : textForm(*seq).toLongLong(&ok);
    change.seq = ok ? parsed : 0;
  }
  change.entity = qtext(entity->get_ref<const std::string&>());
  change.entityId = textForm(*entityId);
  const auto op = json.find("op");
  // A null op keeps the default "upsert".
  if (op != json.end() && !op->is_null()) change.op = textForm(*op);
  return change;
}

// The three texts go in with one arg call, so a "%4" inside an id is not replaced.
QString Change::toString() const {
  return QStringLiteral("Change(seq: %1, %2/%3, %4)").arg(seq).arg(entity, entityId, op);
}
