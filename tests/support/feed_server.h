#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "support/test_http_server.h"

// The sync side of a server on top of TestHttpServer: stored notes and tags, a change
// feed served in pages from "since", and a log of what was pushed and fetched. Tests
// and benchmarks describe the server's state and read what the client asked for.
class FeedServer {
 public:
  explicit FeedServer(TestHttpServer* http);

  int pageSize = 100;
  int pushStatus = 200;
  int pushDelayMs = 0;
  // Answers with this status instead, per path ("/sync/head", "/api/tags/tree", ...).
  QHash<QString, int> failWith;
  // Answers with this response instead, per path (any fault of the test server: a hang,
  // a cut body, another body); wins over failWith. Every route of the feed honours both.
  QHash<QString, TestHttpServer::Response> faults;
  // A fault of `faults` or `failWith` on a path holds only from this answer of the path
  // on, counting from 0 (a refused token on the second page of the feed).
  QHash<QString, int> faultsFrom;
  // Bodies that the next /sync/changes requests get instead of the feed, in order.
  QList<QByteArray> scriptedPages;

  // Stores the object and adds an "upsert" change; answers the change's sequence number.
  qint64 putNote(const QString& id, const QByteArray& json);
  qint64 putTag(const QString& id, const QByteArray& json);
  // Adds a "delete" change (the object goes).
  qint64 remove(const QString& entity, const QString& id);
  // Adds a feed entry as it is; `seq` decides on which pages it appears.
  void addRawChange(qint64 seq, const QByteArray& json);
  qint64 head() const { return _head; }

  // The earlier versions the server keeps of each note, numbered from 1 per note: one for
  // every copy of it pushed, one for every restore, and those added here. Listed newest
  // first; a restore makes the version's body the note's current copy (a feed change).
  void addVersion(const QString& id, const QString& body, const QString& source = QStringLiteral("edit"),
                  const QString& createdAt = {});
  QList<QJsonObject> versionsOf(const QString& id) const { return _versions.value(id); }

  // Share links: the server's sharing switch (edit links are refused while it is off)
  // and the links of each note, in the order they were made.
  bool sharingEnabled = false;
  QHash<QString, QList<QJsonObject>> shares;
  // Adds a link to the note as the server would make it; answers it.
  QJsonObject addShare(const QString& noteId, const QString& permission);
  // One file of a multipart upload, as the server read it.
  struct Upload {
    QString field;
    QString fileName;
    QByteArray contentType;
    QByteArray bytes;
  };
  // Every upload to /api/voice/dictate. Each one is made into a note "dictated-N" with
  // this body, stored (a feed change) and answered.
  QList<Upload> dictations;
  QString dictatedBody = QStringLiteral("Dictated note");
  int dictateDelayMs = 0;

  QList<QJsonObject> pushes;        // bodies of /api/sync/push
  QList<qint64> sinceAsked;         // "since" of every /sync/changes
  QList<QStringList> noteBatches;   // ids of every /api/notes/batch
  QList<QStringList> tagBatches;    // ids of every /api/tags/batch

 private:
  struct Entry {
    qint64 seq;
    QByteArray json;
  };
  qint64 addChange(const QString& entity, const QString& id, const char* op);
  static QStringList idsOf(const TestHttpServer::Request& r);
  // The first file part of a multipart body (an empty upload when there is none).
  static Upload uploadOf(const TestHttpServer::Request& r);
  TestHttpServer::Response dictate(const TestHttpServer::Request& r);
  TestHttpServer::Response batch(const char* key, const QHash<QString, QByteArray>& store, const QStringList& ids) const;
  bool failing(const QString& path, TestHttpServer::Response* out) const;
  TestHttpServer::Response restoreVersion(const QString& id, qint64 number);

  TestHttpServer* _http;
  QList<Entry> _feed;
  QHash<QString, QByteArray> _notes;
  QHash<QString, QByteArray> _tags;
  QHash<QString, QList<QJsonObject>> _versions;  // oldest first
  qint64 _head = 0;
  int _shareCount = 0;
  mutable QHash<QString, int> _answered;  // per path, for faultsFrom
};
