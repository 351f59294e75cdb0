// The transfers of whole libraries: a prepared download fetched into a file (streamed,
// resumed after a cut, cancelled) and a replace restore uploaded in chunks.
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "app/api/backup_download.h"
#include "app/api/corvel_client.h"
#include "app/api/restore_upload.h"
#include "support/api_test_env.h"
#include "support/peak_memory.h"
#include "support/test_wait.h"

namespace {

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// The byte at offset n of the whole body is n % 251, whichever piece it is made in. As 251 divides
// no power of two, a lost or repeated 64 KiB block shows: offset 65536 holds 65536 % 251 = 25, not
// 0.
QByteArray pattern(qint64 size, qint64 from = 0) {
  QByteArray out(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i) out[i] = char((from + i) % 251);
  return out;
}

// Serves one large body generated as the client reads it, so the server side holds only
// a little of it at any time and the client's memory can be measured alone.
class StreamingBodyServer : public QObject {
 public:
  // No port is given to listen(), so the system picks a free one; baseUrl() asks for it
  // afterwards.
  explicit StreamingBodyServer(qint64 size) : _size(size) {
    connect(&_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = _server.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] { onRead(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    _server.listen(QHostAddress::LocalHost);
  }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }
  QByteArray authorization;

 private:
  // A request head may come in several reads, so the bytes are gathered per socket until the blank
  // line. The "answered" property keeps later reads from starting a second body on the same
  // connection.
  void onRead(QTcpSocket* s) {
    QByteArray& buf = _buffers[s];
    buf += s->readAll();
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0 || s->property("answered").toBool()) return;
    // "authorization:" is 14 characters long; trimmed() also takes off the carriage return that
    // splitting at the newline leaves.
    for (const QByteArray& line : buf.left(end).split('\n'))
      if (line.toLower().startsWith("authorization:")) authorization = line.mid(14).trimmed();
    s->setProperty("answered", true);
    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " + QByteArray::number(_size) +
             "\r\nAccept-Ranges: bytes\r\n\r\n");
    // Shared, because connect() stores a copy of the lambda while the first call uses the local
    // one; both must advance the same offset.
    auto sent = std::make_shared<qint64>(0);
    auto refill = [this, s, sent] {
      // Tops the socket's queue up in pieces of 64 KiB as long as less than 256 KiB wait, so the
      // server holds under 320 KiB of the body. Each bytesWritten signal calls this again, which
      // makes the client's reading speed set the pace.
      while (*sent < _size && s->bytesToWrite() < (qint64(256) << 10)) {
        const qint64 n = qMin<qint64>(64 << 10, _size - *sent);
        s->write(pattern(n, *sent));
        *sent += n;
      }
      // Closes only when the last byte has been generated and has also left the queue.
      if (*sent >= _size && s->bytesToWrite() == 0) s->disconnectFromHost();
    };
    connect(s, &QTcpSocket::bytesWritten, s, refill);
    refill();
  }

  QTcpServer _server;
  qint64 _size;
  QMap<QTcpSocket*, QByteArray> _buffers;
};

// Announces byte ranges, which a download needs in order to be resumed; a test for a server
// without them builds its answer with Response::text() directly.
Response body(const QByteArray& bytes, int status = 200) {
  Response r = Response::text(bytes, status, "application/zip");
  r.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
  return r;
}

}  // namespace

class TestBackupTransfer : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  // Shared by all the tests of the run. cleanup() removes the download's two files, while
  // restore.zip stays and is truncated by the next test that opens it for writing.
  QTemporaryDir dir;

  QString target() const { return dir.filePath(QStringLiteral("backup.zip")); }
  // The placeholder for a file that cannot be opened makes a missing file differ from an empty one
  // in a failed comparison.
  QByteArray saved() const {
    QFile f(target());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
  bool nothingLeft() const {
    return !QFile::exists(target()) && !QFile::exists(BackupDownload::partPath(target()));
  }
  // Only the wait before a resume is shortened; the other options keep their defaults, so tests
  // read maxResumes from here instead of repeating its number.
  BackupDownload::Options fast() const {
    BackupDownload::Options o;
    o.resumeDelayMs = 10;
    return o;
  }

 private slots:
  void init() { env = std::make_unique<ApiTestEnv>(); }
  void cleanup() {
    // The server and client go first, so nothing is still transferring when the files are removed.
    env.reset();
    QFile::remove(target());
    QFile::remove(BackupDownload::partPath(target()));
  }

  // --- Download ------------------------------------------------------------------------

  void aLargeDownloadIsStreamedToDiskInConstantMemory() {
    const qint64 size = qint64(30) << 20;
    StreamingBodyServer server(size);
    QVERIFY(finish(env->client.saveConfig(server.baseUrl(), QStringLiteral("tok-1"))));
    BackupDownload download(&env->client);
    QSignalSpy done(&download, &BackupDownload::finished);
    QSignalSpy failed(&download, &BackupDownload::failed);
    QList<qint64> seen;
    connect(&download, &BackupDownload::progress, this, [&](qint64 received, qint64) { seen << received; });
    // The peak is reset after the setup, so the growth measured below belongs to the transfer.
    // Where that is not possible, before is -1 and the memory check is skipped.
    const bool canReset = PeakMemory::reset();
    const qint64 before = canReset ? PeakMemory::bytes() / 1024 : -1;
    download.start(QStringLiteral("dl-1"), target(), size);
    // Waits for either outcome, so a failed download is reported at once by the next line and does
    // not use up the whole minute.
    QVERIFY(TestWait::until([&] { return !done.isEmpty() || !failed.isEmpty(); }, 60000));
    QCOMPARE(failed.size(), 0);
    QCOMPARE(QFileInfo(target()).size(), size);
    QVERIFY(!QFile::exists(BackupDownload::partPath(target())));
    QCOMPARE(server.authorization, QByteArray("Bearer tok-1"));
    // Many progress steps show that the body was taken in pieces; a client that collected it first
    // could report just once.
    QVERIFY(seen.size() > 10);
    QCOMPARE(seen.last(), size);
    {
      QFile f(target());
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(f.read(4096), pattern(4096));
      // The tail is compared at its own offset: byte 31453184 of the body must be 31453184 % 251 =
      // 123. A file of the right size with a block missing or doubled on the way would be out of
      // step here.
      f.seek(size - 4096);
      QCOMPARE(f.read(4096), pattern(4096, size - 4096));
    }
    // Skipped only now, so the checks of the content and the token have run on every kernel.
    if (!canReset) QSKIP("This kernel cannot reset the peak resident size.");
    const qint64 growthKb = PeakMemory::bytes() / 1024 - before;
    qInfo("peak RSS growth while streaming 30 MB: %lld KiB", growthKb);
    // The limit of 20 MiB lies well under the body's 30 MiB, so holding the whole answer in memory
    // would break it, while buffers of ordinary size do not.
    QVERIFY2(growthKb < 20 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(growthKb)));
  }

  void theTokenTravelsInTheHeaderAndTheIdInTheQuery() {
    env->server.route("GET", QStringLiteral("/api/backup/data"), [](const Request&) { return body("zip"); });
    BackupDownload download(&env->client);
    QSignalSpy done(&download, &BackupDownload::finished);
    download.start(QStringLiteral("a&b c"), target(), 3);
    QTRY_COMPARE(done.size(), 1);
    const Request r = env->server.requestsTo(QStringLiteral("/api/backup/data")).first();
    QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-1"));
    // A form value: the "&" cannot start another key, and no token rides along.
    QCOMPARE(r.rawQuery, QByteArray("id=a%26b+c"));
    QCOMPARE(saved(), QByteArray("zip"));
  }

  // A cut answer is asked again from where it stopped; a server that then sends the
  // whole file again (200) starts the file over.
  void aCutDownloadResumes_data() {
    QTest::addColumn<bool>("honourRange");
    QTest::newRow("206 with the rest") << true;
    QTest::newRow("200 with everything") << false;
  }
  void aCutDownloadResumes() {
    QFETCH(bool, honourRange);
    const QByteArray whole = pattern(100000);
    QStringList ranges;
    env->server.route("GET", QStringLiteral("/api/backup/data"), [&](const Request& r) {
      ranges << QString::fromLatin1(r.header("range"));
      // The first answer promises all 100000 bytes but its connection is closed early, which is
      // the cut the client has to recover from.
      if (ranges.size() == 1) {
        Response cut = body(whole);
        cut.closeAfterBytes = 30000;
        return cut;
      }
      if (!honourRange) return body(whole);
      // Takes the offset out of the header: for "bytes=30000-", mid(6) leaves "30000-" and
      // chopped(1) leaves "30000".
      const qint64 from = r.header("range").mid(6).chopped(1).toLongLong();
      Response rest = body(whole.mid(from), 206);
      // The last position in Content-Range is inclusive, so a rest from 30000 reads "bytes
      // 30000-99999/100000".
      rest.headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(from) + "-" +
                                                                     QByteArray::number(whole.size() - 1) + "/" +
                                                                     QByteArray::number(whole.size())));
      return rest;
    });
    BackupDownload download(&env->client);
    download.setOptions(fast());
    QSignalSpy done(&download, &BackupDownload::finished);
    QSignalSpy failed(&download, &BackupDownload::failed);
    download.start(QStringLiteral("dl"), target(), whole.size());
    QTRY_COMPARE(done.size() + failed.size(), 1);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(ranges.size(), 2);
    QVERIFY(ranges[0].isEmpty());
    QVERIFY2(ranges[1].startsWith(QStringLiteral("bytes=")) && ranges[1].endsWith(QLatin1Char('-')),
             qPrintable(ranges[1]));
    // Any offset above zero will do, since how much the client had stored when the connection
    // broke is not fixed.
    QVERIFY(ranges[1].mid(6).chopped(1).toLongLong() > 0);
    QCOMPARE(download.resumes(), 1);
    // In the row that gets a 200 this also proves that the first part was dropped: the whole file
    // appended to it would be too long.
    QCOMPARE(saved(), whole);
    QVERIFY(!QFile::exists(BackupDownload::partPath(target())));
  }

  // An answer longer than the size announced (in the status, or its own length) stops
  // there and fails: nothing past it is written, so an endless answer cannot fill the disk.
  void aDownloadStopsAtTheAnnouncedSize_data() {
    QTest::addColumn<bool>("endless");
    QTest::newRow("endless answer") << true;
    QTest::newRow("longer than the status said") << false;
  }
  void aDownloadStopsAtTheAnnouncedSize() {
    QFETCH(bool, endless);
    const qint64 announced = 100000;
    env->server.route("GET", QStringLiteral("/api/backup/data"), [endless](const Request&) {
      // Three times the announced size, 300000 bytes against 100000, so the limit is passed well
      // before this body ends.
      Response r = body(pattern(3 * announced));
      if (endless) r.endless = pattern(64 << 10);
      return r;
    });
    BackupDownload download(&env->client);
    download.setOptions(fast());
    QSignalSpy failed(&download, &BackupDownload::failed);
    QSignalSpy done(&download, &BackupDownload::finished);
    // The highest count ever reported, because a count that went over the limit for a moment would
    // not show in the final state.
    qint64 most = 0;
    connect(&download, &BackupDownload::progress, this, [&](qint64 received, qint64) { most = qMax(most, received); });
    download.start(QStringLiteral("dl"), target(), announced);
    QTRY_COMPARE(failed.size() + done.size(), 1);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("The download is larger than the server announced."));
    QVERIFY2(most <= announced, qPrintable(QString::number(most)));
    QVERIFY(nothingLeft());
    // The endless answer never finishes from the server's side, so the connection count falls to
    // zero only if the client hangs up.
    if (endless) QTRY_VERIFY_WITH_TIMEOUT(env->server.openConnections() == 0, 10000);
  }

  // A server that answers a request for the rest with some other part: each fresh start
  // counts against the restarts allowed, then the download fails instead of asking forever.
  void aWrongPartCountsAsARestart() {
    const QByteArray whole = pattern(100000);
    int asked = 0;
    // Every request gets the part from byte 5 on, whatever range it asked for. That never fits a
    // download that has stored nothing yet, so no attempt makes progress.
    env->server.route("GET", QStringLiteral("/api/backup/data"), [&](const Request&) {
      ++asked;
      Response r = body(whole.mid(5), 206);
      r.headers.append(qMakePair(QByteArray("Content-Range"),
                                 "bytes 5-" + QByteArray::number(whole.size() - 1) + "/" + QByteArray::number(whole.size())));
      return r;
    });
    BackupDownload download(&env->client);
    download.setOptions(fast());
    QSignalSpy failed(&download, &BackupDownload::failed);
    QSignalSpy done(&download, &BackupDownload::finished);
    download.start(QStringLiteral("dl"), target(), whole.size());
    QTRY_COMPARE(failed.size() + done.size(), 1);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("The server did not resume the download."));
    QCOMPARE(download.resumes(), fast().maxResumes);
    // The first request and then one for each resume allowed; one more would mean the limit does
    // not hold.
    QCOMPARE(asked, 1 + fast().maxResumes);
    QVERIFY(nothingLeft());
  }

  // Nothing half-written is left under the chosen name (nor beside it), and an older
  // file of that name stays as it was.
  void aFailedDownloadLeavesNoFile_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("cut without ranges") << 0;
    QTest::newRow("refused") << 1;
    QTest::newRow("shorter than announced") << 2;
    QTest::newRow("unauthorized") << 3;
  }
  void aFailedDownloadLeavesNoFile() {
    QFETCH(int, kind);
    {
      // The earlier file stands under the target name before the download starts and must still
      // hold "older" after every kind of failure.
      QFile old(target());
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("older");
    }
    env->server.route("GET", QStringLiteral("/api/backup/data"), [kind](const Request&) {
      if (kind == 0) {
        // Built without the Accept-Ranges header that body() adds, so the client has no ground for
        // asking for the rest.
        Response cut = Response::text(pattern(50000), 200, "application/zip");
        cut.closeAfterBytes = 1000;
        return cut;
      }
      if (kind == 1) return Response::json(QByteArray(R"({"error":"Download expired."})"), 410);
      // A complete answer of 10 bytes where start() was told 50000: the connection ends normally,
      // and only the size gives the fault away.
      if (kind == 2) return body(pattern(10));
      return Response::json(QByteArray("{}"), 401);
    });
    BackupDownload download(&env->client);
    download.setOptions(fast());
    QSignalSpy failed(&download, &BackupDownload::failed);
    QSignalSpy done(&download, &BackupDownload::finished);
    download.start(QStringLiteral("dl"), target(), 50000);
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(done.size(), 0);
    // The 410 carries its own error text, which must reach the user unchanged. The 401 has an
    // empty object, so the text expected for it has to come from the client.
    if (kind == 1) QCOMPARE(failed.first().first().toString(), QStringLiteral("Download expired."));
    if (kind == 3) QCOMPARE(failed.first().first().toString(), QStringLiteral("A write token is required."));
    QVERIFY(!QFile::exists(BackupDownload::partPath(target())));
    QCOMPARE(saved(), QByteArray("older"));
  }

  void cancellingLeavesNoFile() {
    QList<QByteArray> chunks;
    // 50 pieces of 2000 bytes make the 100000 announced; at 40 ms each they take about two
    // seconds, so the cancel falls in the middle of the transfer.
    for (int i = 0; i < 50; ++i) chunks << pattern(2000);
    env->server.route("GET", QStringLiteral("/api/backup/data"), [&](const Request&) {
      Response r = body(QByteArray());
      r.chunks = chunks;
      r.chunkDelayMs = 40;
      return r;
    });
    BackupDownload download(&env->client);
    QSignalSpy done(&download, &BackupDownload::finished);
    QSignalSpy failed(&download, &BackupDownload::failed);
    download.start(QStringLiteral("dl"), target(), 100000);
    // Once something has been received the part file exists, so its absence after cancel() means
    // that it was removed and not that it was never made.
    QTRY_VERIFY(download.received() > 0);
    QVERIFY(QFile::exists(BackupDownload::partPath(target())));
    download.cancel();
    QVERIFY(nothingLeft());
    // Long enough for several more pieces to fall due: one written late would bring the part file
    // back. A cancel also stays silent, with neither finished nor failed.
    TestWait::run(300);
    QVERIFY(nothingLeft());
    QCOMPARE(done.size() + failed.size(), 0);
  }

  // --- Restore -------------------------------------------------------------------------

  // Chunks of 4 MiB in file order; an empty file goes straight to the commit.
  void theBackupIsSentInChunks_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QList<qint64>>("chunks");
    const qint64 mib4 = RestoreUpload::kChunkBytes;
    QTest::newRow("empty") << qint64(0) << QList<qint64>{};
    QTest::newRow("4 MiB") << mib4 << QList<qint64>{mib4};
    // One byte over the chunk size, 4194305 in all, must give a full chunk and a second one of a
    // single byte.
    QTest::newRow("4 MiB + 1") << mib4 + 1 << QList<qint64>{mib4, 1};
  }
  void theBackupIsSentInChunks() {
    QFETCH(qint64, size);
    QFETCH(QList<qint64>, chunks);
    const QString path = dir.filePath(QStringLiteral("restore.zip"));
    const QByteArray bytes = pattern(size);
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    QByteArray received;
    QList<qint64> sizes;
    // The space in the id tests the encoding: the routes are given with the plain "r 1", while the
    // raw path on the wire must read "r%201".
    env->server.routeJson("POST", QStringLiteral("/api/restore/begin"), R"({"id":"r 1"})");
    env->server.routePrefix("PUT", QStringLiteral("/api/restore/"), [&](const Request& r) {
      sizes << r.body.size();
      received += r.body;
      return Response::json(QByteArray("{}"));
    });
    env->server.routeJson("POST", QStringLiteral("/api/restore/r 1/commit"), "{}");
    RestoreUpload upload(&env->client);
    QSignalSpy committed(&upload, &RestoreUpload::committed);
    QSignalSpy progress(&upload, &RestoreUpload::progress);
    upload.start(path);
    QTRY_COMPARE(committed.size(), 1);
    QCOMPARE(sizes, chunks);
    // The bodies are joined in the order they arrived, so this fails for chunks sent out of order
    // as well as for damaged ones.
    QVERIFY(received == bytes);
    // One progress signal for each chunk, hence none for the empty file.
    QCOMPARE(progress.size(), chunks.size());
    // Matches the chunk requests alone, as the commit has a longer path. For the empty file the
    // list is empty and the loop checks nothing.
    const auto puts = env->server.requestsTo(QStringLiteral("/api/restore/r 1"));
    for (const Request& r : puts) {
      QCOMPARE(r.header("content-type"), QByteArray("application/octet-stream"));
      QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-1"));
      QCOMPARE(r.rawPath, QByteArray("/api/restore/r%201"));
    }
    QCOMPARE(env->server.requestsTo(QStringLiteral("/api/restore/r 1/commit")).size(), 1);
  }

  // Every way of stopping half-way cancels the restore on the server, and none commits.
  void anUploadThatStopsHalfWayCancels_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused third chunk") << "refuse" << RestoreUpload::partwayText();
    QTest::newRow("file shrinks") << "shrink" << RestoreUpload::unreadableText();
    QTest::newRow("connection lost") << "cut" << RestoreUpload::failedText();
    // The cancel's answer changes nothing, and one that never ends is not read on.
    QTest::newRow("cancel answered without end") << "refuse endless" << RestoreUpload::partwayText();
  }
  void anUploadThatStopsHalfWayCancels() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    const QString path = dir.filePath(QStringLiteral("restore.zip"));
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // 12582922 bytes, which is three full chunks and one of 10 bytes. A fault at the third chunk
      // or before therefore leaves something unsent, and the upload really stops half-way.
      f.write(pattern(RestoreUpload::kChunkBytes * 3 + 10));
    }
    int puts = 0;
    env->server.routeJson("POST", QStringLiteral("/api/restore/begin"), R"({"id":"r1"})");
    env->server.routePrefix("PUT", QStringLiteral("/api/restore/"), [&](const Request&) {
      ++puts;
      // Cut to 1000 bytes while the first chunk is being answered, so the second read, at offset
      // 4194304, lies past the end of the file.
      if (fault == QLatin1String("shrink") && puts == 1) QFile::resize(path, 1000);
      if (fault.startsWith(QLatin1String("refuse")) && puts == 3) return Response::json(QByteArray("{}"), 507);
      if (fault == QLatin1String("cut") && puts == 2) {
        Response r = Response::json(QByteArray(R"({"ok":true})"));
        // The connection closes with no byte of the answer sent, so the client cannot know whether
        // the second chunk was stored.
        r.closeAfterBytes = 0;
        return r;
      }
      return Response::json(QByteArray("{}"));
    });
    const bool endless = fault.endsWith(QLatin1String("endless"));
    env->server.route("DELETE", QStringLiteral("/api/restore/r1"), [endless](const Request&) {
      Response r = Response::json(QByteArray("{}"));
      if (endless) r.endless = QByteArray(1 << 20, ' ');
      return r;
    });
    env->server.routeJson("POST", QStringLiteral("/api/restore/r1/commit"), "{}");
    PeakMemory::reset();
    const qint64 before = PeakMemory::bytes();
    RestoreUpload upload(&env->client);
    QSignalSpy failed(&upload, &RestoreUpload::failed);
    QSignalSpy committed(&upload, &RestoreUpload::committed);
    upload.start(path);
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), message);
    // The chunks and the cancel share one path, so the chunks are subtracted: with the third chunk
    // refused there are 4 requests, and 4 - 3 = 1 is the DELETE.
    QTRY_COMPARE(env->server.requestsTo(QStringLiteral("/api/restore/r1")).size() - puts, 1);
    const auto toRestore = env->server.requestsTo(QStringLiteral("/api/restore/r1"));
    QCOMPARE(toRestore.last().method, QByteArray("DELETE"));
    QCOMPARE(toRestore.last().header("authorization"), QByteArray("Bearer tok-1"));
    // The cancel has no body, so a content type is either absent or empty.
    QVERIFY(!toRestore.last().headers.contains("content-type") || toRestore.last().header("content-type").isEmpty());
    // Gives a commit sent by mistake the time to arrive before its absence is checked.
    TestWait::run(100);
    QCOMPARE(committed.size(), 0);
    QCOMPARE(env->server.requestsTo(QStringLiteral("/api/restore/r1/commit")).size(), 0);
    QVERIFY(puts <= 3);
    if (endless) {
      // The cap and the network layer's buffers at most, for the whole of the cancel's
      // deadline; without a cap it grows for as long as the server sends.
      const qint64 bound = 6 * CorvelClient::kSmallAnswerBytes + (64 << 20);
      // The wait is meant to run out: until() returns true only if the growth passes the bound
      // within the five seconds, and that is the failure.
      const bool grewPast = TestWait::until([&] { return PeakMemory::bytes() - before > bound; }, 5000);
      QVERIFY2(!grewPast, qPrintable(QString("peak grew by %1 MB").arg((PeakMemory::bytes() - before) >> 20)));
    }
  }

  void aRefusedBeginOrCommitSendsNoCancel_data() {
    QTest::addColumn<int>("beginStatus");
    QTest::addColumn<int>("commitStatus");
    QTest::addColumn<QString>("message");
    // The refused begin still carries an id in its body, so the test also shows that the status
    // decides and not the presence of an id. The commit status of this row is never used.
    QTest::newRow("begin refused") << 503 << 200 << RestoreUpload::couldNotStartText();
    QTest::newRow("commit refused") << 200 << 422 << RestoreUpload::notAppliedText();
  }
  void aRefusedBeginOrCommitSendsNoCancel() {
    QFETCH(int, beginStatus);
    QFETCH(int, commitStatus);
    QFETCH(QString, message);
    const QString path = dir.filePath(QStringLiteral("restore.zip"));
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // Two bytes are enough for one chunk, after which the upload goes on to the commit.
      f.write("PK");
    }
    env->server.routeJson("POST", QStringLiteral("/api/restore/begin"), R"({"id":"r1"})", beginStatus);
    env->server.routeJson("PUT", QStringLiteral("/api/restore/r1"), "{}");
    env->server.routeJson("POST", QStringLiteral("/api/restore/r1/commit"), "{}", commitStatus);
    RestoreUpload upload(&env->client);
    QSignalSpy failed(&upload, &RestoreUpload::failed);
    upload.start(path);
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), message);
    // Looks at every request the server got, so a cancel sent to a wrong path would be noticed
    // too.
    for (const Request& r : env->server.requests()) QVERIFY(r.method != "DELETE");
  }
};

// Runs the tests on a QCoreApplication: the transfers need an event loop but no display.
QTEST_GUILESS_MAIN(TestBackupTransfer)
#include "tst_backup_transfer.moc"
