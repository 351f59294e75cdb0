// test-options: WEBENGINE TIMEOUT 180 LIBS corvel_screens
#include <sys/stat.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/screens/shared/web_engine_headless_view.h"
#include "app/services/note_sharing.h"
#include "app/util/private_files.h"
#include "support/file_mode.h"
#include "support/planted_link.h"
#include "support/recording_share_sheet.h"
#include "support/test_wait.h"

using Kind = RecordingShareSheet::Shared::Kind;

namespace {

// Printed by the web engine or laid out by the fallback.
bool fromWebEngine(const QByteArray& pdf) { return pdf.startsWith("%PDF") && pdf.contains("Skia/PDF"); }
// The fallback's producer, as Qt writes it: UTF-16 "Qt ".
bool fromFallback(const QByteArray& pdf) { return pdf.startsWith("%PDF") && pdf.contains(QByteArray("\0Q\0t\0 ", 6)); }

}  // namespace

// Shares notes as text, Markdown, PNG and PDF through one recording sheet. A PDF has two possible
// makers, the web engine and the fallback layout, and both end in a successful share. The tests
// therefore tell them apart by the producer mark inside the bytes.
class TestNoteSharing : public QObject {
  Q_OBJECT

  QTemporaryDir _temp;
  // One sheet serves all tests, so init() has to empty it and remove a failure set by an earlier
  // test.
  RecordingShareSheet _sheet;

  // Shares a PDF and waits for the answer.
  std::optional<QString> sharePdf(NoteSharing& sharing, const QString& title, const QString& markdown = "# T\n\nbody text") {
    bool answered = false;
    std::optional<QString> error;
    // The callback writes to local variables, so this function has to wait for it before
    // returning. An empty answer means the PDF was shared, whoever made it.
    sharing.shareNotePdf("http://127.0.0.1:9", "{}", markdown, QRect(1, 2, 3, 4), title, [&](std::optional<QString> e) {
      answered = true;
      error = e;
    });
    // On a timeout the macro executes a plain return, which doesn't compile in a function with a
    // result. The lambda gives it a void scope; the failure is recorded all the same.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(answered, 30000); }();
    return error;
  }

 private slots:
  void initTestCase() {
    QVERIFY(_temp.isValid());
    qputenv("TMPDIR", _temp.path().toLocal8Bit());
    // Confirms that Qt has taken up the folder before a test writes to it. The path is resolved
    // first, since a temporary folder may be reached through a link.
    QCOMPARE(QDir::tempPath(), QDir(_temp.path()).canonicalPath());
  }
  void init() {
    _sheet.shared.clear();
    _sheet.failWith.reset();
  }

  void safeNames_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks") << "   " << "note";
    // Outer blanks are trimmed before the inner ones become dashes, so the name neither starts nor
    // ends with one.
    QTest::newRow("spaces to dashes") << "  My trip plan " << "My-trip-plan";
    QTest::newRow("unsafe removed") << "a/b:c?d*e" << "abcde";
    QTest::newRow("kept") << "snake_case-2" << "snake_case-2";
    // Nothing is left after the removal, so the same fallback applies as for a blank title.
    QTest::newRow("only unsafe") << "///:::" << "note";
    // An accented letter is dropped, not replaced by its plain form.
    QTest::newRow("accents removed") << QString::fromUtf8("Café notes") << "Caf-notes";
    // Dots and slashes both go, which leaves no way to name another folder.
    QTest::newRow("dots") << "../../etc/passwd" << "etcpasswd";
  }
  void safeNames() {
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(NoteSharing::safeFileName(title), expected);
  }

  void markdownAndPngFiles_data() {
    QTest::addColumn<bool>("png");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    // The slash disappears but the blanks on both sides of it each become a dash, hence two in a
    // row.
    QTest::newRow("md title") << false << "Trip / day 1" << "Trip--day-1.md";
    QTest::newRow("md untitled") << false << "" << "note.md";
    QTest::newRow("md only unsafe") << false << "???" << "note.md";
    QTest::newRow("png") << true << "sketch.png" << "sketch.png";
    // The ending is recognised in lower case only. Here ".PNG" counts as part of the name, loses
    // its dot and gets a new ending.
    QTest::newRow("png upper case") << true << "sketch.PNG" << "sketchPNG.png";
    // One ending is taken off, not two: "a.png.png" becomes "a.png", then "apng", then "apng.png".
    QTest::newRow("png once") << true << "a.png.png" << "apng.png";
    QTest::newRow("png plain") << true << "drawing one" << "drawing-one.png";
  }
  void markdownAndPngFiles() {
    QFETCH(bool, png);
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    // The web view factory can stay empty, because Markdown and PNG files are shared without a
    // page.
    NoteSharing sharing(_sheet, {});
    const QString path = QDir(PrivateFiles::handOffFolder()).filePath(fileName);
    QFile stale(path);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // This text is longer than the new content, so overwriting without shortening the file would
    // leave a tail that the byte comparison finds.
    stale.write("an older, longer file of the same name");
    stale.close();
    const PlantedLink link(fileName);
    QVERIFY(link.planted());
    // With this mask alone a new file would get 0644 and a new folder 0755, so the modes checked
    // below have to be set on purpose.
    const mode_t previousMask = ::umask(022);

    // The PNG bytes include one that is invalid as UTF-8 and a line ending, so any handling as
    // text would change them. The Markdown has letters outside ASCII to check its encoding.
    const QByteArray content = png ? QByteArray("\x89PNG\r\n", 6) : QString::fromUtf8("# Ünïcode\n").toUtf8();
    // Starts with a text so that a callback that never runs fails the comparison with the empty
    // answer.
    std::optional<QString> error = QString("not answered");
    auto done = [&](std::optional<QString> e) { error = e; };
    if (png) {
      // Nothing waits afterwards, so the callback has to run before the call returns.
      sharing.sharePngBytes(content, name, QRect(5, 5, 1, 1), done);
    } else {
      sharing.shareMarkdownFile(QString::fromUtf8(content), QRect(5, 5, 1, 1), name, done);
    }
    ::umask(previousMask);
    QCOMPARE(error, std::nullopt);
    QCOMPARE(_sheet.shared.size(), 1);
    const auto& item = _sheet.shared.first();
    QCOMPARE(item.kind, Kind::file);
    QCOMPARE(item.path, path);
    QCOMPARE(item.bytes, content);  // written completely, the older file replaced
    QCOMPARE(fileMode(item.path), 0600);
    QCOMPARE(fileMode(PrivateFiles::handOffFolder()), 0700);
    QVERIFY(link.victimUntouched());
    QCOMPARE(item.mimeType, png ? QString("image/png") : QString("text/markdown"));
    QCOMPARE(item.hasSubject, !png);
    // The subject is the title as given, "Trip / day 1", not the cleaned file name. An untitled
    // note still has a subject, an empty one.
    if (!png) QCOMPARE(item.subject, name);
    QCOMPARE(item.origin, QRect(5, 5, 1, 1));
  }

  void textAndFailures() {
    NoteSharing sharing(_sheet, {});
    std::optional<QString> error;
    sharing.shareText("hello", QRect(), "Subject", [&](std::optional<QString> e) { error = e; });
    QCOMPARE(_sheet.shared.first().text, QString("hello"));
    QCOMPARE(_sheet.shared.first().subject, QString("Subject"));
    QCOMPARE(error, std::nullopt);
    _sheet.failWith = "sheet broke";
    sharing.shareMarkdownFile("x", QRect(), "t", [&](std::optional<QString> e) { error = e; });
    // The sheet's message reaches the caller word for word.
    QCOMPARE(error, QString("sheet broke"));
  }

  void readyPageGivesItsPdf() {
    NoteSharing sharing(_sheet, WebEngineHeadlessView::factory());
    QCOMPARE(sharePdf(sharing, "  Garden plan "), std::nullopt);
    QCOMPARE(_sheet.shared.size(), 1);
    const auto& item = _sheet.shared.first();
    QCOMPARE(item.kind, Kind::pdf);
    // The title is trimmed but keeps its inner blank, unlike the names from safeFileName(), which
    // would have a dash.
    QCOMPARE(item.fileName, QString("Garden plan.pdf"));
    QCOMPARE(item.origin, QRect(1, 2, 3, 4));
    // The fallback would have answered without an error as well; the producer mark alone shows
    // that the page was printed.
    QVERIFY(fromWebEngine(item.bytes));
  }

  void renderedTextReachesThePage() {
    NoteSharing sharing(_sheet, WebEngineHeadlessView::factory());
    // This calls the web route directly, so an empty result is a failure that no fallback covers
    // up.
    std::optional<QByteArray> pdf;
    bool answered = false;
    // Quotes, backslashes and line separators travel intact as one text argument.
    sharing.renderNotePdfViaWebView("", "{\"type\":\"doc\"}", QString::fromUtf8("# Title\n\nQuote \" back\\slash \u2028 end"),
                                    [&](std::optional<QByteArray> result) {
                                      answered = true;
                                      pdf = result;
                                    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
    QVERIFY(pdf && fromWebEngine(*pdf));
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    // Without the tool the test ends here, having checked just that the web engine made the PDF.
    if (pdftotext.isEmpty()) return;
    QProcess process;
    process.start(pdftotext, {"-", "-"});
    process.write(*pdf);
    // The tool reads the PDF from standard input and needs the end of input before it can finish.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(text.contains("Quote \" back\\slash"), qPrintable(text));
    QVERIFY(text.contains("Title"));
  }

  // Never ready: printed anyway after the last check, unless the time limit comes first.
  void neverReadyPage() {
    // The last two numbers multiply to 100 ms of polling, far below the limit of 15000, so the
    // checks run out first and the page is printed as it is.
    NoteSharing::Options polling{QUrl::fromLocalFile(QFINDTESTDATA("services/never_ready.html")), 15000, 5, 20};
    NoteSharing sharing(_sheet, WebEngineHeadlessView::factory(), polling);
    QCOMPARE(sharePdf(sharing, "t"), std::nullopt);
    QVERIFY(fromWebEngine(_sheet.shared.first().bytes));

    // init() doesn't run in the middle of a test, and first() would still give the earlier PDF.
    _sheet.shared.clear();
    // Now 120 times 80 makes 9600 ms of polling against a limit of 400, so the limit ends the
    // wait.
    NoteSharing::Options limited{QUrl::fromLocalFile(QFINDTESTDATA("services/never_ready.html")), 400, 120, 80};
    NoteSharing slow(_sheet, WebEngineHeadlessView::factory(), limited);
    // The polls alone would end in a printed page: the fallback shows the limit came first.
    QCOMPARE(sharePdf(slow, "  "), std::nullopt);
    // A title of blanks becomes "note" on this route too.
    QCOMPARE(_sheet.shared.first().fileName, QString("note.pdf"));
    QVERIFY(fromFallback(_sheet.shared.first().bytes));
  }

  void fallbacks_data() {
    QTest::addColumn<QString>("reason");
    QTest::newRow("page missing") << "missing";
    QTest::newRow("no web view") << "noview";
    QTest::newRow("page without renderDoc") << "norender";
  }
  void fallbacks() {
    QFETCH(QString, reason);
    NoteSharing::Options options;
    if (reason == "missing") options.readerUrl = QUrl::fromLocalFile(_temp.filePath("nowhere.html"));
    // This source file serves as the page: it loads, but defines no renderDoc to call.
    if (reason == "norender") options.readerUrl = QUrl::fromLocalFile(QFINDTESTDATA("services/tst_note_sharing.cpp"));
    // A factory may answer null, which has to lead to the fallback and not to a crash.
    HeadlessWebViewFactory factory = reason == "noview" ? HeadlessWebViewFactory([](const QSize&) { return nullptr; })
                                                        : WebEngineHeadlessView::factory();
    NoteSharing sharing(_sheet, factory, options);
    // Falling back isn't reported as an error; the caller sees an ordinary success.
    QCOMPARE(sharePdf(sharing, "Fallback note", "# Fallback note\n\n- [ ] box"), std::nullopt);
    QCOMPARE(_sheet.shared.size(), 1);
    QCOMPARE(_sheet.shared.first().fileName, QString("Fallback note.pdf"));
    QVERIFY(fromFallback(_sheet.shared.first().bytes));
  }

  // The fallback's sharing failure reaches the caller.
  void fallbackShareFails() {
    _sheet.failWith = "no room";
    // Without a web view the fallback makes the PDF, so the sheet's failure can come from that
    // route alone.
    NoteSharing sharing(_sheet, [](const QSize&) { return nullptr; });
    QCOMPARE(sharePdf(sharing, "x"), QString("no room"));
  }
};

// The web engine needs a GUI application, and the waits above keep its event loop running.
QTEST_MAIN(TestNoteSharing)
#include "tst_note_sharing.moc"
