#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One server account the app can switch to. Immutable.
class CorvelLibrary {
 public:
  CorvelLibrary(QString id, QString label, QString host, QString token, bool primary,
                std::optional<QString> distinctDbFile = std::nullopt);

  // The host without scheme and trailing "/".
  const QString& id() const { return _id; }
  const QString& label() const { return _label; }
  // The server base URL as it was given.
  const QString& host() const { return _host; }
  const QString& token() const { return _token; }
  bool primary() const { return _primary; }

  // "corvel.db" for the primary library, else "corvel_<id in a-z0-9_>.db". A library
  // whose name was already taken by another id when it was added keeps the name it
  // was given then, with a hash of its id (see Libraries).
  QString dbFile() const;
  // The name the id gives on its own, ignoring any distinct name.
  QString plainDbFile() const;
  const std::optional<QString>& distinctDbFile() const { return _distinctDbFile; }

  CorvelLibrary withToken(const QString& token) const;

  // Trims, drops every trailing "/", then one leading lower-case "http://" or "https://".
  static QString idFromHost(const QString& host);

  // Keys "id", "label", "host", "token", "primary" (and "dbFile" only for a distinct name).
  nlohmann::ordered_json toJson() const;
  // Texts read leniently (numbers as their decimal text, missing or null as ""),
  // "primary" true only for JSON true.
  static CorvelLibrary fromJson(const nlohmann::ordered_json& map);

 private:
  QString _id, _label, _host, _token;
  bool _primary;
  std::optional<QString> _distinctDbFile;
};
