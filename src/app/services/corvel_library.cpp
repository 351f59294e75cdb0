/*
 * Describes one server account as an immutable value, converts it to and from JSON, and derives
 * the name of the local database file that belongs to it. The file name normally follows from the
 * id; a stored distinct name takes its place only in a library that is not primary. A changed
 * token gives a new object with the other fields copied.
 */
#include "app/services/corvel_library.h"

#include <QRegularExpression>

#include "app/util/json_text.h"

CorvelLibrary::CorvelLibrary(QString id, QString label, QString host, QString token, bool primary,
                             std::optional<QString> distinctDbFile)
    : _id(std::move(id)),
      _label(std::move(label)),
      _host(std::move(host)),
      _token(std::move(token)),
      _primary(primary),
      _distinctDbFile(std::move(distinctDbFile)) {}

// Each run of other characters becomes one "_", so "Notes.Example.org:8080" gives
// "corvel_notes_example_org_8080.db". Different ids can meet in one name: "a.b" and "a--b" both
// give "corvel_a_b.db", which is what the distinct name is for.
QString CorvelLibrary::plainDbFile() const {
  if (_primary) return QStringLiteral("corvel.db");
  static const QRegularExpression outside(QStringLiteral("[^a-z0-9]+"));
  return QStringLiteral("corvel_") + _id.toLower().replace(outside, QStringLiteral("_")) + QStringLiteral(".db");
}

QString CorvelLibrary::dbFile() const {
  return _primary ? plainDbFile() : _distinctDbFile.value_or(plainDbFile());
}

CorvelLibrary CorvelLibrary::withToken(const QString& token) const {
  return CorvelLibrary(_id, _label, _host, token, _primary, _distinctDbFile);
}

QString CorvelLibrary::idFromHost(const QString& host) {
  QString id = host.trimmed();
  while (id.endsWith(QLatin1Char('/'))) id.chop(1);
  if (id.startsWith(QLatin1String("http://")))
    id.remove(0, 7);
  else if (id.startsWith(QLatin1String("https://")))
    id.remove(0, 8);
  return id;
}

nlohmann::ordered_json CorvelLibrary::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = _id.toStdString();
  j["label"] = _label.toStdString();
  j["host"] = _host.toStdString();
  j["token"] = _token.toStdString();
  j["primary"] = _primary;
  if (_distinctDbFile) j["dbFile"] = _distinctDbFile->toStdString();
  return j;
}

CorvelLibrary CorvelLibrary::fromJson(const nlohmann::ordered_json& map) {
  auto text = [&map](const char* key) {
    const auto it = map.find(key);
    return it == map.end() ? QString() : jsonText(*it).value_or(QString());
  };
  // get<bool>() throws on another JSON type, so is_boolean() is asked before it.
  const auto primary = map.find("primary");
  // Only a name of our own form is taken: the file name must never reach another folder.
  static const QRegularExpression ownName(QStringLiteral("^corvel_[a-z0-9_]*\\.db$"));
  std::optional<QString> distinct;
  // A stored name that does not match is dropped without an error, and dbFile() then falls back to
  // the name made from the id.
  if (const QString stored = text("dbFile"); ownName.match(stored).hasMatch()) distinct = stored;
  return CorvelLibrary(text("id"), text("label"), text("host"), text("token"),
                       primary != map.end() && primary->is_boolean() && primary->get<bool>(), distinct);
}
