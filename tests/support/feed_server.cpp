/*
 * Plays the sync backend in memory by registering routes on a TestHttpServer. Notes and tags are
 * kept as raw JSON, and each change to them appends a feed entry with the next sequence number,
 * which clients page through and then resolve by fetching the ids in batches. Versions, share
 * links and dictated notes are kept beside them. Each route first asks failing() whether to answer
 * with a planned fault, and only then logs or changes anything.
 */
#include "support/feed_server.h"

#include <QJsonArray>
#include <QDateTime>
#include <QJsonDocument>

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// The handlers capture this object and the HTTP server is not owned, so both must stay alive while
// requests can come in.
FeedServer::FeedServer(TestHttpServer* http) : _http(http) {
  _http->route("GET", "/sync/head", [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    return Response::json("{\"cursor\":" + QByteArray::number(_head) + '}');
  });
  _http->route("GET", "/sync/changes", [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    // A missing or unreadable "since" becomes 0, which serves the feed from its start.
    const qint64 since = r.query.queryItemValue(QStringLiteral("since")).toLongLong();
    sinceAsked.append(since);
    // A scripted page is used up by one request and sent as it is; the feed is served again once
    // the list is empty.
    if (!scriptedPages.isEmpty()) return Response::json(scriptedPages.takeFirst());
    QByteArray body = "{\"changes\":[";
    // Starting from `since` means a page without changes gives the client its own cursor back.
    qint64 cursor = since;
    int n = 0;
    // With entries 1 to 5, pageSize 2 and since 2, the page holds 3 and 4 and the cursor becomes
    // 4, so the next request starts at 5. Entries are visited in the order they were added, not
    // sorted by sequence number.
    for (const Entry& e : std::as_const(_feed)) {
      if (e.seq <= since) continue;
      if (n++ >= pageSize) break;
      if (n > 1) body += ',';
      body += e.json;
      // The maximum keeps the cursor from falling back when addRawChange() put a lower number
      // after a higher one.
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
    // The body is one character long only before the first tag, which therefore gets no comma. The
    // tags come in hash order, so tests cannot rely on their sequence.
    for (const QByteArray& t : std::as_const(_tags)) body += (body.size() > 1 ? "," : "") + t;
    return Response::json(body + ']');
  });
  _http->route("POST", "/api/sync/push", [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    pushes.append(QJsonDocument::fromJson(r.body).object());
    // A pushed note is only kept as a version: the stored notes and the feed stay as they are, so
    // head() does not move. Deleted notes leave no version.
    for (const QJsonValue& note : pushes.last().value(QStringLiteral("notes")).toArray()) {
      const QJsonObject n = note.toObject();
      if (!n.value(QStringLiteral("deleted")).toBool())
        addVersion(n.value(QStringLiteral("id")).toString(), n.value(QStringLiteral("body")).toString(),
                   QStringLiteral("sync"), n.value(QStringLiteral("updated_at")).toString());
    }
    // The push is already logged by now, so a failing pushStatus still leaves it in `pushes`,
    // while a fault from failing() does not.
    out = Response::json(QByteArray("{\"ok\":true}"), pushStatus);
    out.delayMs = pushDelayMs;
    return out;
  });
  _http->routePattern("GET", QStringLiteral("/api/notes/[^/]+/versions"), [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    // The path starts with a slash, so section 0 is empty: "/api/notes/n1/versions" has "n1" in
    // section 3.
    const QList<QJsonObject> kept = _versions.value(r.path.section(QLatin1Char('/'), 3, 3));
    QJsonArray list;
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) list.append(*it);
    return Response::json(list);
  });
  _http->routePattern("POST", QStringLiteral("/api/notes/[^/]+/versions/[0-9]+/restore"), [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    // In "/api/notes/n1/versions/2/restore" the version number is section 5. A number too large
    // for qint64 reads as 0 and gets the 404.
    return restoreVersion(r.path.section(QLatin1Char('/'), 3, 3), r.path.section(QLatin1Char('/'), 5, 5).toLongLong());
  });
  _http->routePattern("POST", QStringLiteral("/api/notes/[^/]+/share"), [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    return Response::json(QJsonObject{{"token", "tok-" + r.path.section(QLatin1Char('/'), 3, 3)}});
  });
  _http->routePattern("GET", QStringLiteral("/api/notes/[^/]+/shares"), [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    QJsonArray items;
    for (const QJsonObject& link : shares.value(r.path.section(QLatin1Char('/'), 3, 3))) items.append(link);
    return Response::json(QJsonObject{{"items", items}, {"sharing_enabled", sharingEnabled}});
  });
  _http->routePattern("POST", QStringLiteral("/api/notes/[^/]+/shares"), [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    const QString permission = r.json().toObject().value(QStringLiteral("permission")).toString();
    // Only edit links depend on the switch. addShare() does not check it, so a test can set up an
    // edit link while sharing is off.
    if (permission == QLatin1String("edit") && !sharingEnabled)
      return Response::json(QByteArray(R"({"error":"sharing is off"})"), 403);
    return Response::json(addShare(r.path.section(QLatin1Char('/'), 3, 3), permission), 201);
  });
  _http->routePattern("DELETE", QStringLiteral("/api/shares/[^/]+"), [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    const QString id = r.path.section(QLatin1Char('/'), 3, 3);
    // The path names only the link, so the links of every note are searched.
    for (QList<QJsonObject>& links : shares) {
      for (qsizetype i = 0; i < links.size(); ++i)
        if (links[i].value(QStringLiteral("id")).toString() == id) {
          // Returning straight after the removal keeps the loop from going on over a list that has
          // just shifted.
          links.removeAt(i);
          return Response::json(QByteArray("{\"ok\":true}"));
        }
    }
    return Response::json(QByteArray(R"({"error":"no such share"})"), 404);
  });
  _http->route("PUT", "/api/settings/sharing", [this](const Request& r) {
    Response out;
    if (failing(r.path, &out)) return out;
    sharingEnabled = r.json().toObject().value(QStringLiteral("enabled")).toBool();
    return Response::json(QJsonObject{{"enabled", sharingEnabled}});
  });
  _http->route("POST", "/api/voice/dictate", [this](const Request& r) { return dictate(r); });
}

QJsonObject FeedServer::addShare(const QString& noteId, const QString& permission) {
  // The counter runs across all notes and never goes down, so an id is not used again after its
  // link is deleted.
  const QString id = QStringLiteral("sh%1").arg(++_shareCount);
  const QJsonObject link{{"id", id}, {"permission", permission}, {"url", _http->baseUrl() + "/share/" + id}};
  shares[noteId].append(link);
  return link;
}

Response FeedServer::dictate(const Request& r) {
  Response out;
  if (failing(r.path, &out)) return out;
  dictations.append(uploadOf(r));
  // Counted after the append, so the first upload becomes "dictated-1".
  const QString id = QStringLiteral("dictated-%1").arg(dictations.size());
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  const QJsonObject note{{"id", id},          {"title", dictatedBody}, {"body", dictatedBody},
                         {"tags", QJsonArray()}, {"created_at", now},  {"updated_at", now}};
  // Stored before the answer is built, so the feed already has the note however long
  // dictateDelayMs is.
  putNote(id, QJsonDocument(note).toJson(QJsonDocument::Compact));
  out = Response::json(note);
  out.delayMs = dictateDelayMs;
  return out;
}

// Reads the first part of the body: its headers run from the delimiter to the blank line, its
// bytes from there to the next delimiter. Without a boundary or any of these marks the upload
// stays empty.
FeedServer::Upload FeedServer::uploadOf(const Request& r) {
  Upload upload;
  const QByteArray type = r.header("content-type");
  const qsizetype at = type.indexOf("boundary=");
  if (at < 0) return upload;
  // "boundary=" is 9 characters long; in the body each boundary is preceded by two dashes.
  const QByteArray delimiter = "--" + type.mid(at + 9).trimmed();
  const qsizetype start = r.body.indexOf(delimiter);
  const qsizetype headEnd = r.body.indexOf("\r\n\r\n", start);
  // The line break before the next delimiter belongs to the delimiter, so it is searched for with
  // it and stays out of the file's bytes.
  const qsizetype end = r.body.indexOf("\r\n" + delimiter, headEnd);
  if (start < 0 || headEnd < 0 || end < 0) return upload;
  const QByteArray head = r.body.mid(start + delimiter.size(), headEnd - start - delimiter.size());
  static const QRegularExpression field(QStringLiteral("name=\"([^\"]*)\"")),
      fileName(QStringLiteral("filename=\"([^\"]*)\"")), contentType(QStringLiteral("Content-Type: *([^\r\n]*)"));
  const QString headText = QString::fromUtf8(head);
  upload.field = field.match(headText).captured(1);
  upload.fileName = fileName.match(headText).captured(1);
  upload.contentType = contentType.match(headText).captured(1).toLatin1();
  // Skips the 4 characters of the blank line; an empty file gives a length of 0.
  upload.bytes = r.body.mid(headEnd + 4, end - headEnd - 4);
  return upload;
}

void FeedServer::addVersion(const QString& id, const QString& body, const QString& source, const QString& createdAt) {
  QList<QJsonObject>& kept = _versions[id];
  const QString at = createdAt.isEmpty()
                         ? QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)
                         : createdAt;
  // Versions are only ever appended, so number n sits at index n - 1, which restoreVersion()
  // relies on.
  kept.append(QJsonObject{{"version", qint64(kept.size() + 1)}, {"created_at", at}, {"source", source}, {"body", body}});
}

Response FeedServer::restoreVersion(const QString& id, qint64 number) {
  // A copy of the list, so the version added below does not touch it. Restoring version 1 of 3
  // takes the body at index 0 and adds a version 4 with source "restore".
  const QList<QJsonObject> kept = _versions.value(id);
  if (number < 1 || number > kept.size()) return Response::json(QByteArray(R"({"error":"no such version"})"), 404);
  const QString body = kept.at(number - 1).value(QStringLiteral("body")).toString();
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  // Other fields of the stored note survive the restore. A note with versions but no stored copy
  // starts as an empty object, hence the id and created_at filled in below.
  QJsonObject note = QJsonDocument::fromJson(_notes.value(id)).object();
  note.insert(QStringLiteral("id"), id);
  note.insert(QStringLiteral("body"), body);
  note.insert(QStringLiteral("updated_at"), now);
  if (!note.contains(QStringLiteral("created_at"))) note.insert(QStringLiteral("created_at"), now);
  putNote(id, QJsonDocument(note).toJson(QJsonDocument::Compact));
  addVersion(id, body, QStringLiteral("restore"), now);
  return Response::json(note);
}

// Every call adds a feed entry, even for a known id, while the store holds only the latest JSON.
// No version is added.
qint64 FeedServer::putNote(const QString& id, const QByteArray& json) {
  _notes.insert(id, json);
  return addChange(QStringLiteral("note"), id, "upsert");
}

qint64 FeedServer::putTag(const QString& id, const QByteArray& json) {
  _tags.insert(id, json);
  return addChange(QStringLiteral("tag"), id, "upsert");
}

// Any entity other than "note" is looked for among the tags. The change is added even when nothing
// was stored under the id.
qint64 FeedServer::remove(const QString& entity, const QString& id) {
  (entity == QLatin1String("note") ? _notes : _tags).remove(id);
  return addChange(entity, id, "delete");
}

// The JSON is sent unread, so `seq` alone decides its place. With the head at 5, adding 9 makes
// the next automatic change 10, while adding 3 leaves the head at 5.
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

// Answers objects in the order asked for and silently leaves out unknown ids, so the list can be
// shorter than the request.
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

// Has to be called exactly once per request, because each call counts as an answer of the path,
// faulty or not. The path is the concrete one, such as "/api/notes/n1/share".
bool FeedServer::failing(const QString& path, Response* out) const {
  // With faultsFrom at 1, the first request compares 0 < 1 and passes, and the second compares 1 <
  // 1 and meets the fault. Without an entry faults hold from the first request.
  if (_answered[path]++ < faultsFrom.value(path, 0)) return false;
  // The fault stays in the table, so it repeats until the test removes it.
  if (const auto fault = faults.constFind(path); fault != faults.constEnd()) {
    *out = *fault;
    return true;
  }
  const auto it = failWith.constFind(path);
  if (it == failWith.constEnd()) return false;
  *out = Response::json(QByteArray("{\"error\":\"failing on purpose\"}"), *it);
  return true;
}
