#include <sys/stat.h>

#include <QTemporaryDir>
#include <QtTest>

#include "app/services/media_links.h"
#include "app/util/private_files.h"
#include "platform/stand_ins.h"
#include "support/api_test_env.h"
#include "support/file_mode.h"
#include "support/planted_link.h"
#include "support/recording_share_sheet.h"
#include "support/recording_url_launcher.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;
using Outcome = std::optional<QString>;

class TestMediaLinks : public QObject {
  Q_OBJECT

  std::unique_ptr<TestHttpServer> server;
  std::unique_ptr<RecordingShareSheet> sheet;
  std::unique_ptr<RecordingUrlLauncher> launcher;
  const QRect origin{10, 20, 30, 40};
  QTemporaryDir temp;  // the shared temporary folder of these tests

  // Shares one link and waits for the answer. The base address gets a trailing slash here, while
  // other tests pass it without one, so joining has to cope with both. A call that doesn't finish
  // yields a text that no test expects, so the comparison fails instead of reading a missing
  // result.
  Outcome share(const QString& url, const QString& filename = QString(), const QString& token = "tok") {
    auto f = openOrShareAttachment(url, server->baseUrl() + "/", filename, origin, token);
    if (!finish(f)) return QString("did not finish");
    return f.result();
  }

 private slots:
  void initTestCase() {
    QVERIFY(temp.isValid());
    // Qt takes its temporary folder from TMPDIR on Unix, so this has to be set before a test
    // writes a file.
    qputenv("TMPDIR", temp.path().toLocal8Bit());
  }
  void init() {
    // A new server starts with an empty request log; requests().first() would otherwise see an
    // earlier test's request.
    server = std::make_unique<TestHttpServer>();
    QVERIFY(server->listen());
    sheet = std::make_unique<RecordingShareSheet>();
    launcher = std::make_unique<RecordingUrlLauncher>();
    StandIns::setShareSheet(sheet.get());
    StandIns::setUrlLauncher(launcher.get());
  }
  void cleanup() {
    // Qt Test runs this after a failed test too, so the pointers are gone before init() replaces
    // the objects behind them.
    StandIns::setShareSheet(nullptr);
    StandIns::setUrlLauncher(nullptr);
  }

  void thumbnails_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("urls");
    // An empty alt text still counts as an image, and the list stops at three addresses.
    QTest::newRow("first three of four") << "![a](1.png) ![](2.png)\n![b](3.png) ![c](4.png)"
                                         << QStringList{"1.png", "2.png", "3.png"};
    // The repeated address is dropped before the result is complete, so y.png moves up to second
    // place.
    QTest::newRow("duplicates once") << "![](x.png) ![](x.png) ![](y.png)" << QStringList{"x.png", "y.png"};
    // The video comes first in the text but last in the list. Its address loses the query and the
    // fragment before the suffix is added: /attachments/v1?t=3#x becomes /attachments/v1/poster.
    QTest::newRow("images before videos")
        << "<video controls src=\"/attachments/v1?t=3#x\"></video> ![](/attachments/i1)"
        << QStringList{"/attachments/i1", "/attachments/v1/poster"};
    // The opening tag is enough; no closing tag is needed.
    QTest::newRow("single quotes") << "<video src='/attachments/v2'>" << QStringList{"/attachments/v2/poster"};
    // A blank inside the parentheses rules the whole image out; the part before it isn't taken as
    // an address.
    QTest::newRow("no spaces in address") << "![a](with space.png)" << QStringList{};
    QTest::newRow("nothing") << "plain text" << QStringList{};
  }
  void thumbnails() {
    QFETCH(QString, markdown);
    QFETCH(QStringList, urls);
    QCOMPARE(thumbUrls(markdown), urls);
  }

  void embeds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("markdown");
    // Without a file name the alt text falls back to the word "image".
    QTest::newRow("image without name") << "image" << "" << "\n![image](/attachments/a)\n";
    QTest::newRow("image") << "image" << "cat.png" << "\n![cat.png](/attachments/a)\n";
    QTest::newRow("video") << "video" << "v.mp4" << "\n<video src=\"/attachments/a\" controls></video>\n";
    QTest::newRow("audio") << "audio" << "" << "\n<audio src=\"/attachments/a\" controls></audio>\n";
    // Kinds without a player or picture become a link inside a fenced preview block.
    QTest::newRow("file") << "file" << "r.pdf" << "\n```preview\n[r.pdf](/attachments/a)\n```\n";
  }
  void embeds() {
    QFETCH(QString, kind);
    QFETCH(QString, filename);
    QFETCH(QString, markdown);
    // The third field is the same "x/y" in all rows, so the expected form follows from the kind
    // and the file name alone.
    QCOMPARE(mediaMarkdown(Asset{"/attachments/a", filename, "x/y", kind}), markdown);
  }

  // Provisional embeds of every kind leave the text; the rest stays as it was. With a
  // path only that one goes.
  void pendingEmbedsLeaveTheText_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // The blank lines on both sides of the embed shrink to one, so no gap of two stays behind.
    QTest::newRow("image") << "# T\n\n![a.png](/attachments/pending-17)\n\nend" << "" << "# T\n\nend";
    // An escaped bracket doesn't end the alt text. Inside a line the blanks on both sides stay,
    // which leaves two in a row.
    QTest::newRow("escaped alt") << "x ![a\\]b](/attachments/pending-1) y" << "" << "x  y";
    QTest::newRow("video") << "a\n\n<video src=\"/attachments/pending-2\" controls></video>\n" << "" << "a\n";
    QTest::newRow("audio") << "a\n<audio src=\"/attachments/pending-3\" controls></audio>" << "" << "a";
    QTest::newRow("preview") << "a\n\n```preview\n[r.pdf](/attachments/pending-4)\n```\n\nb" << "" << "a\n\nb";
    QTest::newRow("link") << "see [r](/attachments/pending-5)" << "" << "see ";
    QTest::newRow("final kept") << "![a](/attachments/up1)\n![b](/attachments/pending-6)" << "" << "![a](/attachments/up1)";
    // With a path given, pending-7 stays although it is provisional too.
    QTest::newRow("one path") << "![a](/attachments/pending-7)\n![b](/attachments/pending-8)"
                              << "/attachments/pending-8" << "![a](/attachments/pending-7)";
    QTest::newRow("nothing pending") << "![a](/attachments/up1)" << "" << "![a](/attachments/up1)";
  }
  void pendingEmbedsLeaveTheText() {
    QFETCH(QString, markdown);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(withoutPendingMedia(markdown, path), expected);
    // Holds just for the rows without a path, because removing one path may leave other
    // provisional embeds in place.
    if (path.isEmpty()) QVERIFY(!hasPendingMedia(withoutPendingMedia(markdown)));
    QVERIFY(isPendingMediaPath("/attachments/pending-12"));
    // The whole path has to match; a right beginning followed by more segments is refused.
    QVERIFY(!isPendingMediaPath("/attachments/pending-12/../x"));
  }

  void sharesTheDownload() {
    server->routePrefix("GET", "/attachments/", [](const Request&) {
      return Response::text("PNGDATA", 200, "image/png; charset=binary");
    });
    // A link with the name the shared file will get is planted beforehand; its target has to be
    // unchanged at the end.
    const PlantedLink link("ab12.png");
    QVERIFY(link.planted());
    // Under this mask a file created with default rights would get 0644, so the 0600 below has to
    // come from the code and not from the mask.
    const mode_t previousMask = ::umask(022);
    // The link has no leading slash and still has to arrive as /attachments/ab12.
    QCOMPARE(share("attachments/ab12"), Outcome());
    ::umask(previousMask);
    const Request sent = server->requests().first();
    QCOMPARE(sent.path, QString("/attachments/ab12"));
    QCOMPARE(sent.header("authorization"), QByteArray("Bearer tok"));
    QCOMPARE(sheet->shared.size(), 1);
    const auto& s = sheet->shared.first();
    QVERIFY(s.kind == RecordingShareSheet::Shared::Kind::file);
    // No name was passed, so it is made from the last path segment, ab12, and the extension for
    // image/png.
    QCOMPARE(s.path, PrivateFiles::handOffFolder() + "/ab12.png");
    QCOMPARE(s.bytes, QByteArray("PNGDATA"));
    QCOMPARE(fileMode(s.path), 0600);
    QVERIFY(link.victimUntouched());
    // The parameter after the semicolon is cut off before the type reaches the sheet.
    QCOMPARE(s.mimeType, QString("image/png"));
    QVERIFY(!s.hasSubject);
    QCOMPARE(s.origin, origin);
  }

  void failedShareFallsBackToOpening() {
    server->routePrefix("GET", "/", [](const Request&) { return Response::text("x", 200, "text/plain"); });
    sheet->failWith = QString("Could not save x.txt");
    // The download works and the sheet fails, so the launcher is asked next. It has to refuse as
    // well, or the outcome would be empty and the sheet's error lost.
    launcher->opens = false;
    QCOMPARE(share("/attachments/x"), Outcome("Could not open the attachment (Could not save x.txt)"));
    QCOMPARE(launcher->asked.size(), 1);
  }

  void fileNames_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("shared");
    QTest::newRow("given name") << "/attachments/ab12" << "Report.pdf" << QByteArray("application/pdf") << "Report.pdf";
    QTest::newRow("given name without dot") << "/attachments/ab12" << "Report" << QByteArray("application/pdf")
                                            << "Report.pdf";
    // An unlisted type adds no extension, so the bare path segment is the name.
    QTest::newRow("type outside the table") << "/attachments/ab12" << "" << QByteArray("application/x-thing") << "ab12";
    // The last segment alone is kept, "profile", and the extension for text/plain is added to it.
    QTest::newRow("name with folders") << "/attachments/ab12" << "../../etc/profile" << QByteArray("text/plain")
                                       << "profile.txt";
    // Nothing usable is left of "..", so the fixed word "attachment" takes its place.
    QTest::newRow("dot dot") << "/attachments/ab12" << ".." << QByteArray("text/plain") << "attachment.txt";
  }
  void fileNames() {
    QFETCH(QString, url);
    QFETCH(QString, filename);
    QFETCH(QByteArray, type);
    QFETCH(QString, shared);
    server->routePrefix("GET", "/", [type](const Request&) { return Response::text("bytes", 200, type); });
    QCOMPARE(share(url, filename), Outcome());
    QCOMPARE(sheet->shared.first().path, PrivateFiles::handOffFolder() + "/" + shared);
  }

  void outsideAddressGoesWithoutToken() {
    server->routePrefix("GET", "/", [](const Request&) { return Response::text("x", 200, "text/plain"); });
    // The address is on the test's own server but outside /attachments/. The helper still passes
    // "tok", so a missing header shows that the code held the token back.
    QCOMPARE(share(server->baseUrl() + "/files/a.txt"), Outcome());
    QVERIFY(!server->requests().first().headers.contains("authorization"));
  }

  void fallsBackToOpening() {
    server->routePrefix("GET", "/", [](const Request&) { return Response::text("gone", 404); });
    launcher->opens = false;
    QCOMPARE(share("/attachments/x"), Outcome("Could not open the attachment (server 404)"));
    // The launcher gets the full address, with one slash between host and path.
    QCOMPARE(launcher->asked, QList<QUrl>({QUrl(server->baseUrl() + "/attachments/x")}));
    // Same 404, but opening now works: the failed download is no longer reported.
    launcher->opens = true;
    QCOMPARE(share("/attachments/x"), Outcome());
    QVERIFY(sheet->shared.isEmpty());

    // An empty body is no download either.
    server->routePrefix("GET", "/empty", [](const Request&) { return Response::text("", 200); });
    // Refusing again is what makes the reason visible; status 200 in the text shows that the empty
    // body was the cause.
    launcher->opens = false;
    QCOMPARE(share("/empty"), Outcome("Could not open the attachment (server 200)"));
  }

  // The download has a deadline for its head and one for its body, and a cap: a server
  // that never answers, stalls half way or never ends is given up, and the address is
  // opened instead.
  void theDownloadIsBounded_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("never answers") << "hang" << "Request timed out.";
    QTest::newRow("stalls in the body") << "stall" << "Request timed out.";
    QTest::newRow("never ends") << "endless" << "The server's answer is larger than 1 MB.";
  }
  void theDownloadIsBounded() {
    QFETCH(QString, answer);
    QFETCH(QString, reason);
    server->routePrefix("GET", "/attachments/", [answer](const Request&) {
      Response r = Response::text("", 200, "application/pdf");
      if (answer == "hang") r.hang = true;
      if (answer == "stall") {
        r.chunks = {"first", "second"};
        // Sixty seconds between chunks is far beyond the 300 ms allowed for the body.
        r.chunkDelayMs = 60000;
      }
      // Blocks of 65,536 bytes: sixteen of them fill the cap of 1 << 20 bytes exactly, and
      // whatever follows exceeds it.
      if (answer == "endless") r.endless = QByteArray(64 << 10, 'x');
      return r;
    });
    launcher->opens = false;
    AttachmentFetchLimits limits;
    limits.headTimeoutMs = 300;
    limits.bodyTimeoutMs = 300;
    limits.maxBytes = 1 << 20;
    auto f = openOrShareAttachment("/attachments/doc", server->baseUrl(), "doc.pdf", origin, "tok", limits);
    QVERIFY(finish(f, 30000));
    QCOMPARE(f.result(), Outcome("Could not open the attachment (" + reason + ")"));
    QVERIFY(sheet->shared.isEmpty());
    QCOMPARE(launcher->asked, QList<QUrl>({QUrl(server->baseUrl() + "/attachments/doc")}));
    // Giving up has to close the connection too. The server notices that a little later, hence the
    // polling.
    QTRY_VERIFY_WITH_TIMEOUT(server->openConnections() == 0, 10000);
  }

  void networkFailureNamesTheError() {
    launcher->opens = false;
    // Nothing is expected to listen on port 1, so the connection itself fails and there is no
    // status to report.
    auto f = openOrShareAttachment("/attachments/x", "http://127.0.0.1:1", "", origin, "tok");
    QVERIFY(finish(f));
    QVERIFY(f.result().has_value());
    QVERIFY(f.result()->startsWith("Could not open the attachment ("));
    // The wording of network errors varies, so the test asks just for some text between the
    // parentheses.
    QVERIFY(f.result()->size() > QString("Could not open the attachment ()").size());
  }

  // Blanks alone count as an empty link, which has its own message without the usual "Could not
  // open" prefix.
  void emptyLink() { QCOMPARE(share("   "), Outcome("Empty attachment link")); }

  void openingOnlyOutsideAddresses() {
    QCOMPARE(openAttachmentUrl("https://example.com/doc").result(), true);
    QCOMPARE(openAttachmentUrl("file:///etc/passwd").result(), false);
    QCOMPARE(openAttachmentUrl("").result(), false);
    // The file address and the empty one must not show up among the opened addresses, besides
    // answering false.
    QCOMPARE(launcher->opened, QList<QUrl>({QUrl("https://example.com/doc")}));
  }
};

QTEST_GUILESS_MAIN(TestMediaLinks)
#include "tst_media_links.moc"
