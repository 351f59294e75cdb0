/*
 * Drives export and import of notes through Portation, with a local HTTP server, scripted folder
 * and tag answers, and a screen that records its notices. An export picks a folder, fetches an
 * archive and unpacks it there; an import picks a folder, asks for a tag, zips the accepted files,
 * posts them and then calls the sync callback. The tests look at both ends: the requests and
 * archives that reach the server, and the files and notices that come out. The pickers, tag asker
 * and clock are process-wide hooks, set once for the class, while init() empties the answers and
 * records between tests.
 */
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/services/portation.h"
#include "app/api/api_exception.h"
#include "app/util/time_utils.h"
#include "app/util/zip_archive.h"
#include "platform/stand_ins.h"
#include "support/api_test_env.h"
#include "support/fake_pickers.h"
#include "support/recording_screen.h"
#include "support/test_files.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

namespace {
// QVERIFY returns from this helper and not from its caller, so a failed write marks the test as
// failed but the test's next lines still run.
void put(const QString& path, const QByteArray& bytes) { QVERIFY(writeTestFile(path, bytes)); }

struct Part {
  QString name;
  QString filename;
  QByteArray contentType;
  QByteArray body;
};
// The parts of a multipart/form-data body.
QList<Part> partsOf(const Request& request) {
  const QByteArray type = request.header("content-type");
  // The boundary comes from the request's own header: the 9 skips "boundary=", the quotes around
  // the value are dropped, and the two leading dashes are those that delimiters carry in the body.
  const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9).replace("\"", "");
  QList<Part> parts;
  qsizetype at = request.body.indexOf(boundary);
  while (at >= 0) {
    const qsizetype start = at + boundary.size();
    // The last delimiter is followed by two more dashes, which end the list.
    if (request.body.mid(start, 2) == "--") break;
    const qsizetype next = request.body.indexOf(boundary, start);
    // The bytes between two delimiters include a CRLF at each end, 4 bytes in all, so a stretch of
    // 104 bytes holds 100 bytes of headers and body.
    const QByteArray raw = request.body.mid(start + 2, next - start - 4);  // past CRLF, before CRLF
    const qsizetype split = raw.indexOf("\r\n\r\n");
    Part part;
    for (const QByteArray& line : raw.left(split).split('\n')) {
      const QByteArray l = line.trimmed();
      if (l.toLower().startsWith("content-type:")) part.contentType = l.mid(13).trimmed();
      // This also matches inside filename=", so the name is found correctly as long as it stands
      // before the file name in the header.
      const qsizetype n = l.indexOf("name=\"");
      if (l.toLower().startsWith("content-disposition:") && n >= 0) {
        // The 6 is the length of name=" with its quote. For name="file" the value starts at n + 6
        // and its closing quote is at n + 10, which leaves 4 characters.
        part.name = QString(l.mid(n + 6, l.indexOf('"', n + 6) - n - 6));
        const qsizetype f = l.indexOf("filename=\"");
        if (f >= 0) part.filename = QString(l.mid(f + 10, l.indexOf('"', f + 10) - f - 10));
      }
    }
    // The first blank line ends the headers. Its 4 bytes are skipped and the rest is taken
    // untouched, since it may be binary.
    part.body = raw.mid(split + 4);
    parts << part;
    at = next;
  }
  return parts;
}

// A figure of this process's /proc/self/status ("VmRSS", "VmHWM"), in bytes; -1 when absent.
qint64 memoryStatus(const QByteArray& key) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  // The kernel gives these figures in units of 1024 bytes: a line "VmRSS: 2048 kB" is cut to
  // "2048" and becomes 2097152.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(key + ':')) return line.mid(key.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
  return -1;
}
// Lowers the peak the kernel reports (VmHWM) to what the process holds now.
bool resetPeakMemory() {
  // Writing 5 to clear_refs resets the peak resident size on Linux. Without it VmHWM would still
  // show a peak from earlier work in this process.
  QFile refs("/proc/self/clear_refs");
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

QString runUnzip(const QStringList& args) {
  QProcess unzip;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // unzip may convert entry times to the local zone, so the zone is fixed to keep the listing the
  // same on different machines.
  env.insert("TZ", "UTC");
  unzip.setProcessEnvironment(env);
  unzip.start("unzip", args);
  unzip.waitForFinished();
  return QString::fromUtf8(unzip.readAllStandardOutput());
}

// A ZIP with any names and links, written by Python's zipfile rather than by our code.
QByteArray hostileZip(const QString& dir) {
  const QString path = dir + "/hostile.zip";
  QProcess python;
  // QFINDTESTDATA locates the script for the test run, and the script receives the output path as
  // its argument.
  python.start("python3", {QFINDTESTDATA("services/data/hostile_zip.py"), path});
  python.waitForFinished();
  return readTestFile(path);
}
}  // namespace

class TestPortation : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  std::unique_ptr<QTemporaryDir> scratch;
  FakePickers pickers;
  RecordingScreen screen;
  // Answers for the tag dialog, taken from the front. An empty list means the dialog was
  // cancelled, while an empty string in the list is an answer that means no tag.
  QList<std::optional<QString>> tagAnswers;
  int syncs = 0;
  // Handed to the imports as their sync callback, so syncs tells whether an import went on to ask
  // for one.
  std::function<void()> syncNow = [this] { ++syncs; };

  QString dir(const QString& name) const { return scratch->filePath(name); }
  // Waits for the future with a limit of 10000. As in put(), a failure here does not return from
  // the calling test.
  void run(QFuture<void> f) { QVERIFY(finish(f, 10000)); }

 private slots:
  void initTestCase() {
    // Together with the fixed clock below this settles the times written into archives: noon on 1
    // June 2025 is later expected as 20250601.120000.
    qputenv("TZ", "UTC");
    StandIns::setPickers(&pickers);
    Portation::setTagAsker([this](ActionScreen*) {
      return ReadyFutures::value(tagAnswers.isEmpty() ? std::optional<QString>() : tagAnswers.takeFirst());
    });
    setClockForTesting([] { return QDateTime(QDate(2025, 6, 1), QTime(12, 0, 0), Qt::UTC); });
  }
  // The hooks outlive this object but point into it, so they are taken back before it goes away.
  void cleanupTestCase() {
    StandIns::setPickers(nullptr);
    Portation::setTagAsker({});
    setClockForTesting({});
  }
  // Server and scratch folder are new for each test. The pickers and the screen are shared
  // members, so their leftovers have to be cleared by hand.
  void init() {
    env = std::make_unique<ApiTestEnv>();
    scratch = std::make_unique<QTemporaryDir>();
    pickers.directories.clear();
    pickers.titles.clear();
    screen.notices.clear();
    screen.shown = true;
    tagAnswers.clear();
    syncs = 0;
  }

  void exportSkipsHostileEntries() {
    const QByteArray zip = hostileZip(scratch->path());
    QVERIFY(!zip.isEmpty());
    env->server.route("GET", "/api/export", [zip](const Request&) { return Response::text(zip, 200, "application/zip"); });
    // The target sits inside box so that an entry climbing out of it with ".." would land in box,
    // where the checks below can look for it.
    const QString target = dir("box/export");
    put(target + "/top.md", "old top");
    QDir().mkpath(dir("outside"));
    // The target already holds a link that leads elsewhere. Entries under out/ would be written
    // outside the chosen folder if the link were followed.
    QVERIFY(QFile::link(dir("outside"), target + "/out"));
    pickers.directories << target;
    run(Portation::exportToFolder(&screen, env->client, "#work", QString("tag:work")));
    QCOMPARE(pickers.titles, QStringList({"Choose a folder to export #work into"}));
    // The scope is percent-encoded, so the colon of tag:work arrives as %3A.
    QCOMPARE(env->server.requests().first().rawQuery, QByteArray("scope=tag%3Awork"));
    // The notice counts files that were written, not entries in the archive, and names the folder
    // by its last part.
    QCOMPARE(screen.notices, QStringList({"show Exporting #work…", "hide", "show Exported 3 files to export"}));
    QCOMPARE(readTestFile(target + "/notes/deep/a.md"), QByteArray("A"));
    // An existing file with the same name is replaced.
    QCOMPARE(readTestFile(target + "/top.md"), QByteArray("new top"));
    QCOMPARE(readTestFile(target + "/empty.md"), QByteArray());
    QVERIFY(!QFileInfo::exists(target + "/link.md"));
    QVERIFY(!QFileInfo::exists(dir("box/evil.md")));
    QVERIFY(!QFileInfo::exists(dir("box/up-evil.md")));
    QVERIFY(!QFileInfo::exists("/abs-evil.md"));
    // Not even a folder is made through the link.
    QVERIFY(QDir(dir("outside")).isEmpty());
  }

  // An archive of a few kilobytes that inflates to far more: each entry goes to disk in
  // pieces, the memory stays bounded, and past the limit the export stops and says so.
  void exportStreamsAndStopsAtItsLimit_data() {
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("failure");
    QTest::newRow("within the limit") << Portation::kMaxUnpackedBytes << QString();
    QTest::newRow("past the limit") << (qint64(1) << 20)
                                    << "the archive would unpack to more than 1.00 MiB; stopped after 1 file.";
  }
  // Calls the unpacking step directly so that the limit can be chosen and memory measured around
  // it alone. The archive holds a small entry, a 48 MiB one and another small one, which shows
  // what happens before, at and after the point where the limit is passed.
  void exportStreamsAndStopsAtItsLimit() {
    QFETCH(qint64, limit);
    QFETCH(QString, failure);
    constexpr qint64 kInflated = qint64(48) << 20;
    // The process may grow by this much while unpacking; the large entry would not fit.
    constexpr qint64 kMemoryBound = qint64(16) << 20;
    QByteArray zip;
    {
      // The 48 MiB buffer lives in its own block so that it is gone before the first memory
      // reading.
      const QByteArray zeros(qsizetype(kInflated), '\0');
      zip = ZipArchive::encode({{"a.md", "A"}, {"big/zeros.md", zeros}, {"z.md", "Z"}}, currentUtc());
    }
    QVERIFY(zip.size() < kInflated / 100);
    const qint64 before = memoryStatus("VmRSS");
    // The order counts: read the present size, lower the peak to it, unpack, then read the peak.
    // The difference is what unpacking added, and holding the large entry in memory would push it
    // past 16 MiB.
    QVERIFY(resetPeakMemory());
    QString thrown;
    int count = -1;
    try {
      count = Portation::unpackInto(scratch->path(), zip, limit);
    } catch (const ApiException& e) {
      thrown = e.message();
    }
    const qint64 peak = memoryStatus("VmHWM");
    QVERIFY2(peak - before < kMemoryBound, qPrintable(QString("grew by %1 bytes").arg(peak - before)));
    QCOMPARE(thrown, failure);
    QCOMPARE(readTestFile(dir("a.md")), QByteArray("A"));
    if (failure.isEmpty()) {
      QCOMPARE(count, 3);
      QCOMPARE(QFileInfo(dir("big/zeros.md")).size(), kInflated);
      QCOMPARE(readTestFile(dir("z.md")), QByteArray("Z"));
    } else {
      // With a limit of 1 MiB, a.md takes 1 byte and stays, and the 48 MiB entry goes past the
      // limit and leaves nothing behind. z.md is never reached.
      QVERIFY(!QFileInfo::exists(dir("big/zeros.md")));
      QVERIFY(!QFileInfo::exists(dir("z.md")));
      // Hidden files are listed too, so a partly written file under a dot name would be noticed.
      QCOMPARE(QDir(dir("big")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
  }

  void exportOverTheLimitTellsTheUser() {
    // Larger than the limit in all, while each entry is small.
    const QByteArray piece(qsizetype(1) << 20, 'x');
    QList<ZipArchive::Entry> entries;
    for (int i = 0; i < 6; ++i) entries.append({QString("n%1.md").arg(i), piece});
    const QByteArray zip = ZipArchive::encode(entries, currentUtc());
    QString thrown;
    try {
      // Five entries of 1 MiB fill the limit of 5 MiB exactly and are still accepted; the sixth,
      // n5.md, goes over it. The limit covers the sum, not a single entry.
      Portation::unpackInto(scratch->path(), zip, qint64(5) << 20);
    } catch (const ApiException& e) {
      thrown = e.message();
    }
    QCOMPARE(thrown, QString("the archive would unpack to more than 5.00 MiB; stopped after 5 files."));
    QVERIFY(!QFileInfo::exists(dir("n5.md")));
  }

  void exportWholeLibrary() {
    env->server.route("GET", "/api/export", [this](const Request&) {
      return Response::text(hostileZip(scratch->path()), 200, "application/zip");
    });
    pickers.directories << scratch->path();
    run(Portation::exportToFolder(&screen, env->client, "your library"));
    // Without a scope argument the request has no query at all.
    QVERIFY(env->server.requests().first().rawQuery.isEmpty());
    // The same archive gives 5 files here and 3 in exportSkipsHostileEntries(), whose target held
    // a planted link named out.
    QCOMPARE(screen.notices.last(), QString("show Exported 5 files to ") + QFileInfo(scratch->path()).fileName());
  }

  void exportCancelledOrScreenGone() {
    // No folder is queued, which stands for a cancelled picker. The second run has a folder but a
    // screen that is no longer shown. Both end before a request or a notice.
    run(Portation::exportToFolder(&screen, env->client, "this note", QString("note:01A")));
    screen.shown = false;
    pickers.directories << scratch->path();
    run(Portation::exportToFolder(&screen, env->client, "this note", QString("note:01A")));
    QVERIFY(screen.notices.isEmpty());
    QVERIFY(env->server.requests().isEmpty());
  }

  void exportFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice");
    QTest::newRow("token refused") << 401 << QByteArray() << "A write token is required to export.";
    // The error's own message already says "Export failed (500)." and the notice puts its prefix
    // in front, hence the repeated words.
    QTest::newRow("server error") << 500 << QByteArray("x") << "Export failed: Export failed (500).";
    // The status is a success and the body starts with the letters of a ZIP signature, so the
    // failure has to come from reading the archive.
    QTest::newRow("not an archive") << 200 << QByteArray("PK but not really") << "Export failed: please try again";
  }
  void exportFailures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    env->server.route("GET", "/api/export", [=](const Request&) { return Response::text(body, status); });
    pickers.directories << scratch->path();
    run(Portation::exportToFolder(&screen, env->client, "your library"));
    // The progress notice must be hidden before the failure is shown.
    QCOMPARE(screen.notices, QStringList({"show Exporting your library…", "hide", "show " + notice}));
  }

  // Follows one import from folder to server. The extension is matched without regard to case and
  // a hidden note file is included, while the image and the link to a note outside the folder are
  // left out.
  void markdownImportSendsTheNoteFiles() {
    const QString folder = dir("vault");
    put(folder + "/a.md", "# A");
    put(folder + "/sub/b.TXT", "bee");
    put(folder + "/.hidden.md", "hidden too");
    put(folder + "/image.png", "png");
    put(dir("elsewhere.md"), "# not mine");
    QVERIFY(QFile::link(dir("elsewhere.md"), folder + "/link.md"));
    env->server.route("POST", "/api/import", [](const Request&) { return Response::json(QJsonObject{{"notes", 3}}); });
    pickers.directories << folder;
    tagAnswers << QString("inbox/2026");
    run(Portation::importFromFolder(&screen, env->client, syncNow));
    QCOMPARE(screen.notices, QStringList({"show Importing…", "hide", "show Imported 3 notes into #inbox/2026"}));
    QCOMPARE(syncs, 1);

    const Request sent = env->server.requestsTo("/api/import").first();
    // The tag travels twice, in the query and as a form part, and the slash is encoded only in the
    // query.
    QCOMPARE(sent.rawQuery, QByteArray("tag=inbox%2F2026"));
    const QList<Part> parts = partsOf(sent);
    QCOMPARE(parts.size(), 2);
    // The order of the two parts is not part of the check, so each is looked up by its name.
    const Part file = parts[0].name == "file" ? parts[0] : parts[1];
    const Part tag = parts[0].name == "tag" ? parts[0] : parts[1];
    QCOMPARE(file.filename, QString("import.zip"));
    QCOMPARE(tag.body, QByteArray("inbox/2026"));

    const QString zipPath = dir("sent.zip");
    put(zipPath, file.body);
    QCOMPARE(runUnzip({"-Z", "-1", zipPath}).split('\n', Qt::SkipEmptyParts),
             QStringList({".hidden.md", "a.md", "sub/b.TXT"}));
    const QStringList listing = runUnzip({"-Z", "-T", zipPath}).split('\n', Qt::SkipEmptyParts);
    int entries = 0;
    for (const QString& line : listing) {
      // Lines for regular files start with "-", the first character of the permissions; the header
      // and summary lines are passed over.
      if (!line.startsWith('-')) continue;
      ++entries;
      // Entries carry mode 0644, a Unix origin and the fixed clock's time, not the time of the
      // files on disk.
      QVERIFY2(line.startsWith("-rw-r--r--") && line.contains(" unx ") && line.contains("20250601.120000"),
               qPrintable(line));
    }
    QCOMPARE(entries, 3);
    QCOMPARE(runUnzip({"-p", zipPath, "sub/b.TXT"}), QString("bee"));
  }

  void importResults_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("notice");
    QTest::newRow("one note with a tag") << QByteArray("{\"notes\":1}") << "t" << "Imported 1 note into #t";
    QTest::newRow("skipped tag") << QByteArray("{\"notes\":2}") << "" << "Imported 2 notes";
    // A message from the server is trimmed and shown in place of the count.
    QTest::newRow("server's message") << QByteArray("{\"notes\":0,\"message\":\"  Already imported. \"}") << ""
                                      << "Already imported.";
    // A missing count is read as 0, unlike a count of the wrong type, which fails the import.
    QTest::newRow("no notes, no message") << QByteArray("{}") << "x" << "Imported 0 notes into #x";
    QTest::newRow("wrong type") << QByteArray("{\"notes\":\"three\"}") << "" << "Import failed: please try again";
  }
  void importResults() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, tag);
    QFETCH(QString, notice);
    put(dir("v/a.md"), "# A");
    env->server.route("POST", "/api/import", [answer](const Request&) { return Response::json(answer); });
    pickers.directories << dir("v");
    tagAnswers << tag;
    run(Portation::importFromFolder(&screen, env->client, syncNow));
    QCOMPARE(screen.notices.last(), "show " + notice);
    const Request sent = env->server.requestsTo("/api/import").first();
    QCOMPARE(sent.rawQuery.isEmpty(), tag.isEmpty());
    // An empty tag leaves out both the query and the form part, so the file is the single part
    // sent.
    QCOMPARE(partsOf(sent).size(), tag.isEmpty() ? 1 : 2);
  }

  void importStopsQuietly() {
    put(dir("v/a.md"), "# A");
    // The first run has no folder queued. The second has a folder but no tag answer, so it stops
    // one step later, still without a notice.
    run(Portation::importFromFolder(&screen, env->client, syncNow));  // picker cancelled
    pickers.directories << dir("v");
    run(Portation::importFromFolder(&screen, env->client, syncNow));  // tag dialog cancelled
    QVERIFY(screen.notices.isEmpty());
    QVERIFY(env->server.requests().isEmpty());
    QCOMPARE(syncs, 0);
  }

  void markdownImportOfPdfsOnly() {
    put(dir("pdfs/a.pdf"), "%PDF");
    pickers.directories << dir("pdfs");
    // A queued empty string means the dialog was answered without a tag, so the import goes on and
    // finds nothing to send.
    tagAnswers << QString();
    run(Portation::importFromFolder(&screen, env->client, syncNow));
    QCOMPARE(screen.notices, QStringList({"show Importing…", "hide",
                                          "show No notes found in that folder. Use Import files as notes for PDFs "
                                          "and images, or add .md / .txt files."}));
    QVERIFY(env->server.requests().isEmpty());
  }

  void importFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("notice");
    QTest::newRow("token refused") << 401 << "A write token is required to import.";
    QTest::newRow("server error") << 502 << "Import failed: Import failed (502).";
  }
  void importFailures() {
    QFETCH(int, status);
    QFETCH(QString, notice);
    put(dir("v/a.md"), "# A");
    env->server.route("POST", "/api/import", [status](const Request&) { return Response::json(QByteArray("{}"), status); });
    pickers.directories << dir("v");
    tagAnswers << QString();
    run(Portation::importFromFolder(&screen, env->client, syncNow));
    QCOMPARE(screen.notices.last(), "show " + notice);
    // A refused or failed upload must not start a sync.
    QCOMPARE(syncs, 0);
  }

  // Unlike the Markdown import this takes files whatever their extension. Dropped here are .git,
  // __MACOSX and .DS_Store at the top and the empty file; a dot folder further down, docs/.cache,
  // is kept.
  void filesImportFilters() {
    const QString folder = dir("files");
    put(folder + "/.git/config", "x");
    put(folder + "/docs/.cache/keep.pdf", "%PDF deep");
    put(folder + "/__MACOSX/x.pdf", "x");
    put(folder + "/.DS_Store", "x");
    put(folder + "/empty.bin", "");
    put(folder + "/report.pdf", "%PDF");
    put(folder + "/notes.md", "# md too");
    env->server.route("POST", "/api/import/files", [](const Request&) { return Response::json(QJsonObject{{"notes", 3}}); });
    pickers.directories << folder;
    tagAnswers << QString("papers");
    run(Portation::importFilesFromFolder(&screen, env->client, syncNow));
    QCOMPARE(screen.notices, QStringList({"show Importing files…", "hide", "show Imported 3 notes into #papers"}));
    QCOMPARE(syncs, 1);
    const Request sent = env->server.requestsTo("/api/import/files").first();
    const QList<Part> parts = partsOf(sent);
    const Part file = parts[0].name == "file" ? parts[0] : parts[1];
    QCOMPARE(file.filename, QString("files.zip"));
    put(dir("files.zip"), file.body);
    QCOMPARE(runUnzip({"-Z", "-1", dir("files.zip")}).split('\n', Qt::SkipEmptyParts),
             QStringList({"docs/.cache/keep.pdf", "notes.md", "report.pdf"}));
  }

  void filesImportOfNothing() {
    // One file is hidden at the top level and the other is empty, so the filters leave nothing.
    put(dir("f/.hidden"), "x");
    put(dir("f/empty.txt"), "");
    pickers.directories << dir("f");
    tagAnswers << QString();
    run(Portation::importFilesFromFolder(&screen, env->client, syncNow));
    QCOMPARE(screen.notices, QStringList({"show Importing files…", "hide", "show No files found in that folder."}));
  }
};

QTEST_GUILESS_MAIN(TestPortation)
#include "tst_portation.moc"
