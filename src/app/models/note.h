#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <optional>

class LocalTimeConverter;

// The one content record: a Markdown body with title, tags and flags; a note with a task
// status is a task. Made from a store row or from the server's JSON, never changed after.
struct Note {
  QString id;
  QString title;
  QString slug;
  QStringList tags;
  bool published = false;
  bool pinned = false;
  std::optional<QString> status;  // none or empty: a plain note
  std::optional<QString> dueAtIso;
  std::optional<QString> reminderAtIso;
  qint64 priority = 0;
  std::optional<QDateTime> createdAt;  // createdAtIso parsed, in local time
  std::optional<QDateTime> updatedAt;  // updatedAtIso parsed, in local time
  std::optional<QString> body;
  std::optional<QString> bodyJson;
  std::optional<QString> createdAtIso;
  std::optional<QString> updatedAtIso;
  std::optional<QString> publishedAt;
  std::optional<double> lat;
  std::optional<double> lon;
  std::optional<QString> locationAt;
  std::optional<double> createdLat;  // first position ever recorded; never overwritten
  std::optional<double> createdLon;

  // A status that is neither empty, "done" nor "cancelled".
  bool isActiveTask() const;
  // dueAtIso parsed, in local time; none when absent or not a time.
  std::optional<QDateTime> dueAt() const;

  // Reads one note object of the server; a value of the wrong type throws FormatError.
  static Note fromJson(const nlohmann::ordered_json& json);
  // The same, for many notes read together with one converter of local times.
  static Note fromJson(const nlohmann::ordered_json& json, LocalTimeConverter& converter);
  nlohmann::ordered_json toJson() const;

  bool operator==(const Note&) const = default;
};

// Every member moves by memory copy, so lists of 100,000 notes grow without per-note moves.
Q_DECLARE_TYPEINFO(Note, Q_RELOCATABLE_TYPE);
