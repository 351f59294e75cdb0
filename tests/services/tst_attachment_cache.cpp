/*
 * Runs the attachment cache and the thumbnail loaders against a local HTTP server, with the cache
 * folder moved into a temporary home. A typical test tells the server how to answer, asks for a
 * path, and then compares the resource returned, the requests the server recorded and the files
 * left in the cache folder. get() waits for a look-up, while tests of overlapping calls use
 * resourceFor() directly. init() builds a new server and cache over an emptied home for each data
 * row, and cleanup() destroys the cache before the server it talks to.
 */
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "app/services/attachment_cache.h"
#include "app/api/transport_error.h"
#include "support/api_test_env.h"
#include "support/file_mode.h"
#include "support/peak_memory.h"
#include "support/test_http_server.h"
#include "support/test_images.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;
using Resource = std::optional<AttachmentResource>;

class TestAttachmentCache : public QObject {
  Q_OBJECT

  QTemporaryDir home;
  // Made anew for each row, so requests() counts only what the current row asked for.
  std::unique_ptr<TestHttpServer> server;
  std::unique_ptr<AttachmentCache> cache;

  // Serves every attachment path with its own path and query as the body.
  void serveEcho(const QByteArray& type = "image/webp") {
    // The type is captured by value, since the server keeps the handler and calls it after this
    // function has returned.
    server->routePrefix("GET", "/attachments/", [type](const Request& r) {
      // The question mark is added even when the query is empty, which is why some expected bodies
      // in renditions_data end in "?".
      return Response::text(r.rawPath + "?" + r.rawQuery, 200, type);
    });
  }
  // Gives nothing both when the future does not finish and when the cache has no resource. Tests
  // that expect nothing therefore also look at the server's requests or at the folder.
  Resource get(const QString& path, std::optional<int> page = std::nullopt, std::optional<int> width = std::nullopt) {
    auto f = cache->resourceFor(path, page, width);
    if (!finish(f)) return std::nullopt;
    return f.result();
  }

 private slots:
  // Both settings are part of the cache path that init() checks, so they have to be in place
  // before the first cache is made.
  void initTestCase() {
    QCoreApplication::setApplicationName("corvel");
    qputenv("XDG_CACHE_HOME", home.path().toUtf8());
  }

  void init() {
    // The temporary home lives as long as the test object, so files of an earlier row are removed
    // here; otherwise they would be served from disk and the request counts would be off.
    QDir(home.path()).removeRecursively();
    server = std::make_unique<TestHttpServer>();
    QVERIFY(server->listen());
    cache = std::make_unique<AttachmentCache>();
    // The two extra slashes must be dropped: baseUrl() is compared with the plain address right
    // below.
    cache->start(server->baseUrl() + "//", "tok-1");
    QCOMPARE(cache->baseUrl(), server->baseUrl());
    QVERIFY(cache->isEnabled());
    QVERIFY(cache->serverDirectory().startsWith(home.path() + "/corvel/attachments/"));
  }
  void cleanup() {
    cache.reset();
    server.reset();
  }

  void concurrentCallersShareOneDownload() {
    server->routePrefix("GET", "/attachments/", [](const Request&) {
      Response r = Response::text("bytes!", 200, "image/png");
      // Keeps the first download open long enough for the later calls to arrive while it is still
      // running.
      r.delayMs = 100;
      return r;
    });
    // The first two calls mean the same rendition, because the query in the path is dropped and
    // the width argument decides. Width 800 is another rendition with a file of its own, so three
    // calls make two requests.
    auto a = cache->resourceFor("/attachments/ab12", std::nullopt, 400);
    auto b = cache->resourceFor("/attachments/ab12?w=10", std::nullopt, 400);
    auto other = cache->resourceFor("/attachments/ab12", std::nullopt, 800);
    QVERIFY(finish(a) && finish(b) && finish(other));
    QCOMPARE(a.result()->bytes, QByteArray("bytes!"));
    QCOMPARE(b.result()->bytes, QByteArray("bytes!"));
    QCOMPARE(a.result()->contentType, QString("image/png"));
    QCOMPARE(server->requests().size(), 2);  // 400 once, 800 once
    QCOMPARE(server->requests().first().header("authorization"), QByteArray("Bearer tok-1"));
    // Later look-ups read the disk.
    QCOMPARE(get("/attachments/ab12", std::nullopt, 400)->bytes, QByteArray("bytes!"));
    QCOMPARE(server->requests().size(), 2);
    QVERIFY(QFile::exists(cache->serverDirectory() + "/attachments_ab12_w400"));
    // The content type is kept in a second file beside the body, which is how a later look-up can
    // still give it without asking the server.
    QVERIFY(QFile::exists(cache->serverDirectory() + "/attachments_ab12_w400.ct"));
  }

  // The cache holds the user's attachments: its folders are the owner's alone and its
  // files too, whatever the umask, and what an earlier version left open is closed.
  void filesAreTheOwnersAloneWhateverTheUmask() {
    // A umask of 0 takes no permission bits away, so the owner-only modes checked below must be
    // set by the cache itself. The umask belongs to the whole process and is therefore put back
    // later.
    const mode_t previous = ::umask(0);
    // The cache made by init() goes first, so that the open folders are already there when the
    // next one starts.
    cache.reset();
    // As an earlier version left it: open folders, files readable by all.
    const QString root = home.path() + "/corvel/attachments";
    // Not the folder now in use, but one beside it: closing has to reach what was stored for other
    // servers too.
    const QString old = root + "/0123456789abcdef";
    QVERIFY(QDir().mkpath(old));
    QCOMPARE(::chmod(QFile::encodeName(home.path() + "/corvel").constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(old).constData(), 0755), 0);
    QFile earlier(old + "/attachments_old");
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("old");
    earlier.close();
    QCOMPARE(::chmod(QFile::encodeName(earlier.fileName()).constData(), 0644), 0);
    cache = std::make_unique<AttachmentCache>();
    cache->start(server->baseUrl(), "tok-1");
    QCOMPARE(fileMode(home.path() + "/corvel"), 0700);
    QCOMPARE(fileMode(root), 0700);
    // The two upper folders must be closed when start() returns, while the older content below
    // them may follow a little later and is polled for.
    QTRY_COMPARE(fileMode(old), 0700);
    QTRY_COMPARE(fileMode(earlier.fileName()), 0600);
    // A download and a seed are written owner-only, in a folder of the owner's.
    serveEcho("image/png");
    QVERIFY(get("/attachments/ab12", std::nullopt, 400));
    QVERIFY(finish(cache->seed("/attachments/cd34", "seeded", "image/png")));
    ::umask(previous);
    const QString dir = cache->serverDirectory();
    QCOMPARE(fileMode(dir), 0700);
    for (const char* name : {"attachments_ab12_w400", "attachments_ab12_w400.ct", "attachments_cd34",
                                "attachments_cd34.ct"})
      QCOMPARE(fileMode(dir + "/" + name), 0600);
  }

  // The key is the file name expected in the cache folder; asked is the path and query that
  // reached the server, which serveEcho sends back as the body.
  void renditions_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("page");   // -1: none
    QTest::addColumn<int>("width");  // -1: none
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("asked");
    QTest::newRow("width 400") << "/attachments/ab12" << -1 << 400 << "attachments_ab12_w400" << "/attachments/ab12?w=400";
    QTest::newRow("width 1999") << "/attachments/ab12" << -1 << 1999 << "attachments_ab12_w1999"
                                << "/attachments/ab12?w=1999";
    // Width 0, width 2000 and no width are one rendition: each asks for w=2000 and uses the file
    // without a suffix. Width 1999, just below, still has a name of its own.
    QTest::newRow("width 0") << "/attachments/ab12" << -1 << 0 << "attachments_ab12" << "/attachments/ab12?w=2000";
    QTest::newRow("width 2000") << "/attachments/ab12" << -1 << 2000 << "attachments_ab12" << "/attachments/ab12?w=2000";
    QTest::newRow("no width") << "/attachments/ab12" << -1 << -1 << "attachments_ab12" << "/attachments/ab12?w=2000";
    QTest::newRow("query ignored") << "/attachments/ab12?w=10" << -1 << 400 << "attachments_ab12_w400"
                                   << "/attachments/ab12?w=400";
    // A poster has one size: the width 400 passed here shows up neither in the file name nor in
    // the request.
    QTest::newRow("poster") << "/attachments/ab12/poster" << -1 << 400 << "attachments_ab12_poster"
                            << "/attachments/ab12/poster?";
    // Page 1 and no page are the same preview and share one file. Page 3 adds "_p3" to the name
    // and "page=3" to the request.
    QTest::newRow("preview page 1") << "/attachments/ab12/preview.svg" << 1 << -1 << "attachments_ab12_preview.svg"
                                    << "/attachments/ab12/preview.svg?";
    QTest::newRow("preview no page") << "/attachments/ab12/preview.svg" << -1 << -1 << "attachments_ab12_preview.svg"
                                     << "/attachments/ab12/preview.svg?";
    QTest::newRow("preview page 3") << "/attachments/ab12/preview.svg" << 3 << -1
                                    << "attachments_ab12_preview.svg_p3" << "/attachments/ab12/preview.svg?page=3";
  }
  void renditions() {
    QFETCH(QString, path);
    QFETCH(int, page);
    QFETCH(int, width);
    QFETCH(QString, key);
    QFETCH(QString, asked);
    serveEcho();
    // Only numbers below zero stand for "none", because 0 is a real argument in the "width 0" row.
    const Resource r = get(path, page < 0 ? std::nullopt : std::optional<int>(page),
                           width < 0 ? std::nullopt : std::optional<int>(width));
    QVERIFY(r);
    QCOMPARE(QString::fromUtf8(r->bytes), asked);
    QCOMPARE(r->contentType, QString("image/webp"));
    QVERIFY(QFile::exists(cache->serverDirectory() + "/" + key));
  }

  // A path turns into both a file name and a request, so one of the wrong shape has to be refused
  // before either is made.
  void invalidPathsAskNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("two segments") << "/attachments/ab/cd";
    QTest::newRow("outside") << "/files/ab12";
    QTest::newRow("poster with extension") << "/attachments/ab12/poster.png";
    QTest::newRow("no leading slash") << "attachments/ab12";
    QTest::newRow("empty id") << "/attachments/";
    QTest::newRow("dot dot") << "/attachments/../../etc/passwd";
    QTest::newRow("case") << "/Attachments/ab12";
    // In a regular expression a plain "$" also matches before a final newline; this row would show
    // it.
    QTest::newRow("trailing newline") << "/attachments/ab12\n";
  }
  void invalidPathsAskNothing() {
    QFETCH(QString, path);
    serveEcho();
    QCOMPARE(get(path, std::nullopt, 400).has_value(), false);
    QVERIFY(server->requests().isEmpty());
  }

  // The 4xx answers here are taken as final after one request, while a 5xx answer gets one second
  // attempt, so 503 makes two requests in all.
  void retries_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("requests");
    QTest::newRow("404 once") << 404 << 1;
    QTest::newRow("403 once") << 403 << 1;
    QTest::newRow("503 twice") << 503 << 2;
    QTest::newRow("500 twice") << 500 << 2;
  }
  void retries() {
    QFETCH(int, status);
    QFETCH(int, requests);
    server->routePrefix("GET", "/attachments/", [status](const Request&) { return Response::text("no", status); });
    QCOMPARE(get("/attachments/x1", std::nullopt, 400).has_value(), false);
    QCOMPARE(server->requests().size(), requests);
    // An error answer leaves no file, so its body "no" cannot be served later as the attachment.
    QVERIFY(QDir(cache->serverDirectory()).entryList(QDir::Files).isEmpty());
  }

  void timeOutMakesSecondAttempt() {
    // Shortens the wait so that the hanging first attempt is given up after 300 ms.
    cache->setDownloadTimeoutForTesting(300);
    int calls = 0;
    server->routePrefix("GET", "/attachments/", [&calls](const Request&) {
      Response r = Response::text("late but there", 200, "image/gif");
      // The count is raised before it is compared, so only the first request hangs and the second
      // is answered.
      r.hang = ++calls == 1;
      return r;
    });
    const Resource r = get("/attachments/x1", std::nullopt, 400);
    QVERIFY(r);
    QCOMPARE(r->bytes, QByteArray("late but there"));
    QCOMPARE(calls, 2);
  }

  // A cut body is never written, so nothing half-downloaded is ever served.
  void cutDownloadLeavesNothing() {
    server->routePrefix("GET", "/attachments/", [](const Request&) {
      Response r = Response::text(QByteArray(10000, 'x'), 200, "image/png");
      r.closeAfterBytes = 500;
      return r;
    });
    QCOMPARE(get("/attachments/x1", std::nullopt, 400).has_value(), false);
    // A body cut at 500 of 10000 bytes counts as a failed attempt and is asked for once more; the
    // second one is cut too.
    QCOMPARE(server->requests().size(), 2);
    // Hidden files are listed as well, so a leftover temporary file whose name starts with a dot
    // would be found.
    QVERIFY(QDir(cache->serverDirectory()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  }

  // The body is written to disk as it arrives and takes its place whole once complete.
  void aDownloadGoesToDiskAsItArrives() {
    // Three parts, 600005 bytes together. The different letters would show a lost or swapped part
    // when the whole body is compared.
    const QList<QByteArray> chunks = {QByteArray(300000, 'a'), QByteArray(300000, 'b'), QByteArray(5, 'c')};
    server->routePrefix("GET", "/attachments/", [chunks](const Request&) {
      Response r = Response::text(QByteArray(), 200, "video/mp4");
      r.chunks = chunks;
      r.chunkDelayMs = 20;
      return r;
    });
    const Resource r = get("/attachments/v1", std::nullopt, 400);
    QVERIFY(r);
    QCOMPARE(r->bytes, chunks.join());
    QCOMPARE(r->contentType, QString("video/mp4"));
    // The list must match exactly, so besides the body and its type no temporary file may remain.
    QCOMPARE(QDir(cache->serverDirectory()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"attachments_v1_w400", "attachments_v1_w400.ct"}));
  }

  // A file without bytes does not count as a hit: the server is asked, answers 502 twice, and only
  // then is the empty file given back. It has no type file beside it, hence
  // application/octet-stream.
  void emptyFileIsFetchedAgain() {
    QDir().mkpath(cache->serverDirectory());
    QFile empty(cache->serverDirectory() + "/attachments_x1_w400");
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    server->routePrefix("GET", "/attachments/", [](const Request&) { return Response::text("down", 502); });
    const Resource r = get("/attachments/x1", std::nullopt, 400);
    QCOMPARE(server->requests().size(), 2);
    QVERIFY(r);  // the empty file, after both attempts failed
    QVERIFY(r->bytes.isEmpty());
    QCOMPARE(r->contentType, QString("application/octet-stream"));

    // For an image the empty resource is as good as none. The future still finishes but carries an
    // exception, which waitForFinished() throws again here.
    auto image = AttachmentImage{"/attachments/x1", 400}.load(*cache);
    QVERIFY(finish(image));
    try {
      image.waitForFinished();
      QFAIL("an empty attachment decoded");
    } catch (const std::exception& e) {
      QCOMPARE(QString(e.what()), QString("attachment unavailable: /attachments/x1"));
    }
  }

  void thumbnailDecodes() {
    const QByteArray png = pngBytes(4, 3, Qt::red);
    server->routePrefix("GET", "/attachments/", [png](const Request&) { return Response::text(png, 200, "image/png"); });
    auto image = AttachmentImage{"/attachments/pic"}.load(*cache);
    QVERIFY(finish(image));
    QCOMPARE(image.result().size(), QSize(4, 3));
    // No width was named, so the thumbnail width of 400 is asked for.
    QCOMPARE(server->requests().first().rawQuery, QByteArray("w=400"));
    // Equal images must have equal hashes and a different width must make them unequal, or a hash
    // container would mix up or repeat thumbnails.
    QCOMPARE(qHash(AttachmentImage{"/a", 400}), qHash(AttachmentImage{"/a", 400}));
    QVERIFY(!(AttachmentImage{"/a", 400} == AttachmentImage{"/a", 200}));
  }

  // A thumbnail on the web: a picture decodes; an answer that never ends is cut at the
  // cap, one that never comes at the deadline, and neither holds more than the cap.
  void networkThumbnails_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("outcome");  // "image", "too large", "timed out", or the failure text
    QTest::newRow("a picture") << "png" << "image";
    QTest::newRow("endless") << "endless" << "too large";
    QTest::newRow("hangs") << "hang" << "timed out";
    QTest::newRow("not found") << "404" << "image answered 404";
    QTest::newRow("not a picture") << "text" << "not an image";
  }
  void networkThumbnails() {
    QFETCH(QString, answer);
    QFETCH(QString, outcome);
    server->route("GET", "/pic", [answer](const Request&) {
      Response r = Response::text(pngBytes(4, 3, Qt::red), 200, "image/png");
      if (answer == "endless") r.endless = QByteArray(1 << 20, 'x');
      if (answer == "hang") r.hang = true;
      if (answer == "404") r.status = 404;
      if (answer == "text") r.body = "hello";
      return r;
    });
    // Starts the measurement here, so that a higher peak from an earlier row does not hide growth
    // in this one.
    PeakMemory::reset();
    const qint64 before = PeakMemory::bytes();
    // The endless answer gets the whole deadline a thumbnail has, time enough for gigabytes.
    QFuture<QImage> image = NetworkImage{server->baseUrl() + "/pic"}.load(answer == "hang" ? 300 : NetworkImage::kTimeoutMs);
    QVERIFY(finish(image, 60000));
    QString got;
    try {
      // result() throws the load's failure again, so the size is only compared when a picture was
      // really decoded.
      got = image.result().size() == QSize(4, 3) ? "image" : "wrong image";
    } catch (const TransportError& e) {
      got = e.tooLarge() ? "too large" : e.timedOut() ? "timed out" : e.message();
    } catch (const std::exception& e) {
      got = QString::fromUtf8(e.what());
    }
    QCOMPARE(got, outcome);
    // The cap, the network layer's buffers on the way, and the image: tens of megabytes at
    // most, where an uncapped read grows for as long as the server sends.
    const qint64 grown = PeakMemory::bytes() - before;
    qInfo("peak grew by %lld MB", grown >> 20);
    // Six times the cap plus 32 MiB (32 << 20 is 33554432 bytes) leaves room for buffers and the
    // decoded image, but an answer read without end would soon pass it.
    QVERIFY2(grown < 6 * NetworkImage::kMaxBytes + (32 << 20), qPrintable(QString("peak grew by %1 MB").arg(grown >> 20)));
    // The token is meant for the library's own server, so a picture from the web is asked for
    // without it.
    QVERIFY(!server->requests().first().headers.contains("authorization"));
    // An answer given up on is not read on in the background: its connection goes.
    if (answer == "endless" || answer == "hang") QTRY_VERIFY_WITH_TIMEOUT(server->openConnections() == 0, 10000);
  }

  // A refused address still gives a future that finishes; the refusal comes as an exception out of
  // result(), not as an empty image.
  void networkThumbnailsOnlyFromTheWeb() {
    auto image = NetworkImage{"file:///etc/hostname"}.load();
    QVERIFY(finish(image));
    QVERIFY(image.isFinished());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, image.result());
  }

  void noTokenNoHeader() {
    // With an empty token the header is left out altogether, not sent as "Bearer" with nothing
    // after it.
    cache->setToken(QString());
    serveEcho();
    QVERIFY(get("/attachments/x1"));
    QVERIFY(!server->requests().first().headers.contains("authorization"));
  }

  // Both servers have the same path, which gives the same file name. Only a separate folder for
  // each address keeps the first server's file from being served after the switch, so the second
  // server must see one request.
  void eachServerHasItsOwnFiles() {
    serveEcho();
    QVERIFY(get("/attachments/same"));
    TestHttpServer other;
    QVERIFY(other.listen());
    other.routePrefix("GET", "/attachments/", [](const Request&) { return Response::text("other library", 200); });
    cache->setDaemonBase(other.baseUrl());
    const Resource r = get("/attachments/same");
    QVERIFY(r);
    QCOMPARE(r->bytes, QByteArray("other library"));
    QCOMPARE(other.requests().size(), 1);
  }

  // Covers two ways of being off: a cache with an address but no folder, and a started one whose
  // address was taken away. Either way the look-up finishes with an empty resource and no request.
  void disabledOrUnconfiguredAsksNothing() {
    AttachmentCache idle;  // never started: no folder
    serveEcho();
    idle.setDaemonBase(server->baseUrl());
    auto f = idle.resourceFor("/attachments/x1");
    QVERIFY(finish(f));
    QVERIFY(!f.result());
    cache->setDaemonBase(QString());
    QVERIFY(!get("/attachments/x1"));
    QVERIFY(server->requests().isEmpty());
  }

  // The size limit holds for images only. An image of 2097152 bytes (2 * 1024 * 1024) is still
  // kept and one of 3000000 is not, while a PDF of 3000000 bytes is.
  void seeding_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("kept");
    QTest::newRow("small image") << "image/png" << 1000 << true;
    QTest::newRow("image of 2 MiB") << "image/png" << 2097152 << true;
    QTest::newRow("image of 3 MB") << "image/jpeg" << 3000000 << false;
    QTest::newRow("PDF of 3 MB") << "application/pdf" << 3000000 << true;
    QTest::newRow("no type") << "" << 10 << true;
  }
  void seeding() {
    QFETCH(QString, type);
    QFETCH(int, size);
    QFETCH(bool, kept);
    serveEcho();
    const QByteArray bytes(size, 's');
    QVERIFY(finish(cache->seed("/attachments/up1", bytes, type)));
    const Resource full = get("/attachments/up1");
    QVERIFY(full);
    // A kept seed answers the full-size look-up from disk; a refused one costs one ordinary
    // download.
    QCOMPARE(server->requests().size(), kept ? 0 : 1);
    if (kept) {
      QCOMPARE(full->bytes, bytes);
      QCOMPARE(full->contentType, type.isEmpty() ? QString("application/octet-stream") : type);
    }
    // Thumbnails are still fetched once.
    QVERIFY(get("/attachments/up1", std::nullopt, 400));
    // The seed fills only the full-size file, so width 400 is still fetched. The last request is
    // the one compared, because a refused seed has already caused another before it.
    QCOMPARE(server->requests().last().rawQuery, QByteArray("w=400"));
  }

  // Paths of the wrong shape are dropped quietly: the future finishes as usual, and nothing is
  // written.
  void seedingIgnoresOtherPaths() {
    QVERIFY(finish(cache->seed("/attachments/../x", "b", "text/plain")));
    QVERIFY(finish(cache->seed("/files/x", "b", "text/plain")));
    QVERIFY(QDir(cache->serverDirectory()).entryList(QDir::Files).isEmpty());
  }

  // A media link loses its scheme, host and query, leaving the path the cache works with; text of
  // another kind comes back unchanged.
  void attachPaths_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("path");
    QTest::newRow("media link") << "corvelmedia://m/attachments/ab12?w=400" << "/attachments/ab12";
    QTest::newRow("plain path") << "/attachments/ab12" << "/attachments/ab12";
    QTest::newRow("web address") << "https://example.com/a.png" << "https://example.com/a.png";
  }
  void attachPaths() {
    QFETCH(QString, url);
    QFETCH(QString, path);
    QCOMPARE(AttachmentCache::attachPath(url), path);
  }

  void thumbSources() {
    auto resolver = [](const QString& ref) { return "http://server" + QString(ref.startsWith('/') ? "" : "/") + ref; };
    QVERIFY(!attachmentThumb("", resolver));
    QCOMPARE(*attachmentThumb("attachments/ab", resolver), ThumbSource(AttachmentImage{"/attachments/ab", 400}));
    QCOMPARE(*attachmentThumb("/attachments/ab/poster", resolver),
             ThumbSource(AttachmentImage{"/attachments/ab/poster", 400}));
    QCOMPARE(*attachmentThumb("https://cdn.example/x.png", resolver), ThumbSource(NetworkImage{"https://cdn.example/x.png"}));
    QCOMPARE(*attachmentThumb("media/x.png", resolver), ThumbSource(NetworkImage{"http://server/media/x.png"}));
  }
};

// QImage works without a GUI application, so a QCoreApplication is enough even for the tests that
// decode pictures.
QTEST_GUILESS_MAIN(TestAttachmentCache)
#include "tst_attachment_cache.moc"
