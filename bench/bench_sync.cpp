// First sync of a large library from a server on loopback, end to end (feed pages, note
// batches, merge), beside the store's own merge rate of the same notes.
//   bench_sync [notes=50000] [page=500]
//
// Pages of 500 keep each batch request (500 ids) under 16 KB. Qt sends a larger POST body
// after its header with Nagle's algorithm on, and a peer that delays its acknowledgement
// then holds every such request for about 40 ms on a reused connection.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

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

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

qint64 peakResidentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  return -1;
}

// About 1 KB of Markdown per note, seeded so every run syncs the same library.
QByteArray makeNote(int i, QRandomGenerator& rng) {
  static const char* words[] = {"garden", "meeting", "notes", "plan", "review", "sprint", "idea", "draft",
                                "budget", "travel", "recipe", "book",  "call",  "design", "launch", "fix"};
  QByteArray body = "# Note " + QByteArray::number(i) + "\\n\\n";
  while (body.size() < 1000) {
    body += words[rng.bounded(16)];
    body += rng.bounded(12) == 0 ? "\\n" : " ";
  }
  const QByteArray id = "01BENCH" + QByteArray::number(i).rightJustified(19, '0');
  return "{\"id\":\"" + id + "\",\"title\":\"Note " + QByteArray::number(i) + "\",\"slug\":\"note-" +
         QByteArray::number(i) + "\",\"body\":\"" + body + "\",\"tags\":[\"area/" + words[i % 16] +
         "\"],\"published\":false,\"pinned\":false,\"priority\":0,\"created_at\":\"2025-01-01T00:00:00.000Z\","
         "\"updated_at\":\"2025-01-02T00:00:00.000Z\"}";
}

template <typename T>
void wait(QFuture<T> f) {
  QEventLoop loop;
  while (!f.isFinished()) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int page = argc > 2 ? std::atoi(argv[2]) : 500;
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());

  TestHttpServer http;
  if (!http.listen()) return 1;
  FeedServer feed(&http);
  feed.pageSize = page;
  QRandomGenerator rng(20250101);
  QList<QByteArray> bodies;
  bodies.reserve(count);
  qint64 bytes = 0;
  for (int i = 0; i < count; ++i) {
    bodies.append(makeNote(i, rng));
    bytes += bodies.last().size();
    feed.putNote(QString::fromLatin1(bodies.last().mid(7, 26)), bodies.last());
  }

  KeyValueStore prefs(home.filePath(QStringLiteral("corvel.conf")));
  MemorySecretStore secrets;
  CorvelClient client(&prefs, &secrets);
  wait(client.saveConfig(http.baseUrl(), QStringLiteral("bench-token")));

  double syncSeconds = 0;
  double syncCpu = 0;
  {
    std::shared_ptr<LocalStore> store = LocalStore::open(QStringLiteral("bench_sync.db"));
    SyncService service(&client);
    SyncEngine engine(&client, store, &service);
    const double cpu0 = cpuSeconds();
    QElapsedTimer t;
    t.start();
    wait(engine.syncNow());
    syncSeconds = t.nsecsElapsed() / 1e9;
    syncCpu = cpuSeconds() - cpu0;
    if (engine.lastError.value()) {
      std::printf("sync failed: %s\n", qPrintable(*engine.lastError.value()));
      return 1;
    }
    if (store->allNoteIds().size() != count) {
      std::printf("sync stored %lld of %d notes\n", qint64(store->allNoteIds().size()), count);
      return 1;
    }
  }
  const qint64 peakKb = peakResidentKb();
  LocalStore::deleteDatabaseFile(QStringLiteral("bench_sync.db"));

  // The store alone: the same notes, parsed beforehand, merged in the same batch size.
  QList<QList<Note>> batches;
  for (int i = 0; i < count; i += page) {
    QList<Note> batch;
    for (int j = i; j < std::min(count, i + page); ++j)
      batch.append(Note::fromJson(nlohmann::ordered_json::parse(bodies[j].toStdString())));
    batches.append(batch);
  }
  double mergeSeconds = 0;
  {
    std::shared_ptr<LocalStore> store = LocalStore::open(QStringLiteral("bench_merge.db"));
    QElapsedTimer t;
    t.start();
    for (const QList<Note>& batch : batches) store->mergeRemoteNotesBatch(batch, false);
    mergeSeconds = t.nsecsElapsed() / 1e9;
  }
  LocalStore::deleteDatabaseFile(QStringLiteral("bench_merge.db"));

  const double syncRate = count / syncSeconds;
  const double mergeRate = count / mergeSeconds;
  std::printf("first sync of %d notes (%.1f MB of JSON, pages of %d) on loopback\n", count, bytes / 1e6, page);
  std::printf("  end to end:   %8.2f s  %9.0f notes/s   (goal >= 10000 notes/s; %.2f s of CPU)\n", syncSeconds,
              syncRate, syncCpu);
  std::printf("  store merge:  %8.2f s  %9.0f notes/s   (the same notes, already parsed)\n", mergeSeconds,
              mergeRate);
  std::printf("  ratio:        %8.2f x  (end to end / merge alone)\n", syncSeconds / mergeSeconds);
  std::printf("  peak memory:  %8.1f MB  (goal < 300 MB; this process also holds the server's copy)\n",
              peakKb / 1024.0);
  return 0;
}
#endif
