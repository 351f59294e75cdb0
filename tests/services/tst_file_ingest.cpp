/*
 * Checks how dropped files and folders become notes: which paths FileIngest collects, how it finds
 * their type and text, and which requests and notices createNotes produces. Paths go through
 * collect, whose files are then handed to createNotes together with a client, a recording screen
 * and, in one test, a sync engine. The folder tree is built once and shared, while the server and
 * its counters are made anew for each test. The server numbers the notes it creates, so expected
 * ids follow the order of successful requests.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include "app/api/sync_engine.h"
#include "app/data/local_store.h"
#include "app/services/file_ingest.h"
#include "support/api_test_env.h"
#include "support/library_dir.h"
#include "support/peak_memory.h"
#include "support/recording_screen.h"
#include "support/test_files.h"
#include "support/test_images.h"
#include "support/test_wait.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

namespace {
// QVERIFY can only return from a void function, so a failed write is recorded here while the
// caller carries on.
void put(const QString& path, const QByteArray& bytes) { QVERIFY(writeTestFile(path, bytes)); }
QStringList names(const QList<IngestFile>& files) {
  QStringList out;
  for (const IngestFile& f : files) out << f.name;
  return out;
}
}  // namespace

class TestFileIngest : public QObject {
  Q_OBJECT

  TemporaryLibraryDir libraryDir;
  // Lives as long as the test object. Tests add their extra files beside the drop folder, not in
  // it, so that the expected folder listing stays the same.
  QTemporaryDir scratch;
  std::unique_ptr<ApiTestEnv> env;
  // Counts only the notes the server accepted; a refused one uses up no id.
  int notesMade = 0;
  int uploadStatus = 200;

  QString folder() const { return scratch.filePath("drop"); }

  // "METHOD path?query body" of every note and upload request (not the sync run's).
  QStringList wire() const {
    QStringList out;
    for (const Request& r : env->server.requests()) {
      // GET requests and the batch call are left out because a sync run may add them at any
      // moment, which would make the list depend on timing.
      if (r.method == "GET" || !(r.path.startsWith("/api/notes") || r.path == "/api/assets")) continue;
      if (r.path == "/api/notes/batch") continue;
      QString line = r.method + " " + r.path;
      if (!r.rawQuery.isEmpty()) line += "?" + QString(r.rawQuery);
      // Uploads show their type and size in place of the body, which may be binary.
      if (r.path == "/api/assets")
        line += " [" + r.header("content-type") + ", " + QString::number(r.body.size()) + " bytes]";
      else if (!r.body.isEmpty())
        line += " " + QString(r.body);
      out << line;
    }
    return out;
  }

  // Gives an empty list when the collection does not finish, so a comparison with expected names
  // fails.
  QList<IngestFile> collected(const QStringList& paths) {
    auto f = FileIngest::collect(paths);
    if (!finish(f)) return {};
    return f.result().files;
  }

 private slots:
  // Each entry stands for a rule of the folder walk: hidden names, resource folders, programs,
  // scripts, empty files and links are to be left out, the rest kept. The bytes matter too:
  // latin.txt is not valid UTF-8, and clip.mp4 is all zeros, so only its name can tell its type.
  void initTestCase() {
    put(folder() + "/.hidden.md", "# hidden");
    put(folder() + "/.hiddendir/inside.md", "inside");
    put(folder() + "/PROSE.TXT", "Just prose.\n");
    put(folder() + "/__MACOSX/x.md", "# resource fork");
    put(folder() + "/a-heading.markdown", "\n\n  # Own heading\ntext");
    put(folder() + "/doc.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n");
    put(folder() + "/empty.md", "");
    put(folder() + "/latin.txt", "caf\xe9 \x80 na\xefve");
    put(folder() + "/letter.rtf", "{\\rtf1\\ansi hello}");
    put(folder() + "/pic.png", pngBytes());
    put(folder() + "/run.SH", "#!/bin/sh");
    put(folder() + "/tool.exe", "MZ");
    put(folder() + "/sub/clip.mp4", QByteArray(64, '\0'));
    put(scratch.filePath("outside.md"), "# outside");
    QVERIFY(QFile::link(scratch.filePath("outside.md"), folder() + "/link.md"));
  }

  void init() {
    env = std::make_unique<ApiTestEnv>();
    notesMade = 0;
    uploadStatus = 200;
    env->server.route("POST", "/api/notes", [this](const Request& r) {
      const QJsonObject in = r.json().toObject();
      // Returns before the counter moves, so the next accepted note still gets the next number.
      if (in.value("body").toString().contains("FAIL")) return Response::json(QByteArray("{\"error\":\"no\"}"), 500);
      return Response::json(QJsonObject{{"id", QString("N%1").arg(++notesMade)},
                                        {"body", in.value("body")},
                                        {"tags", in.value("tags")}});
    });
    env->server.route("POST", "/api/assets", [this](const Request& r) {
      if (uploadStatus != 200) return Response::json(QByteArray("{}"), uploadStatus);
      return Response::json(QJsonObject{{"url", "/attachments/" + r.query.queryItemValue("filename").section('.', 0, 0)},
                                        {"filename", r.query.queryItemValue("filename")},
                                        {"content_type", QString(r.header("content-type"))},
                                        {"kind", "file"}});
    });
    // Echoes the update with the id taken from the last part of the path, so /api/notes/N3 answers
    // with id N3.
    env->server.routePrefix("PUT", "/api/notes/", [](const Request& r) {
      QJsonObject out = r.json().toObject();
      out.insert("id", r.path.section('/', -1));
      return Response::json(out);
    });
  }
  void cleanup() { env.reset(); }

  void skippedNames_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("skipped");
    QTest::newRow("plain") << "/a/b/note.md" << false;
    QTest::newRow("hidden file") << "/a/.note.md" << true;
    // A dot counts only in the last part of the path, whereas __MACOSX counts as a parent folder
    // too. The extension test ignores case, and "so.txt" passes because only its extension is
    // looked at.
    QTest::newRow("in hidden folder") << "/a/.git/note.md" << false;
    QTest::newRow("resource folder") << "/a/__MACOSX/note.md" << true;
    QTest::newRow("program") << "/a/setup.EXE" << true;
    QTest::newRow("script") << "/a/build.zsh" << true;
    QTest::newRow("library") << "/a/libx.so" << true;
    QTest::newRow("disk image") << "/a/x.dmg" << true;
    QTest::newRow("no extension") << "/a/Makefile" << false;
    QTest::newRow("empty base name") << "/a/" << true;
    QTest::newRow("so in name only") << "/a/so.txt" << false;
  }
  void skippedNames() {
    QFETCH(QString, path);
    QFETCH(bool, skipped);
    QCOMPARE(FileIngest::skipName(path), skipped);
  }

  void folderIsCollectedInListingOrder() {
    const auto files = collected({folder()});
    // Upper case comes before lower case, and a subfolder's files appear where the folder itself
    // sorts: .hiddendir gives inside.md first, sub gives clip.mp4 last. A hidden folder is entered
    // even though a hidden file is skipped. The link in the folder is missing from the list, but
    // the same link is accepted when named directly.
    QCOMPARE(names(files), QStringList({"inside.md", "PROSE.TXT", "a-heading.markdown", "doc.pdf", "latin.txt",
                                         "letter.rtf", "pic.png", "clip.mp4"}));
    // Collecting leaves the type open; ct() works it out when it is needed.
    for (const IngestFile& f : files) QVERIFY(f.type.isEmpty());
    // A link given by the user counts as what it points to; a missing path gives nothing.
    QCOMPARE(names(collected({folder() + "/link.md", scratch.filePath("missing.md"), ""})), QStringList({"link.md"}));
  }

  void sizeLimit() {
    const QString path = scratch.filePath("big.bin");
    QFile big(path);
    QVERIFY(big.open(QIODevice::WriteOnly));
    // Resizing sets the length without writing the data. The limit is inclusive: exactly
    // kMaxFileBytes is read, one byte more is refused.
    QVERIFY(big.resize(FileIngest::kMaxFileBytes));
    big.close();
    QVERIFY(FileIngest::_readFile(path).has_value());
    QVERIFY(QFile(path).resize(FileIngest::kMaxFileBytes + 1));
    QVERIFY(!FileIngest::_readFile(path).has_value());
    QFile::remove(path);
  }

  // A folder is read a file at a time as each one's note is made, not whole up front; a
  // file over the limit is left on disk unread, and the last notice says how many were
  // skipped and why.
  void filesOverTheLimitAreSkippedUnreadAndNamed_data() {
    QTest::addColumn<QStringList>("small");
    QTest::addColumn<int>("large");
    QTest::addColumn<QStringList>("notices");
    // The skipped file is not part of the 2 in the progress notice, only of the closing one. When
    // nothing is left to import, as in the next row, there is no progress notice to show or hide.
    QTest::newRow("one of three too large")
        << QStringList{"one.md", "two.txt"} << 1
        << QStringList{"show Importing 2 files…", "hide",
                       "show Imported 2 notes. Skipped 1 file larger than 80 MiB."};
    QTest::newRow("all too large") << QStringList{} << 2
                                   << QStringList{
                                          "show Nothing to import. Skipped 2 files larger than 80 MiB."};
  }
  void filesOverTheLimitAreSkippedUnreadAndNamed() {
    QFETCH(QStringList, small);
    QFETCH(int, large);
    QFETCH(QStringList, notices);
    QTemporaryDir dir;
    for (const QString& name : small) put(dir.filePath(name), "# " + name.toUtf8());
    // Sparse: a gigabyte the disk need not hold, and that memory would show if read.
    constexpr qint64 kHuge = qint64(1) << 30;
    for (int i = 0; i < large; ++i) {
      QFile huge(dir.filePath(QString("huge%1.bin").arg(i)));
      QVERIFY(huge.open(QIODevice::WriteOnly));
      QVERIFY(huge.resize(kHuge));
    }
    // Tells whether the peak can be measured here; if not, the memory check at the end is left out
    // and the rest still counts.
    const bool peakKnown = PeakMemory::reset();
    const qint64 before = PeakMemory::bytes();
    auto f = FileIngest::collect({dir.path()});
    QVERIFY(finish(f));
    const FileIngest::Collected dropped = f.result();
    QCOMPARE(names(dropped.files), small);
    QCOMPARE(dropped.tooLarge, large);
    for (const IngestFile& file : dropped.files) QVERIFY(file.bytes.isEmpty());  // read in its turn
    RecordingScreen screen;
    // Passes no sync engine, no callback and no folder name; the count of skipped files goes in
    // separately because those files are not in the list.
    auto made = FileIngest::createNotes(env->client, &screen, nullptr, dropped.files, {}, std::nullopt,
                                        dropped.tooLarge);
    QVERIFY(finish(made));
    QCOMPARE(made.result(), small.size());
    QCOMPARE(screen.notices, notices);
    QStringList bodies;
    for (const Request& r : env->server.requestsTo("/api/notes"))
      bodies << r.json().toObject().value("body").toString();
    QStringList expected;
    for (const QString& name : small) expected << "# " + name;
    QCOMPARE(bodies, expected);
    // A quarter of the size, 256 MiB, leaves room for ordinary use, while reading even one of the
    // 1 GiB files would go well past it.
    if (peakKnown) QVERIFY2(PeakMemory::bytes() - before < kHuge / 4, "a file over the limit was read");
  }

  void unreadableFolderFails() {
    // Permissions do not stop root, so the listing would succeed and the test would fail for no
    // good reason.
    if (geteuid() == 0) QSKIP("root reads every folder");
    const QString locked = scratch.filePath("locked");
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    auto f = FileIngest::collect({locked});
    QVERIFY(failureOf(f));
    // Gives the rights back so that the temporary folder can be removed at the end.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  void dropTakesLocalFilesOnly() {
    QMimeData drop;
    // The web address is dropped without a download or an error, and the local file beside it is
    // still taken.
    drop.setUrls({QUrl("https://example.com/x.md"), QUrl::fromLocalFile(folder() + "/PROSE.TXT")});
    auto f = FileIngest::fromDrop(drop);
    QVERIFY(finish(f));
    QCOMPARE(names(f.result().files), QStringList({"PROSE.TXT"}));
    QMimeData empty;
    empty.setText("no files");
    QVERIFY(FileIngest::fromDrop(empty).result().files.isEmpty());
  }

  void contentTypes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("ct");
    // The rows follow the order of precedence: a given type, then a signature in the bytes, then
    // the extension, then the general binary type. In the second row a PNG called photo.txt is
    // therefore image/png.
    QTest::newRow("given type wins") << "x.bin" << QByteArray("abc") << "image/heic" << "image/heic";
    QTest::newRow("bytes over name") << "photo.txt" << pngBytes() << "" << "image/png";
    QTest::newRow("name") << "clip.mp4" << QByteArray(8, '\0') << "" << "video/mp4";
    QTest::newRow("nothing known") << "blob" << QByteArray(8, '\x01') << "" << "application/octet-stream";
  }
  void contentTypes() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QFETCH(QString, ct);
    QCOMPARE((IngestFile{name, bytes, type}.ct()), ct);
  }

  void folderBecomesNotes() {
    auto store = LocalStore::open("corvel.db");
    // Keeps a pointer to the client, which belongs to env. Being a local, the engine is gone
    // before cleanup destroys env.
    SyncEngine engine(&env->client, store, nullptr);
    RecordingScreen screen;
    QStringList firsts;
    auto made = FileIngest::createNotes(env->client, &screen, &engine, collected({folder()}),
                                        [&](const Note& n) { firsts << n.id; });
    QVERIFY(finish(made));
    QCOMPARE(made.result(), 8);
    // The callback runs for the first note only, although eight are made.
    QCOMPARE(firsts, QStringList({"N1"}));
    QCOMPARE(screen.notices, QStringList({"show Importing 8 files…", "hide", "show Imported 8 notes."}));
    // One expected request a line; {png} stands for the size of the PNG.
    QFile expectedFile(QFINDTESTDATA("services/data/ingest_wire.txt"));
    QVERIFY(expectedFile.open(QIODevice::ReadOnly));
    QStringList expected = QString::fromUtf8(expectedFile.readAll()).split('\n', Qt::SkipEmptyParts);
    // The encoded size may differ between image library builds, so it is filled in from the same
    // bytes the test wrote.
    for (QString& line : expected) line.replace("{png}", QString::number(pngBytes().size()));
    QCOMPARE(wire(), expected);
    // The new server notes are pulled into the store by a sync run.
    QTRY_VERIFY(!env->server.requestsTo("/sync/head").isEmpty());
  }

  void oneFailureOfThree() {
    RecordingScreen screen;
    QStringList firsts;
    const QList<IngestFile> files = {{"a.md", "# A", ""}, {"b.md", "# FAIL", ""}, {"c.md", "# C", ""}};
    // The second file is refused, yet the third is still tried, which gives 2 notes. The folder
    // name is trimmed before it becomes a tag: "  inbox/drop " is sent as "inbox/drop".
    auto made = FileIngest::createNotes(env->client, &screen, nullptr, files, [&](const Note& n) { firsts << n.id; },
                                        QString("  inbox/drop "));
    QVERIFY(finish(made));
    QCOMPARE(made.result(), 2);
    QCOMPARE(firsts, QStringList({"N1"}));
    QCOMPARE(screen.notices.last(), QString("show Imported 2 notes."));
    QCOMPARE(env->server.requestsTo("/api/notes").first().body, QByteArray("{\"body\":\"# A\",\"tags\":[\"inbox/drop\"]}"));
  }

  void failedUploadLeavesPlaceholder() {
    // A file that is not text takes three steps: create a note, upload the file, then update the
    // note. Refusing the upload stops it after the first, so no request for N1 follows and the
    // file does not count as imported.
    uploadStatus = 413;
    RecordingScreen screen;
    auto made = FileIngest::createNotes(env->client, &screen, nullptr, {{"x.zip", "PK\x03\x04", ""}}, {});
    QVERIFY(finish(made));
    QCOMPARE(made.result(), 0);
    QCOMPARE(env->server.requestsTo("/api/notes").size(), 1);  // the placeholder stays on the server
    QVERIFY(env->server.requestsTo("/api/notes/N1").isEmpty());
  }

  void noticesAndEdges() {
    RecordingScreen screen;
    QCOMPARE(FileIngest::createNotes(env->client, &screen, nullptr, {}, {}).result(), 0);
    QCOMPARE(screen.notices, QStringList({"show Nothing to import."}));

    screen.notices.clear();
    // The progress notice is hidden even when every file fails, and the closing notice then
    // reports the failure without a number.
    auto none = FileIngest::createNotes(env->client, &screen, nullptr, {{"f.md", "FAIL", ""}}, {});
    QVERIFY(finish(none));
    QCOMPARE(screen.notices, QStringList({"show Importing 1 file…", "hide", "show Could not import those files."}));

    // A screen that has gone shows nothing, but the first note is still handed on.
    screen.notices.clear();
    screen.shown = false;
    QStringList firsts;
    auto quiet = FileIngest::createNotes(env->client, &screen, nullptr, {{"one.md", "# One", ""}},
                                         [&](const Note& n) { firsts << n.id; });
    QVERIFY(finish(quiet));
    QCOMPARE(quiet.result(), 1);
    QVERIFY(screen.notices.isEmpty());
    QCOMPARE(firsts.size(), 1);

    screen.shown = true;
    // Saving empty settings leaves the client without a server. This comes last because later
    // imports in this test would be turned away; the next init builds a new client.
    QVERIFY(finish(env->client.saveConfig(QString(), QString())));
    QCOMPARE(FileIngest::createNotes(env->client, &screen, nullptr, {{"one.md", "# One", ""}}, {}).result(), 0);
    QCOMPARE(screen.notices.last(), QString("show Connect a daemon to import files."));
  }

  void decoding() {
    QCOMPARE(FileIngest::utf8String("caf\xc3\xa9"), QString::fromUtf8("café"));
    // Invalid UTF-8 gives an empty string here, not replacement characters, which lets noteText
    // fall back to another encoding.
    QCOMPARE(FileIngest::utf8String("caf\xe9"), QString());
    // Read as Windows-1252, 0x93 and 0x94 are curly quotes; in Latin-1 they would be control
    // characters. Valid UTF-8 with a byte order mark loses the mark, so that the heading starts
    // the text.
    QCOMPARE(FileIngest::noteText("caf\xe9 \x93quoted\x94"), QString::fromUtf8("café “quoted”"));
    QCOMPARE(FileIngest::noteText("\xef\xbb\xbf# With mark"), QString("# With mark"));
  }
};

// Supplies an event loop without a display; the screen used here only records its notices.
QTEST_GUILESS_MAIN(TestFileIngest)
#include "tst_file_ingest.moc"
