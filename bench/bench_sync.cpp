// First sync of 50,000 notes and the 2,000 tags from the loopback test server, end to end
// (feed pages, batches, parsing, merges), beside the raw loopback transfer of the same
// requests and answers. The server runs in a process of its own and every sync in a
// fresh one, so that the peak resident memory is the syncing program's alone.
//   bench_sync [notes=50000]
//   bench_sync --serve notes        (the server: prints its address, runs until killed)
//   bench_sync --client url notes   (one sync into the current home; prints "@run" lines)
//
// Pages of 500 keep each batch request (500 ids) under 16 KB. Qt sends a larger POST body
// after its header with Nagle's algorithm on, and a peer that delays its acknowledgement
// then holds every such request for about 40 ms on a reused connection.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QUrl>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include "support/bench_data.h"
#include "support/bench_home.h"
#include "support/bench_report.h"

#ifndef CORVEL_HAVE_TEST_SUPPORT
int main() {
  std::puts("bench_sync needs the test support library (configure with CORVEL_BUILD_TESTS=ON)");
  return 1;
}
#else

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/api/sync_service.h"
#include "app/data/local_store.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "support/feed_server.h"
#include "support/test_http_server.h"

namespace {

constexpr int kPage = 500;
constexpr auto kToken = "bench-token";

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

template <typename T>
void wait(QFuture<T> f) {
  QEventLoop loop;
  while (!f.isFinished()) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

// The server: the notes and tags of the data set in the change feed, and two routes of
// its own: "/bench/reset" forgets the requests so far, "/bench/log" answers them.
int serve(int notes) {
  TestHttpServer http;
  if (!http.listen()) return 1;
  FeedServer feed(&http);
  feed.pageSize = kPage;
  for (const QByteArray& line : BenchData::readLines(BenchData::tagsFile())) {
    const auto json = nlohmann::ordered_json::parse(line.constData(), line.constData() + line.size());
    feed.putTag(QString::fromStdString(json["id"].get<std::string>()), line);
  }
  for (const QByteArray& line : BenchData::readLines(BenchData::notesFile(), notes))
    feed.putNote(QString::fromLatin1(line.mid(7, 26)), line);  // {"id":"<26 characters>"
  http.route("GET", QStringLiteral("/bench/reset"), [&](const TestHttpServer::Request&) {
    http.clearRequests();
    return TestHttpServer::Response::json(QByteArray("{}"));
  });
  http.route("GET", QStringLiteral("/bench/log"), [&](const TestHttpServer::Request&) {
    QJsonArray log;
    for (const TestHttpServer::Request& r : http.requests()) {
      if (r.path.startsWith(QLatin1String("/bench/"))) continue;
      log.append(QJsonObject{{"method", QString::fromLatin1(r.method)},
                             {"target", QString::fromLatin1(r.rawPath + (r.rawQuery.isEmpty() ? "" : "?" + r.rawQuery))},
                             {"body", QString::fromUtf8(r.body)}});
    }
    return TestHttpServer::Response::json(QJsonDocument(log).toJson(QJsonDocument::Compact));
  });
  std::printf("%s\n", qPrintable(http.baseUrl()));
  std::fflush(stdout);
  return QCoreApplication::exec();
}

// One first sync into an empty library of the current home.
int client(const QString& baseUrl, int notes) {
  KeyValueStore prefs(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/corvel/corvel.conf"));
  MemorySecretStore secrets;
  CorvelClient api(&prefs, &secrets);
  wait(api.saveConfig(baseUrl, QString::fromLatin1(kToken)));
  const double cpu0 = cpuSeconds();
  QElapsedTimer timer;
  timer.start();
  std::shared_ptr<LocalStore> store = LocalStore::open();
  SyncService service(&api);
  SyncEngine engine(&api, store, &service);
  wait(engine.syncNow());
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  const double cpu = cpuSeconds() - cpu0;
  if (engine.lastError.value()) {
    std::fprintf(stderr, "sync failed: %s\n", qPrintable(*engine.lastError.value()));
    return 1;
  }
  const qsizetype stored = store->allNoteIds().size();
  if (stored != notes) {
    std::fprintf(stderr, "sync stored %lld of %d notes\n", qint64(stored), notes);
    return 1;
  }
  std::printf("@run\t%.6f\t%.6f\t%.3f\t%lld\n", seconds, cpu, BenchReport::peakResidentMb(), qint64(stored));
  return 0;
}

// The reference: the logged requests sent again in order over one kept-alive connection,
// each answer read to its end and dropped. Answers the bytes received.
qint64 replay(const QUrl& base, const QJsonArray& log) {
  QTcpSocket socket;
  socket.connectToHost(base.host(), quint16(base.port()));
  if (!socket.waitForConnected(5000)) throw std::runtime_error("replay: no connection");
  const QByteArray host = base.authority().toLatin1();
  qint64 received = 0;
  QByteArray buffer;
  for (const QJsonValue& entry : log) {
    const QJsonObject r = entry.toObject();
    const QByteArray body = r.value(QStringLiteral("body")).toString().toUtf8();
    QByteArray request = r.value(QStringLiteral("method")).toString().toLatin1() + ' ' +
                         r.value(QStringLiteral("target")).toString().toLatin1() + " HTTP/1.1\r\nHost: " + host +
                         "\r\nAuthorization: Bearer " + kToken + "\r\nAccept: application/json\r\n";
    if (!body.isEmpty()) request += "Content-Type: application/json\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    qsizetype headEnd = -1;
    qint64 length = -1;
    while (true) {
      if (headEnd < 0 && (headEnd = buffer.indexOf("\r\n\r\n")) >= 0) {
        const QByteArray head = buffer.left(headEnd).toLower();
        const qsizetype at = head.indexOf("content-length:");
        length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
      }
      if (headEnd >= 0 && buffer.size() >= headEnd + 4 + length) break;
      if (!socket.waitForReadyRead(30000)) throw std::runtime_error("replay: no answer");
      buffer += socket.readAll();
    }
    received += headEnd + 4 + length;
    buffer.remove(0, headEnd + 4 + length);
  }
  return received;
}

QByteArray fetch(const QUrl& base, const QString& path) {
  QTcpSocket socket;
  socket.connectToHost(base.host(), quint16(base.port()));
  if (!socket.waitForConnected(5000)) throw std::runtime_error("no connection to the server");
  socket.write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: " + base.authority().toLatin1() +
               "\r\nConnection: close\r\n\r\n");
  QByteArray all;
  while (socket.waitForReadyRead(30000) || socket.bytesAvailable()) {
    all += socket.readAll();
    const qsizetype headEnd = all.indexOf("\r\n\r\n");
    if (headEnd < 0) continue;
    const QByteArray head = all.left(headEnd).toLower();
    const qsizetype at = head.indexOf("content-length:");
    const qint64 length = head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
    if (all.size() >= headEnd + 4 + length) return all.mid(headEnd + 4, length);
  }
  throw std::runtime_error("no answer from the server");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  const QStringList args = app.arguments().mid(1);
  if (args.value(0) == QLatin1String("--serve")) return serve(args.value(1).toInt());
  if (args.value(0) == QLatin1String("--client")) return client(args.value(1), args.value(2).toInt());

  const int notes = args.isEmpty() ? 50000 : args.value(0).toInt();
  BenchData::ensure();
  QProcess server;
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), QString::number(notes)});
  if (!server.waitForReadyRead(120000)) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  const QUrl base(QString::fromLatin1(server.readLine().trimmed()));

  BenchReport::Samples sync, memory, ref;
  for (int run = 0, runs = BenchReport::runs(3); run < runs; ++run) {
    fetch(base, QStringLiteral("/bench/reset"));
    BenchHome home;
    QProcess child;
    child.setProcessEnvironment(home.environment());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--client"), base.toString(), QString::number(notes)});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
      std::fprintf(stderr, "the sync failed\n");
      return 1;
    }
    QList<QByteArray> fields;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
      if (line.startsWith("@run\t")) fields = line.split('\t');
    // The syncing process's CPU time, all its threads.
    sync.add(fields.value(1).toDouble() * 1000, fields.value(2).toDouble() * 1000);
    memory.add(fields.value(3).toDouble());
  }
  // The requests of the last sync, sent again raw.
  const QJsonArray log = QJsonDocument::fromJson(fetch(base, QStringLiteral("/bench/log"))).array();
  qint64 bytes = 0;
  for (int run = 0, runs = BenchReport::runs(3); run < runs; ++run) {
    const auto [wall, cpu] = BenchReport::timed(QStringLiteral("replay"), [&] { bytes = replay(base, log); });
    ref.add(wall, cpu);
  }
  server.kill();
  server.waitForFinished();

  const QString what = QStringLiteral("%1 requests, %2 MB").arg(log.size()).arg(double(bytes) / 1e6, 0, 'f', 1);
  BenchReport::print({.name = QStringLiteral("first sync of %L1 notes and 2,000 tags").arg(notes),
                      .project = sync,
                      .reference = QStringLiteral("raw loopback"),
                      .ref = ref,
                      .budget = BenchReport::Budget::below,
                      .limit = 5000,
                      .note = what});
  BenchReport::print({.name = QStringLiteral("first sync: peak resident memory"),
                      .unit = QStringLiteral("MB"),
                      .project = memory,
                      .budget = BenchReport::Budget::below,
                      .limit = 400});
  return 0;
}
#endif
