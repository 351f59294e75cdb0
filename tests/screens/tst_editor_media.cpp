// test-options: WEBENGINE TIMEOUT 600 LIBS corvel_app_harness Qt6::WebEngineWidgets
// Attachments of the open note as the application assembles them: files dropped on the
// pane, handed over by the page or picked, uploaded to a test server and swapped in.
#include <QApplication>
#include <QJsonDocument>
#include <QMimeData>
#include <QThreadPool>
#include <QWebEngineView>
#include <QtTest>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/screens/editor/editor_media.h"
#include "app/screens/editor/editor_pane.h"
#include "app/services/attachment_cache.h"
#include "app/services/editor_page_bridge.h"
#include "app/state/editor_core.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/modal_layer.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "platform/stand_ins.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/configured_app.h"
#include "support/fake_pickers.h"
#include "support/test_files.h"
#include "support/test_http_server.h"
#include "support/test_images.h"
#include "support/test_wait.h"

namespace {

const QByteArray kPdf = "%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n";
const QByteArray kMp4 = QByteArray("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom", 24) + QByteArray(64, '\0');

// The attachment server: each upload gets "/attachments/up<n>", or the status set.
struct AssetServer {
  TestHttpServer http;
  int status = 200;
  int delayMs = 0;
  int made = 0;

  AssetServer() {
    http.listen();
    http.route("POST", QStringLiteral("/api/assets"), [this](const TestHttpServer::Request& r) {
      if (status != 200) {
        auto failure = TestHttpServer::Response::json(QByteArray(R"({"error":"refused"})"), status);
        failure.delayMs = delayMs;
        return failure;
      }
      const QString type = QString::fromLatin1(r.header("content-type"));
      auto answer = TestHttpServer::Response::json(QJsonObject{{"url", QStringLiteral("/attachments/up%1").arg(++made)},
                                                               {"filename", r.query.queryItemValue("filename")},
                                                               {"content_type", type},
                                                               {"kind", "file"}});
      answer.delayMs = delayMs;
      return answer;
    });
  }
  QList<TestHttpServer::Request> uploads() const { return http.requestsTo(QStringLiteral("/api/assets")); }
};

// The app on preferences that name the server, with a stored note open.
struct MediaApp : ConfiguredApp {
  FakePickers pickers;
  Note note;

  bool start(const QString& baseUrl, bool openNote = true) {
    if (!startApp(baseUrl)) return false;
    StandIns::setPickers(&pickers);
    if (!openNote) return true;
    note = app->store()->upsertNoteLocal(QStringLiteral("# Trip\n\nFirst line"), {});
    return app->openNote(note.id);
  }
  ~MediaApp() {
    if (StandIns::pickers() == &pickers) StandIns::setPickers(nullptr);
  }
  EditorPane* pane() const { return app->editor(); }
  EditorMedia* media() const { return pane()->media(); }
  QString markdown() const {
    return QJsonDocument::fromJson(app->eval("getDocPair()").toString().toUtf8()).object().value("md").toString();
  }
  QString stored(const QString& id) const {
    const std::optional<Note> n = app->store()->getNote(id);
    return n ? n->body.value_or(QString()) : QStringLiteral("<gone>");
  }
  // Files dropped on the pane, as a drag from the desktop delivers them.
  void drop(const QStringList& paths) const {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    const QPointF at = pane()->rect().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane(), &enter);
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane(), &dropped);
  }
  // The page hands over files as a paste or a drop into the document does.
  void pageFiles(const QJsonArray& items) const {
    auto* endpoint = app->core()->bridge()->findChild<EditorChannelEndpoint*>();
    endpoint->call(990, QStringLiteral("onFiles"), items.isEmpty() ? QJsonArray{} : QJsonArray{QJsonValue(items)});
  }
  // Work handed to other threads has ended and its answers have reached the GUI thread.
  static void settleThreads() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
  }
  ActionsCard* attachMenu() const {
    ModalLayer* layer = nullptr;
    if (!TestWait::until([&] { return (layer = ModalLayer::topmost(app->window())) && layer->isSettled(); }, 5000))
      return nullptr;
    return qobject_cast<ActionsCard*>(layer->content());
  }
};

QJsonObject pageItem(const QString& name, const QByteArray& bytes, const QString& type = {}) {
  return QJsonObject{{"name", name}, {"b64", QString::fromLatin1(bytes.toBase64())}, {"type", type}};
}

QStringList labels(ActionsCard* card) {
  QStringList out;
  for (PopupRow* row : card->rows()) out << row->action().label;
  return out;
}

}  // namespace

class TestEditorMedia : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("corvel")); }

  // Two files dropped on the pane become two embeds with the server's sources; each
  // upload names the note and carries the file's own bytes. The same files again within
  // 2 s (from the page, say) are the same drop; after 2 s they are attached again.
  void droppedFilesBecomeServerEmbeds() {
    AssetServer server;
    MediaApp env;
    QVERIFY(env.start(server.http.baseUrl()));
    QDateTime now = QDateTime::currentDateTimeUtc();
    env.media()->setClock([&now] { return now; });
    const QByteArray png = pngBytes(3, 2);
    const QString pngPath = env.dir.filePath(QStringLiteral("in/shot.png"));
    const QString pdfPath = env.dir.filePath(QStringLiteral("in/report.pdf"));
    QVERIFY(writeTestFile(pngPath, png));
    QVERIFY(writeTestFile(pdfPath, kPdf));

    env.drop({pngPath, pdfPath});
    QTRY_COMPARE_WITH_TIMEOUT(env.media()->pendingUploads() == 0 && server.uploads().size() == 2 &&
                                  env.markdown().contains("/attachments/up2"),
                              true, 20000);
    const QString md = env.markdown();
    QVERIFY2(md.contains("![shot.png](/attachments/up"), qPrintable(md));
    QVERIFY2(md.contains("```preview\n[report.pdf](/attachments/up"), qPrintable(md));
    QVERIFY2(!md.contains("pending-"), qPrintable(md));
    const QList<TestHttpServer::Request> sent = server.uploads();
    QCOMPARE(sent[0].query.queryItemValue("note_id"), env.note.id);
    QCOMPARE(sent[0].query.queryItemValue("filename"), QStringLiteral("shot.png"));
    QCOMPARE(sent[0].header("content-type"), QByteArray("image/png"));
    QCOMPARE(sent[0].body, png);
    QCOMPARE(sent[1].header("content-type"), QByteArray("application/pdf"));
    QCOMPARE(sent[1].body, kPdf);
    QTRY_VERIFY_WITH_TIMEOUT(env.stored(env.note.id).contains("/attachments/up2"), 15000);

    // The same two files reported by the page a second later: nothing more.
    now = now.addMSecs(1000);
    env.pageFiles({pageItem("shot.png", png, "image/png"), pageItem("report.pdf", kPdf)});
    MediaApp::settleThreads();
    QCOMPARE(env.media()->pendingUploads(), 0);
    // Past the window they are attached again.
    now = now.addMSecs(2100);
    env.drop({pngPath, pdfPath});
    QTRY_COMPARE_WITH_TIMEOUT(env.media()->pendingUploads() == 0 && server.uploads().size() >= 4 &&
                                  env.markdown().contains("/attachments/up4"),
                              true, 20000);
    QCOMPARE(server.uploads().size(), 4);
  }

  // Files the page hands over without a type get it from their name and first bytes,
  // and with it their kind of embed.
  void untypedFilesGetTheirKindOfEmbed_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("sentType");
    QTest::addColumn<QString>("embed");
    QTest::newRow("png") << "photo.png" << pngBytes(2, 2) << "image/png" << "![photo.png](/attachments/up1)";
    QTest::newRow("pdf") << "paper.pdf" << kPdf << "application/pdf" << "```preview\n[paper.pdf](/attachments/up1)\n```";
    QTest::newRow("mp4") << "clip.mp4" << kMp4 << "video/mp4" << "<video src=\"/attachments/up1\" controls></video>";
  }
  void untypedFilesGetTheirKindOfEmbed() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, sentType);
    QFETCH(QString, embed);
    AssetServer server;
    MediaApp env;
    QVERIFY(env.start(server.http.baseUrl()));
    env.pageFiles({pageItem(name, bytes)});
    QTRY_VERIFY_WITH_TIMEOUT(env.markdown().contains(embed), 20000);
    QCOMPARE(QString::fromLatin1(server.uploads().value(0).header("content-type")), sentType);
    QVERIFY(!env.markdown().contains("pending-"));
  }

  // A refused upload takes its embed out again, with the reason; its bytes are not kept.
  void failedUploadsLeaveNoTrace_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("token refused") << 401 << QStringLiteral("Unauthorized — check your token in Settings.");
    QTest::newRow("server error") << 500 << QStringLiteral("Could not upload the attachment.");
  }
  void failedUploadsLeaveNoTrace() {
    QFETCH(int, status);
    QFETCH(QString, message);
    AssetServer server;
    server.status = status;
    server.delayMs = 1500;
    MediaApp env;
    QVERIFY(env.start(server.http.baseUrl()));
    const QString before = env.markdown();
    const QDir cache(AttachmentCache::instance().serverDirectory());
    QVERIFY(!cache.path().isEmpty() && cache.path() != ".");
    env.pageFiles({pageItem("shot.png", pngBytes(2, 2))});
    // Shown at once under its provisional source, its bytes kept for the page.
    QTRY_VERIFY_WITH_TIMEOUT(env.markdown().contains("](/attachments/pending-"), 15000);
    QTRY_VERIFY(!cache.entryList({QStringLiteral("*pending*")}, QDir::Files).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(env.pane()->messageText(), message, 20000);
    QCOMPARE(server.uploads().size(), 1);
    QCOMPARE(env.media()->pendingUploads(), 0);
    QCOMPARE(env.markdown(), before);
    QVERIFY2(cache.entryList({QStringLiteral("*pending*")}, QDir::Files).isEmpty(),
             qPrintable(cache.entryList().join(',')));
  }

  // Without a server nothing is inserted: the drop, the page's files and the Attach
  // menu's file rows all say so.
  void withoutAServerNothingIsAttached() {
    MediaApp env;
    QVERIFY(env.start(QString()));
    const QString before = env.markdown();
    const QString path = env.dir.filePath(QStringLiteral("a.png"));
    QVERIFY(writeTestFile(path, pngBytes(2, 2)));
    const QString word = QStringLiteral("Connect a daemon to attach files.");
    env.drop({path});
    QCOMPARE(env.pane()->messageText(), word);
    env.pane()->snack(QString());
    env.pageFiles({pageItem("a.png", pngBytes(2, 2))});
    QTRY_COMPARE(env.pane()->messageText(), word);
    env.pane()->snack(QString());
    // The page's Attach still offers the drawings, which need no server; its file rows
    // say why they cannot be used, and choosing one says it again without a picker.
    for (const QString& row : {QStringLiteral("Choose File"), QStringLiteral("Choose Image")}) {
      env.pane()->snack(QString());
      env.pageFiles({});
      ActionsCard* menu = env.attachMenu();
      QVERIFY(menu);
      QCOMPARE(labels(menu), QStringList({"Choose Image", "Choose File", "Sketch", "Pixel Drawing"}));
      QStringList subtitles;
      for (PopupRow* r : menu->rows()) subtitles << r->action().subtitle.value_or(QString());
      QCOMPARE(subtitles, QStringList({word, word, QString(), QString()}));
      for (PopupRow* r : menu->rows())
        if (r->action().label == row) QTest::mouseClick(r, Qt::LeftButton);
      QTRY_VERIFY(!ModalLayer::topmost(env.app->window()));
      QTRY_COMPARE(env.pane()->messageText(), word);
    }
    QVERIFY(env.pickers.filters.isEmpty());
    MediaApp::settleThreads();
    QCOMPARE(env.markdown(), before);
  }

  // The Attach menu offers the camera only when there is one; each row's pick becomes
  // an embed. A cancelled picker changes nothing.
  void attachMenuPicksFiles_data() {
    QTest::addColumn<bool>("camera");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("embed");
    QTest::newRow("choose image") << false << "Choose Image" << "![pic.png](/attachments/up1)";
    QTest::newRow("choose file") << false << "Choose File" << "```preview\n[notes.pdf](/attachments/up1)\n```";
    QTest::newRow("camera") << true << "Camera" << "![camera.jpg](/attachments/up1)";
  }
  void attachMenuPicksFiles() {
    QFETCH(bool, camera);
    QFETCH(QString, row);
    QFETCH(QString, embed);
    AssetServer server;
    MediaApp env;
    QVERIFY(env.start(server.http.baseUrl()));
    env.pickers.camera = camera;
    const QString png = env.dir.filePath(QStringLiteral("pic.png"));
    const QString pdf = env.dir.filePath(QStringLiteral("notes.pdf"));
    QVERIFY(writeTestFile(png, pngBytes(2, 2)));
    QVERIFY(writeTestFile(pdf, kPdf));
    env.pickers.files = {QStringList{row == "Choose Image" ? png : pdf}};
    env.pickers.photos = {QByteArray("\xff\xd8\xff\xe0 not quite a jpeg", 21)};

    // The page's Attach (files without a list) opens the menu.
    env.pageFiles({});
    ActionsCard* menu = env.attachMenu();
    QVERIFY(menu);
    const QStringList expected = camera ? QStringList{"Choose Image", "Camera", "Choose File", "Sketch", "Pixel Drawing"}
                                        : QStringList{"Choose Image", "Choose File", "Sketch", "Pixel Drawing"};
    QCOMPARE(labels(menu), expected);
    for (PopupRow* r : menu->rows())
      if (r->action().label == row) QTest::mouseClick(r, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(env.markdown().contains(embed), 20000);
    if (row == "Choose Image") QVERIFY(env.pickers.filters.value(0).value(0).startsWith("Images ("));
    if (row == "Choose File") QVERIFY(env.pickers.filters.value(0).isEmpty());

    // Nothing picked: nothing more.
    QTRY_VERIFY(!ModalLayer::topmost(env.app->window()));
    env.pane()->openAttachMenu();
    menu = env.attachMenu();
    QVERIFY(menu);
    for (PopupRow* r : menu->rows())
      if (r->action().label == row) QTest::mouseClick(r, Qt::LeftButton);
    MediaApp::settleThreads();
    QCOMPARE(server.uploads().size(), 1);
  }

  // Dropped while no note is open, each file becomes a note of its own, and the first
  // one opens.
  void dropWithoutANoteMakesNotes() {
    AssetServer server;
    server.http.route("POST", QStringLiteral("/api/notes"), [](const TestHttpServer::Request& r) {
      const QString body = r.json().toObject().value("body").toString();
      return TestHttpServer::Response::json(QJsonObject{{"id", "01HDROPPED000000000000000A"}, {"title", "Idea"},
                                                        {"body", body}, {"tags", QJsonArray{}}});
    });
    MediaApp env;
    QVERIFY(env.start(server.http.baseUrl(), false));
    QVERIFY(env.pane()->placeholderShown());
    const QString path = env.dir.filePath(QStringLiteral("idea.md"));
    QVERIFY(writeTestFile(path, "# Idea\n\nDropped text"));
    env.drop({path});
    QTRY_COMPARE_WITH_TIMEOUT(env.app->workspace().selectedNoteId().value_or(QString()),
                              QStringLiteral("01HDROPPED000000000000000A"), 20000);
    const QList<TestHttpServer::Request> made = server.http.requestsTo(QStringLiteral("/api/notes"));
    QCOMPARE(made.size(), 1);
    QVERIFY(made[0].json().toObject().value("body").toString().contains("Dropped text"));
    QVERIFY(server.uploads().isEmpty());
  }

  // While uploads run the spinner stands in for the note actions; a note switched away
  // from meanwhile is stored without the provisional embeds and gets the server's
  // sources once they come. No provisional source reaches the store or the server.
  void uploadsOutlastASwitch() {
    AssetServer server;
    server.delayMs = 4000;
    MediaApp env;
    QVERIFY(env.start(server.http.baseUrl()));
    const Note other = env.app->store()->upsertNoteLocal(QStringLiteral("# Other"), {});
    env.pageFiles({pageItem("a.png", pngBytes(2, 2)), pageItem("b.pdf", kPdf)});
    QTRY_COMPARE_WITH_TIMEOUT(env.media()->pendingUploads(), 2, 15000);
    QVERIFY(env.pane()->uploadSpinnerShown());
    QVERIFY(env.markdown().contains("/attachments/pending-"));
    // Saved while the uploads run: without the provisional embeds.
    QVERIFY(env.app->waitSaved());
    QVERIFY2(!env.stored(env.note.id).contains("pending-"), qPrintable(env.stored(env.note.id)));

    QVERIFY(env.app->openNote(other.id));
    const QString stripped = env.stored(env.note.id);
    QVERIFY2(!stripped.contains("pending-"), qPrintable(stripped));
    QVERIFY2(stripped.contains("First line") && !stripped.contains("/attachments/up"), qPrintable(stripped));

    QTRY_COMPARE_WITH_TIMEOUT(env.media()->pendingUploads(), 0, 20000);
    QVERIFY(!env.pane()->uploadSpinnerShown());
    const QString settled = env.stored(env.note.id);
    QVERIFY2(settled.contains("![a.png](/attachments/up") && settled.contains("[b.pdf](/attachments/up"),
             qPrintable(settled));
    QVERIFY(!settled.contains("pending-"));
    QVERIFY(env.stored(other.id) == QStringLiteral("# Other"));
    for (const TestHttpServer::Request& r : server.http.requests())
      QVERIFY2(!r.body.contains("pending-") && !r.rawPath.contains("pending-") && !r.rawQuery.contains("pending-"),
               r.path.toUtf8().constData());
  }
};

CORVEL_APP_TEST_MAIN(TestEditorMedia)
#include "tst_editor_media.moc"
