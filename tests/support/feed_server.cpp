#include "support/feed_server.h"

#include <QJsonArray>
#include <QJsonDocument>

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

FeedServer::FeedServer(TestHttpServer* http) : _http(http) {
  _http->route("GET", "/sync/head", [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    return Response::json("{\"cursor\":" + QByteArray::number(_head) + '}');
  });
  _http->route("GET", "/sync/changes", [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    const qint64 since = r.query.queryItemValue(QStringLiteral("since")).toLongLong();
    sinceAsked.append(since);
    if (!scriptedPages.isEmpty()) return Response::json(scriptedPages.takeFirst());
    QByteArray body = "{\"changes\":[";
    qint64 cursor = since;
    int n = 0;
    for (const Entry& e : std::as_const(_feed)) {
      if (e.seq <= since) continue;
      if (n++ >= pageSize) break;
      if (n > 1) body += ',';
      body += e.json;
      cursor = std::max(cursor, e.seq);
    }
    body += "],\"cursor\":" + QByteArray::number(cursor) + '}';
    return Response::json(body);
  });
  _http->route("POST", "/api/notes/batch", [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    noteBatches.append(idsOf(r));
    return batch("notes", _notes, noteBatches.last());
  });
  _http->route("POST", "/api/tags/batch", [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    tagBatches.append(idsOf(r));
    return batch("tags", _tags, tagBatches.last());
  });
  _http->route("GET", "/api/tags/tree", [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    QByteArray body = "[";
    for (const QByteArray& t : std::as_const(_tags)) body += (body.size() > 1 ? "," : "") + t;
    return Response::json(body + ']');
  });
  _http->route("POST", "/api/sync/push", [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    pushes.append(QJsonDocument::fromJson(r.body).object());
    out = Response::json(QByteArray("{\"ok\":true}"), pushStatus);
    out.delayMs = pushDelayMs;
    return out;
  });
}

qint64 FeedServer::putNote(const QString& id, const QByteArray& json) {
  _notes.insert(id, json);
  return addChange(QStringLiteral("note"), id, "upsert");
}

qint64 FeedServer::putTag(const QString& id, const QByteArray& json) {
  _tags.insert(id, json);
  return addChange(QStringLiteral("tag"), id, "upsert");
}

qint64 FeedServer::remove(const QString& entity, const QString& id) {
  (entity == QLatin1String("note") ? _notes : _tags).remove(id);
  return addChange(entity, id, "delete");
}

void FeedServer::addRawChange(qint64 seq, const QByteArray& json) {
  _feed.append({seq, json});
  _head = std::max(_head, seq);
}

qint64 FeedServer::addChange(const QString& entity, const QString& id, const char* op) {
  const qint64 seq = _head + 1;
  const QJsonObject change{{"seq", seq}, {"entity", entity}, {"entity_id", id}, {"op", QString::fromLatin1(op)}};
  addRawChange(seq, QJsonDocument(change).toJson(QJsonDocument::Compact));
  return seq;
}

QStringList FeedServer::idsOf(const Request& r) {
  QStringList ids;
  for (const QJsonValue& v : QJsonDocument::fromJson(r.body).object().value(QStringLiteral("ids")).toArray())
    ids.append(v.toString());
  return ids;
}

Response FeedServer::batch(const char* key, const QHash<QString, QByteArray>& store, const QStringList& ids) const {
  QByteArray body = QByteArray("{\"") + key + "\":[";
  bool first = true;
  for (const QString& id : ids) {
    const auto it = store.constFind(id);
    if (it == store.constEnd()) continue;
    if (!first) body += ',';
    first = false;
    body += *it;
  }
  return Response::json(body + "]}");
}

bool FeedServer::failing(const QString& path, Response* out) const {
  if (_answered[path]++ < faultsFrom.value(path, 0)) return false;
  if (const auto fault = faults.constFind(path); fault != faults.constEnd()) {
    *out = *fault;
    return true;
  }
  const auto it = failWith.constFind(path);
  if (it == failWith.constEnd()) return false;
  *out = Response::json(QByteArray("{\"error\":\"failing on purpose\"}"), *it);
  return true;
}
