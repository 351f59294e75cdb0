/*
 * Condenses a note's index status into a few counts and words them for display. Reading never
 * insists on a shape: a missing or mistyped part leaves the default in place, so an empty object
 * reads as "off" with no files.
 */
#include "app/models/note_index_summary.h"

#include <algorithm>
#include <cmath>

#include "app/util/count_texts.h"


namespace {
using Json = nlohmann::ordered_json;

// Gives null for a missing key and for a parent that is not an object, so lookups can be chained
// without checks between them.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

QString textOr(const Json* value, const QString& fallback) {
  return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : fallback;
}
}  // namespace

NoteIndexSummary NoteIndexSummary::fromJson(const Json& status) {
  NoteIndexSummary s;
  if (const Json* embedding = member(status, "embedding"); embedding && embedding->is_object()) {
    s.embeddingState = textOr(member(*embedding, "state"), s.embeddingState);
    if (const Json* chunks = member(*embedding, "chunks"); chunks && chunks->is_number()) {
      const double n = chunks->get<double>();
      // The clamp keeps the cast within 64 bits; a fraction is cut, so 12.7 gives 12.
      if (std::isfinite(n)) s.chunks = qint64(std::clamp(n, -1e15, 1e15));
    }
  }
  if (const Json* list = member(status, "attachments"); list && list->is_array()) {
    for (const Json& item : *list) {
      // Counted before the status is read, so items with another or no status still raise the
      // total: "done", "error" and "pending" give "1 of 3 extracted · 1 failed".
      ++s.attachments;
      const QString st = textOr(member(item, "status"), QString());
      if (st == QLatin1String("done")) ++s.extracted;
      else if (st == QLatin1String("error")) ++s.failed;
    }
  }
  return s;
}

QString NoteIndexSummary::semanticIndexText(bool queued) const {
  if (queued) return QStringLiteral("queued…");
  if (embeddingState == QLatin1String("embedded"))
    return chunks < 1 ? QStringLiteral("up to date") : QStringLiteral("up to date · ") + CountTexts::plural(chunks, QStringLiteral("chunk"));
  if (embeddingState == QLatin1String("pending")) return QStringLiteral("indexing…");
  return QStringLiteral("off");
}

QString NoteIndexSummary::fileTextText(bool queued) const {
  if (queued) return QStringLiteral("queued…");
  QString text = QStringLiteral("%1 of %2 extracted").arg(extracted).arg(attachments);
  if (failed > 0) text += QStringLiteral(" · %1 failed").arg(failed);
  return text;
}
