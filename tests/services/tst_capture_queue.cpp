/*
 * Runs CaptureQueue against a real temporary folder, a scripted HTTP server and a local note
 * database, and checks what is sent, what is stored and which files stay behind. A typical test
 * writes JSON envelopes and images into the queue folder, drains it, then compares the returned
 * count with the server's recorded requests and the folder listing. The server's answers depend on
 * fields that init resets, so a test sets them before it drains. Draining with a server posts the
 * envelopes; draining without one turns them into local notes.
 */
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/services/app_group.h"
#include "app/services/capture_queue.h"
#include "platform/method_channel.h"
#include "support/api_test_env.h"
#include "support/library_dir.h"
#include "support/recording_messenger.h"
#include "support/test_files.h"
#include "support/test_images.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

namespace {
// QVERIFY returns from the function it stands in, so it needs a void helper. A failed write marks
// the test as failed, but the caller still runs on.
void writeFile(const QString& path, const QByteArray& bytes) { QVERIFY(writeTestFile(path, bytes)); }
void age(const QString& path, int seconds) {
  QFile f(path);
  // setFileTime needs an open file, and ReadWrite keeps the contents, where WriteOnly alone would
  // truncate the envelope.
  QVERIFY(f.open(QIODevice::ReadWrite));
  QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}
}  // namespace

class TestCaptureQueue : public QObject {
  Q_OBJECT

  TemporaryLibraryDir libraryDir;
  // Parent of the queue folder, so that a test can put a file just outside the queue and see that
  // it is left alone.
  std::unique_ptr<QTemporaryDir> container;
  std::unique_ptr<ApiTestEnv> env;
  std::shared_ptr<LocalStore> store;
  // -1 never matches, because the count compared with it starts at 1.
  int captureFailsAt = -1;  // the capture call (1-based) answered with 500
  int uploadStatus = 200;
  int captureDelayMs = 0;

  QString queueDir() const { return container->filePath("capture_queue"); }
  // Returns the full path so that a test can change the file's age afterwards.
  QString envelope(const QString& name, const QByteArray& json) {
    const QString path = queueDir() + "/" + name;
    writeFile(path, json);
    return path;
  }
  QStringList queued() const { return QDir(queueDir()).entryList(QDir::Files, QDir::Name); }
  // Builds a new CaptureQueue for each call, so a second drain in a test knows only what is on
  // disk. -100 cannot be a count of envelopes, so a drain that does not finish fails whichever
  // number the test expects.
  int drain(bool configured) {
    CaptureQueue queue(queueDir());
    auto f = queue.drain(configured, CaptureQueue::pushWith(env->client), store, CaptureQueue::uploadWith(env->client));
    if (!finish(f)) return -100;
    return f.result();
  }

 private slots:
  void init() {
    container = std::make_unique<QTemporaryDir>();
    QDir().mkpath(queueDir());
    env = std::make_unique<ApiTestEnv>();
    captureFailsAt = -1;
    uploadStatus = 200;
    captureDelayMs = 0;
    env->server.route("POST", "/api/capture", [this](const Request&) {
      // The request being answered is already in this list, so n is 1 during the first call.
      const int n = env->server.requestsTo("/api/capture").size();
      if (n == captureFailsAt) return Response::json(QByteArray("{\"error\":\"busy\"}"), 500);
      Response ok = Response::json(QByteArray("{\"id\":\"S1\",\"title\":\"x\",\"body\":\"# x\",\"tags\":[]}"));
      ok.delayMs = captureDelayMs;
      return ok;
    });
    env->server.route("POST", "/api/assets", [this](const Request& r) {
      if (uploadStatus != 200) return Response::json(QByteArray("{}"), uploadStatus);
      const QString name = r.query.queryItemValue("filename");
      // The address is built from the name up to its first dot, so shot.jpg becomes
      // /attachments/up-shot and the test can tell which upload ended up in the capture.
      return Response::json(QJsonObject{{"url", "/attachments/up-" + name.section('.', 0, 0)},
                                        {"filename", name},
                                        {"content_type", QString(r.header("content-type"))},
                                        {"kind", "image"}});
    });
    store = LocalStore::open("corvel.db");
  }
  void cleanup() {
    // The fixture lets go of the store before the database file is deleted, and the next init then
    // opens an empty one.
    store.reset();
    LocalStore::deleteDatabaseFile("corvel.db");
    env.reset();
    container.reset();
  }

  // Order goes by character code: 'B' sorts before 'b', so B.json is sent first although it was
  // written second. The suffix match is case-sensitive, which leaves notes.JSON in place and out
  // of the count. The two names need a file system that tells case apart.
  void withServerSendsEnvelopesInPathOrder() {
    envelope("b.json", "{\"url\":\"https://b.example\",\"n\":720.0}");
    envelope("B.json", "{\"title\":\"Upper first\"}");
    envelope("notes.JSON", "{\"title\":\"not an envelope\"}");
    writeFile(queueDir() + "/stray.png", "x");
    QCOMPARE(drain(true), 2);
    const auto sent = env->server.requestsTo("/api/capture");
    QCOMPARE(sent.size(), 2);
    // The number 720.0 must not come out as 720, which a parse and rewrite through a plain double
    // could do.
    QCOMPARE(sent[0].body, QByteArray("{\"title\":\"Upper first\"}"));
    // Unchanged, key order kept.
    const QByteArray unchanged = "{\"url\":\"https://b.example\",\"n\":720.0}";
    QCOMPARE(sent[1].body, unchanged);
    QCOMPARE(queued(), QStringList({"notes.JSON", "stray.png"}));
  }

  void localImagesAreUploadedFirst() {
    const QByteArray png = pngBytes();
    writeFile(queueDir() + "/shot.jpg", png);  // a PNG, whatever its name says
    writeFile(container->filePath("outside.png"), "must stay");
    // The same name exists inside and outside the queue. "../outside.png" is cut to its last part,
    // so the copy in the queue is uploaded and the one in the parent folder survives the clean-up.
    writeFile(queueDir() + "/outside.png", png);
    envelope("a.json", "{\"title\":\"T\",\"images\":[\"https://web/x.png\"],\"local_images\":[\"shot.jpg\",\"../outside.png\",\"\"],\"tags\":[\"t\"]}");
    QCOMPARE(drain(true), 1);
    const auto uploads = env->server.requestsTo("/api/assets");
    // Three names are listed but the empty one is passed over, which leaves two uploads.
    QCOMPARE(uploads.size(), 2);
    QCOMPARE(uploads[0].query.queryItemValue("filename"), QString("shot.jpg"));
    QCOMPARE(uploads[0].header("content-type"), QByteArray("image/png"));
    QCOMPARE(uploads[0].body, png);
    QCOMPARE(uploads[1].query.queryItemValue("filename"), QString("outside.png"));
    const auto sent = env->server.requestsTo("/api/capture");
    QCOMPARE(sent.size(), 1);
    // Uploaded addresses are appended after the images already there, local_images is dropped, and
    // the other keys keep their places.
    const QByteArray merged =
        "{\"title\":\"T\",\"images\":[\"https://web/x.png\",\"/attachments/up-shot\",\"/attachments/up-outside\"],\"tags\":[\"t\"]}";
    QCOMPARE(sent[0].body, merged);
    QVERIFY(queued().isEmpty());
    QVERIFY(QFile::exists(container->filePath("outside.png")));
  }

  void failingSecondEnvelopeStopsTheDrain() {
    envelope("1.json", "{\"title\":\"one\"}");
    envelope("2.json", "{\"title\":\"two\"}");
    envelope("3.json", "{\"title\":\"three\"}");
    // The first drain makes captures 1 and 2 and stops there, so 3.json stays queued behind the
    // failed envelope. The second drain makes captures 3 and 4, which no longer match this value,
    // so it needs no reset.
    captureFailsAt = 2;
    QCOMPARE(drain(true), 1);
    QCOMPARE(queued(), QStringList({"2.json", "3.json"}));
    QCOMPARE(drain(true), 2);  // the next drain takes them, in order
    QVERIFY(queued().isEmpty());
  }

  // A refused upload ends the drain before any capture is posted. The later envelope has no images
  // of its own, yet it waits too, which keeps the sending order.
  void failedUploadKeepsEnvelopeAndImages() {
    uploadStatus = 401;
    writeFile(queueDir() + "/i.png", pngBytes());
    envelope("a.json", "{\"local_images\":[\"i.png\"]}");
    envelope("b.json", "{\"title\":\"later\"}");
    QCOMPARE(drain(true), 0);
    QCOMPARE(queued(), QStringList({"a.json", "b.json", "i.png"}));
    QVERIFY(env->server.requestsTo("/api/capture").isEmpty());
  }

  void withoutServerWritesLocalInboxNotes() {
    envelope("a.json", "{\"title\":\"  Page  \",\"url\":\"https://www.example.com/a\",\"tags\":[\"read\",\"x\"]}");
    // Needs an upload, so it cannot become a local note. Unlike a server failure, it does not hold
    // up c.json behind it.
    envelope("b.json", "{\"local_images\":[\"i.png\"]}");
    writeFile(queueDir() + "/i.png", "img");
    envelope("c.json", "{\"selection\":\"s\"}");
    QCOMPARE(drain(false), 2);
    QVERIFY(env->server.requests().isEmpty());
    QCOMPARE(queued(), QStringList({"b.json", "i.png"}));  // waits for a server
    const QList<Note> notes = store->listNotes();
    QCOMPARE(notes.size(), 2);
    // Picks the note by title, so the test does not depend on the order listNotes returns.
    const Note page = notes[0].title == "Page" ? notes[0] : notes[1];
    QCOMPARE(page.body.value(), QString("# Page\n\n[Page](https://www.example.com/a)\n"));
    QCOMPARE(page.tags, QStringList({"read", "x", "source:web-clip"}));
    QCOMPARE(page.status.value(), QString("inbox"));
    QVERIFY(!page.dueAtIso && !page.reminderAtIso);
    // Both notes are still marked as changed locally, ready for a later sync.
    QCOMPARE(store->dirtyNotePayloads().size(), 2);
  }

  // Age decides what happens to an envelope that does not parse to an object: the fresh one stays,
  // while those 120 seconds old are removed without being counted. The 2 drained are ok.json and
  // utf.json.
  void unreadableEnvelopes() {
    const QString fresh = envelope("fresh.json", "{\"title\":\"half writ");
    const QString stale = envelope("stale.json", "{\"title\":\"half writ");
    const QString list = envelope("list.json", "[\"not\", \"an\", \"object\"]");
    const QString utf = envelope("utf.json", "{\"title\":\"\xff\xfe\"}");
    age(stale, 120);
    age(list, 120);
    age(utf, 120);
    envelope("ok.json", "{\"title\":\"fine\"}");
    // Broken UTF-8 is read with replacement characters: the clip keeps what can be read.
    QCOMPARE(drain(true), 2);
    QCOMPARE(queued(), QStringList({"fresh.json"}));  // the clipper may still be writing it
  }

  void missingQueueIsEmpty() {
    QDir(queueDir()).removeRecursively();
    QCOMPARE(drain(true), 0);
    QVERIFY(!QDir(queueDir()).exists());  // never created by us
  }

  void oneDrainAtATime() {
    // Holds the first capture open long enough for the other two calls to arrive during the run.
    // All three must go to the same queue object, so the drain helper is not used here.
    captureDelayMs = 150;
    envelope("1.json", "{\"title\":\"one\"}");
    CaptureQueue queue(queueDir());
    auto run = [&] {
      return queue.drain(true, CaptureQueue::pushWith(env->client), store, CaptureQueue::uploadWith(env->client));
    };
    auto first = run();
    envelope("2.json", "{\"title\":\"two\"}");  // arrives while the first drain runs
    auto second = run();
    auto third = run();
    QVERIFY(finish(first) && finish(second) && finish(third));
    QCOMPARE(first.result(), 1);
    QCOMPARE(second.result(), 1);
    // Had the third call started a run of its own, it would have found an empty folder and
    // returned 0.
    QCOMPARE(third.result(), 1);  // the same one further run
    QCOMPARE(env->server.requestsTo("/api/capture").size(), 2);
    QVERIFY(queued().isEmpty());
  }

  void localWriteFailureFailsTheDrain() {
    envelope("a.json", "{\"title\":\"x\"}");
    LocalStore::deleteDatabaseFile("corvel.db");  // the store is closed under the drain
    CaptureQueue queue(queueDir());
    auto f = queue.drain(false, CaptureQueue::pushWith(env->client), store, CaptureQueue::uploadWith(env->client));
    // The failure has to arrive through the future, not as a count of 0, and the envelope must
    // outlive it.
    QVERIFY(finish(f));
    QVERIFY(failureOf(f));
    QCOMPARE(queued(), QStringList({"a.json"}));
  }

  void bodies_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("body");
    QTest::newRow("nothing") << QByteArray("{}") << "# Captured\n\n";
    QTest::newRow("host without www") << QByteArray("{\"url\":\"https://www.example.org/path?q#f\"}")
                                      << "# example.org\n\n[example.org](https://www.example.org/path?q#f)\n";
    QTest::newRow("port and user stay") << QByteArray("{\"url\":\"http://me@www.host:8080?x\"}")
                                        << "# me@www.host:8080\n\n[me@www.host:8080](http://me@www.host:8080?x)\n";
    QTest::newRow("address without scheme") << QByteArray("{\"url\":\"example.org/page\"}")
                                            << "# example.org/page\n\n[example.org/page](example.org/page)\n";
    QTest::newRow("selection of two lines") << QByteArray("{\"title\":\"T\",\"selection\":\"first\\nsecond\",\"text\":\"more\"}")
                                            << "# T\n\n> first\n> second\n\nmore\n\n";
    // The comparison ignores outer white space: " same " and "same\n" both trim to "same", so the
    // text is not repeated below the quote.
    QTest::newRow("text equal to selection") << QByteArray("{\"title\":\"T\",\"selection\":\" same \",\"text\":\"same\\n\"}")
                                             << "# T\n\n> same\n\n";
    // A blank entry is dropped, but " a.png " is written with its spaces, so trimming serves only
    // the blank test.
    QTest::newRow("images") << QByteArray("{\"title\":\"T\",\"images\":[\" a.png \",\"  \",\"b.png\"]}")
                            << "# T\n\n![]( a.png )\n![](b.png)\n";
  }
  void bodies() {
    QFETCH(QByteArray, json);
    QFETCH(QString, body);
    QCOMPARE(CaptureQueue::localNoteBody(Json::parse(json.toStdString())), body);
  }

  void emptyLocalImageNamesCountAsNone() {
    // Both names have an empty last part, so nothing is left to upload and the envelope need not
    // wait.
    envelope("a.json", "{\"title\":\"x\",\"local_images\":[\"\", \"dir/\"]}");
    QCOMPARE(drain(false), 1);  // a local note, not kept for a server
  }

  void openAsksTheRunner() {
    RecordingMessenger messenger;
    AppGroup::setMessenger(&messenger);
    // The handler captures this by reference, so changing it later makes the same handler answer
    // null, which must give an empty result and not a failure.
    QCborValue answer = QCborValue(container->path());
    MethodChannel(&messenger, "corvel/appgroup").setMethodCallHandler([&answer](const MethodCall&, auto respond) {
      respond(MethodResult::value(answer));
    });
    auto opened = CaptureQueue::open();
    QVERIFY(finish(opened));
    QCOMPARE(opened.result()->dir(), queueDir());
    answer = QCborValue(QCborValue::Null);
    auto none = CaptureQueue::open();
    QVERIFY(finish(none));
    QVERIFY(!none.result());
    // AppGroup holds a pointer to a local object, so it is cleared before that object goes out of
    // scope.
    AppGroup::setMessenger(nullptr);
  }
};

QTEST_GUILESS_MAIN(TestCaptureQueue)
#include "tst_capture_queue.moc"
