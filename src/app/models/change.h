#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One entry of the server's change feed.
struct Change {
  qint64 seq = 0;
  QString entity;  // "note", "tag", ...
  QString entityId;
  QString op = QStringLiteral("upsert");

  // None for an entry without an entity or entity id: the feed reader skips it.
  static std::optional<Change> fromJson(const nlohmann::ordered_json& json);
  // "Change(seq: 7, note/abc, upsert)"
  QString toString() const;

  bool operator==(const Change&) const = default;
};
