// test-options: WEBENGINE TIMEOUT 900 LIBS corvel_app_harness Qt6::WebEngineWidgets
// Share and export of the open note as the application assembles it: the share and
// export menu and the share menu, the links on the clipboard, the share links sheet
// against the server's share routes, and the PDF and Markdown exports.
#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/api/sync_engine.h"
#include "app/screens/editor/share_links_sheet.h"
#include "app/screens/shell/home.h"
#include "app/util/zip_archive.h"
#include "platform/stand_ins.h"
#include "support/actions_app.h"
#include "support/api_test_env.h"
#include "support/fake_pickers.h"
#include "support/feed_server.h"
#include "support/recording_share_sheet.h"
#include "support/test_http_server.h"
#include "support/test_wait.h"

namespace {

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

QString clipboardText() { return QGuiApplication::clipboard()->text(); }

// The text of a PDF by poppler's pdftotext, or its metadata by pdfinfo (or the reason
// for failing).
QString pdfTool(const QString& tool, const QByteArray& pdf) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.pdf"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) return QStringLiteral("<not written>");
  file.close();
  QProcess run;
  run.start(tool, tool == QLatin1String("pdftotext") ? QStringList{path, QStringLiteral("-")} : QStringList{path});
  if (!run.waitForFinished(20000) || run.exitCode() != 0) return QStringLiteral("<%1 failed>").arg(tool);
  return QString::fromUtf8(run.readAllStandardOutput());
}

}  // namespace

class TestNoteShare : public QObject {
  Q_OBJECT

  TestHttpServer _http;
  FeedServer _feed{&_http};
  RecordingShareSheet _sheet;
  QStringList _exportScopes;  // "scope" of every export asked for
  // One app without a server and one with: the menus differ by it.
  ActionsApps _apps;

  ActionsApp* app(bool configured) {
    ActionsApp* env = _apps.get(configured, _http.baseUrl());
    _sheet.shared.clear();
    StandIns::setShareSheet(&_sheet);
    return env;
  }

  // The share and export menu, as the user opens it from the note actions.
  static ActionsCard* exportMenu(ActionsApp* env) {
    if (!env->choose(env->openMenu(), QStringLiteral("Share / Export…"))) return nullptr;
    return env->menu();
  }
  static bool exportRow(ActionsApp* env, const QString& label) { return env->choose(exportMenu(env), label); }
  static ActionsCard* shareMenu(ActionsApp* env) {
    if (!env->choose(exportMenu(env), QStringLiteral("Share…"))) return nullptr;
    return env->menu();
  }
  static bool shareRow(ActionsApp* env, const QString& label) { return env->choose(shareMenu(env), label); }

  ShareLinksSheet* openSheet(ActionsApp* env) {
    if (!shareRow(env, QStringLiteral("Manage share links…"))) return nullptr;
    ShareLinksSheet* sheet = nullptr;
    if (!TestWait::until([&] {
          return env->layer() && env->layer()->isSettled() &&
                 (sheet = qobject_cast<ShareLinksSheet*>(env->layer()->content())) && !sheet->busy();
        }, 10000))
      return nullptr;
    return sheet;
  }
  // The sheet's notice is what the window shows at its centre, inside the sheet and clear
  // of every button shown.
  static bool noticeOnTop(ShareLinksSheet* sheet) {
    QLabel* notice = sheet->findChild<QLabel*>(QStringLiteral("shareLinksNotice"));
    QWidget* window = sheet->window();
    if (!notice || !notice->isVisibleTo(window)) return false;
    const QRect at(notice->mapTo(window, QPoint(0, 0)), notice->size());
    if (!QRect(sheet->mapTo(window, QPoint(0, 0)), sheet->size()).contains(at)) return false;
    if (window->childAt(at.center()) != notice) return false;
    for (QPushButton* b : sheet->findChildren<QPushButton*>())
      if (b->isVisibleTo(window) && QRect(b->mapTo(window, QPoint(0, 0)), b->size()).intersects(at)) return false;
    return true;
  }
  // The open address the sheet shows for a permission.
  static QString urlShown(ShareLinksSheet* sheet, const QString& permission) {
    QLabel* address = sheet->findChild<QLabel*>(QStringLiteral("shareUrl_") + permission);
    return address && address->isVisibleTo(sheet) ? address->text() : QStringLiteral("<none>");
  }
  static QPushButton* sheetButton(ShareLinksSheet* sheet, const QString& name) {
    QPushButton* b = sheet->findChild<QPushButton*>(name);
    return b && b->isVisibleTo(sheet) ? b : nullptr;
  }
  static bool press(ShareLinksSheet* sheet, const QString& name) {
    QPushButton* b = sheetButton(sheet, name);
    if (!b || !b->isEnabled()) return false;
    b->click();
    return TestWait::until([&] { return !sheet->busy(); }, 10000);
  }
  // Every opening of a saved note asks for its share links, from which its live session may
  // start: waited for, so that the ask is not counted as a command's.
  bool joinAsked(const QString& id) const {
    return TestWait::until([&] { return !_http.requestsTo("/api/notes/" + id + "/shares").isEmpty(); }, 10000);
  }
  // The share calls since the log was cleared, as "METHOD path".
  QStringList shareCalls() const {
    QStringList out;
    for (const Request& r : _http.requests()) {
      if (r.path == QLatin1String("/api/shares/ids")) continue;  // the note list's marks
      if (r.path.contains(QLatin1String("/share")) || r.path.endsWith(QLatin1String("/settings/sharing")))
        out << QString::fromLatin1(r.method) + u' ' + r.path;
    }
    return out;
  }
  // The body of the note's newest copy pushed to the server.
  QString pushedBody(const QString& id) const {
    QString body;
    for (const QJsonObject& push : _feed.pushes)
      for (const QJsonValue& n : push.value(QStringLiteral("notes")).toArray())
        if (n.toObject().value(QStringLiteral("id")).toString() == id)
          body = n.toObject().value(QStringLiteral("body")).toString();
    return body;
  }

 private slots:
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    QVERIFY(_http.listen());
    _http.route("GET", QStringLiteral("/sync/stream"), [](const Request&) { return eventStream(); });
  }
  void cleanupTestCase() {
    StandIns::setShareSheet(nullptr);
    _apps.reset();
  }

  // Both menus with their rows for a note with and without a server, published or not.
  void menusFollowTheNote_data() {
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("published");
    QTest::addColumn<QStringList>("exportRows");
    QTest::addColumn<QStringList>("shareRows");
    const QStringList allShares{"Copy read-only link (Anyone with the link can read this note)",
                                "Copy edit link (Anyone with the link can edit, live)", "Share link…",
                                "Manage share links… (View, copy, or revoke read & edit links)", "Share as Markdown",
                                "Share as plain text"};
    QTest::newRow("private note")
        << true << false
        << QStringList{"Share…", "Copy private link", "Export PDF", "Export Markdown", "Copy as Markdown"} << allShares;
    QTest::newRow("published note")
        << true << true
        << QStringList{"Share…", "Copy public link", "Export PDF", "Export Markdown", "Copy as Markdown"} << allShares;
    QTest::newRow("no server")
        << false << false << QStringList{"Share…", "Export PDF", "Export Markdown", "Copy as Markdown"}
        << QStringList{"Share as Markdown", "Share as plain text"};
  }
  void menusFollowTheNote() {
    QFETCH(bool, configured);
    QFETCH(bool, published);
    QFETCH(QStringList, exportRows);
    QFETCH(QStringList, shareRows);
    ActionsApp* env = app(configured);
    QVERIFY(env);
    const QString body = QStringLiteral("# Menus\n\nbody");
    const Note note = published ? env->pulledPublished(body, QStringLiteral("menus")) : env->store().upsertNoteLocal(body, {});
    QVERIFY(env->app->openNote(note.id));

    ActionsCard* actions = env->openMenu();
    QVERIFY(actions);
    const QList<PopupRow*> rows = actions->rows();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [](PopupRow* r) { return r->action().label == QStringLiteral("Share / Export…"); });
    QVERIFY(row != rows.end());
    QCOMPARE((*row)->action().icon, std::optional(AppIcon::share));
    QCOMPARE((*row)->action().trailing, std::optional(AppIcon::chevronRight));
    QVERIFY(env->choose(actions, QStringLiteral("Share / Export…")));
    ActionsCard* exports = env->menu();
    QVERIFY(exports);
    QCOMPARE(exports->title(), std::optional<QString>(QStringLiteral("Share / Export")));
    QCOMPARE(rowTexts(exports), exportRows);
    QVERIFY(env->choose(exports, QStringLiteral("Share…")));
    ActionsCard* shares = env->menu();
    QVERIFY(shares);
    QCOMPARE(shares->title(), std::optional<QString>(QStringLiteral("Share")));
    QCOMPARE(rowTexts(shares), shareRows);
  }

  // Copy as Markdown, Share as Markdown and Share as plain text hand over the body as it
  // stands, with the title as the subject.
  void markdownAndTextLeaveUnchanged() {
    ActionsApp* env = app(false);
    QVERIFY(env);
    const QString body = QStringLiteral("# Packing list\n\n- socks\n- *boots*\n");
    env->open(body);
    const QString markdown = env->app->core()->markdown();
    QVERIFY(markdown.startsWith(QStringLiteral("# Packing list")));

    QVERIFY(exportRow(env, QStringLiteral("Copy as Markdown")));
    QCOMPARE(clipboardText(), markdown);
    QCOMPARE(env->pane()->messageText(), QString("Markdown copied"));

    QVERIFY(shareRow(env, QStringLiteral("Share as Markdown")));
    QTRY_COMPARE(_sheet.shared.size(), 1);
    QCOMPARE(_sheet.shared[0].kind, RecordingShareSheet::Shared::Kind::file);
    QCOMPARE(_sheet.shared[0].mimeType, QString("text/markdown"));
    QVERIFY(_sheet.shared[0].path.endsWith(QStringLiteral("Packing-list.md")));
    QCOMPARE(QString::fromUtf8(_sheet.shared[0].bytes), markdown);
    QCOMPARE(_sheet.shared[0].subject, QString("Packing list"));

    QVERIFY(shareRow(env, QStringLiteral("Share as plain text")));
    QTRY_COMPARE(_sheet.shared.size(), 2);
    QCOMPARE(_sheet.shared[1].kind, RecordingShareSheet::Shared::Kind::text);
    QCOMPARE(_sheet.shared[1].text, markdown);
    QCOMPARE(_sheet.shared[1].subject, QString("Packing list"));
  }

  // Export PDF prints the note from the reading page; the PDF has its heading and is
  // named after its title, "Untitled" for a note without text.
  void exportPdfHasTheHeading_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("text");
    QTest::newRow("titled") << "# Harbour report\n\nThe tide was high." << "Harbour report.pdf" << "Harbour report";
    QTest::newRow("no text") << "\n\n" << "Untitled.pdf" << "";
  }
  void exportPdfHasTheHeading() {
    QFETCH(QString, body);
    QFETCH(QString, fileName);
    QFETCH(QString, text);
    ActionsApp* env = app(false);
    QVERIFY(env);
    env->open(body);
    QVERIFY(exportRow(env, QStringLiteral("Export PDF")));
    QTRY_VERIFY_WITH_TIMEOUT(!_sheet.shared.isEmpty(), 30000);
    const RecordingShareSheet::Shared& pdf = _sheet.shared.first();
    QCOMPARE(pdf.kind, RecordingShareSheet::Shared::Kind::pdf);
    QCOMPARE(pdf.fileName, fileName);
    QVERIFY(pdf.bytes.startsWith("%PDF"));
    const QString content = pdfTool(QStringLiteral("pdftotext"), pdf.bytes);
    QVERIFY2(content.contains(text), qPrintable(content));
    if (!text.isEmpty()) QVERIFY2(content.contains(QStringLiteral("The tide was high.")), qPrintable(content));
    // Printed by the web engine from the reading page, not laid out by the fallback.
    const QString info = pdfTool(QStringLiteral("pdfinfo"), pdf.bytes);
    QVERIFY2(info.contains(QStringLiteral("Skia/PDF")), qPrintable(info));
  }

  // A share sheet that takes neither the printed PDF nor the laid-out one is told.
  void exportPdfFailureIsTold() {
    ActionsApp* env = app(false);
    QVERIFY(env);
    env->open(QStringLiteral("# No room\n\nbody"));
    _sheet.failWith = QStringLiteral("no room");
    QVERIFY(exportRow(env, QStringLiteral("Export PDF")));
    QTRY_COMPARE_WITH_TIMEOUT(env->pane()->messageText(), QString("Could not export the PDF."), 30000);
    QCOMPARE(_sheet.shared.size(), 2);
    _sheet.failWith.reset();
  }

  // The private link is the server's share address, the public one the site address.
  void copyPrivateAndPublicLinks() {
    ActionsApp* env = app(true);
    QVERIFY(env);
    const Note plain = env->open(QStringLiteral("# Private\n\nbody"));
    QVERIFY(joinAsked(plain.id));
    _http.clearRequests();
    QVERIFY(exportRow(env, QStringLiteral("Copy private link")));
    QTRY_COMPARE(env->pane()->messageText(), QString("Private share link copied"));
    QCOMPARE(clipboardText(), _http.baseUrl() + "/s/tok-" + plain.id);
    QCOMPARE(shareCalls(), QStringList{"POST /api/notes/" + plain.id + "/share"});

    // The share menu's read-only link is the same address.
    QGuiApplication::clipboard()->clear();
    QVERIFY(shareRow(env, QStringLiteral("Copy read-only link")));
    QTRY_COMPARE(clipboardText(), _http.baseUrl() + "/s/tok-" + plain.id);

    const Note published = env->pulledPublished(QStringLiteral("# Public\n\nbody"), QStringLiteral("public-note"));
    QVERIFY(env->app->openNote(published.id));
    QVERIFY(joinAsked(published.id));
    _http.clearRequests();
    QVERIFY(exportRow(env, QStringLiteral("Copy public link")));
    QTRY_COMPARE(env->pane()->messageText(), QString("Public link copied"));
    QCOMPARE(clipboardText(), _http.baseUrl() + "/public-note");
    QVERIFY(shareCalls().isEmpty());

    // "Share link…" hands the address to the share sheet with the title as subject.
    QVERIFY(shareRow(env, QStringLiteral("Share link…")));
    QTRY_COMPARE(_sheet.shared.size(), 1);
    QCOMPARE(_sheet.shared[0].text, _http.baseUrl() + "/public-note");
    QCOMPARE(_sheet.shared[0].subject, QString("Public"));
    QTRY_VERIFY(!env->commands()->deleting());
  }

  // Copy edit link: with sharing off nothing is made and the user is told; otherwise the
  // first edit link is copied, or one is made when there is none, and the live session
  // asks for the links to join.
  void copyEditLink() {
    ActionsApp* env = app(true);
    QVERIFY(env);
    const Note note = env->open(QStringLiteral("# Edit together\n\nbody"));
    QVERIFY(joinAsked(note.id));
    const QString api = "/api/notes/" + note.id + "/shares";
    _feed.sharingEnabled = false;
    _http.clearRequests();
    QVERIFY(shareRow(env, QStringLiteral("Copy edit link")));
    QTRY_COMPARE(env->pane()->messageText(), QString("Turn on Sharing in Settings to create edit links."));
    QCOMPARE(shareCalls(), QStringList{"GET " + api});
    QVERIFY(_feed.shares.value(note.id).isEmpty());

    _feed.sharingEnabled = true;
    QGuiApplication::clipboard()->clear();
    _http.clearRequests();
    QVERIFY(shareRow(env, QStringLiteral("Copy edit link")));
    QTRY_COMPARE(env->pane()->messageText(), QString("Edit link copied — anyone with it can edit, live"));
    QTRY_COMPARE(shareCalls(), (QStringList{"GET " + api, "POST " + api, "GET " + api}));
    QCOMPARE(_feed.shares.value(note.id).size(), 1);
    const QString made = _feed.shares.value(note.id)[0].value("url").toString();
    QCOMPARE(clipboardText(), made + "/edit");

    // With two edit links, the first one.
    _feed.addShare(note.id, QStringLiteral("edit"));
    QGuiApplication::clipboard()->clear();
    _http.clearRequests();
    QVERIFY(shareRow(env, QStringLiteral("Copy edit link")));
    QTRY_COMPARE(clipboardText(), made + "/edit");
    QTRY_COMPARE(shareCalls(), (QStringList{"GET " + api, "GET " + api}));
    _feed.sharingEnabled = false;
  }

  // The sheet lists the last link of each permission; Create, Copy and Revoke send what
  // they should and the sheet shows the server's list after each. Each change also asks
  // for the links once more to start the live session from them.
  void shareLinksSheet() {
    ActionsApp* env = app(true);
    QVERIFY(env);
    const Note note = env->open(QStringLiteral("# Sheet\n\nbody"));
    QVERIFY(joinAsked(note.id));
    _feed.sharingEnabled = false;
    ShareLinksSheet* sheet = openSheet(env);
    QVERIFY(sheet);
    QVERIFY(sheet->findChild<QLabel*>(QStringLiteral("shareLinksHint")));
    QVERIFY(sheetButton(sheet, QStringLiteral("shareCreate_view")));
    QPushButton* createEdit = sheetButton(sheet, QStringLiteral("shareCreate_edit"));
    QVERIFY(createEdit);
    QCOMPARE(createEdit->text(), QString("Create edit link"));

    // An edit link turns sharing on first.
    _http.clearRequests();
    QVERIFY(press(sheet, QStringLiteral("shareCreate_edit")));
    const QString api = "/api/notes/" + note.id + "/shares";
    QTRY_COMPARE(shareCalls(), (QStringList{"PUT /api/settings/sharing", "POST " + api, "GET " + api, "GET " + api}));
    QVERIFY(_feed.sharingEnabled);
    const QString editUrl = _feed.shares.value(note.id).last().value("url").toString() + "/edit";
    QCOMPARE(clipboardText(), editUrl);
    QTRY_COMPARE(env->pane()->messageText(), QString("Edit link copied"));
    QVERIFY(!sheet->findChild<QLabel*>(QStringLiteral("shareLinksHint")));
    QTRY_COMPARE(urlShown(sheet, "edit"), editUrl);

    // A read-only link needs no switch; its address has no "/edit".
    _http.clearRequests();
    QVERIFY(press(sheet, QStringLiteral("shareCreate_view")));
    QTRY_COMPARE(shareCalls(), (QStringList{"POST " + api, "GET " + api, "GET " + api}));
    const QString viewUrl = _feed.shares.value(note.id).last().value("url").toString();
    QCOMPARE(clipboardText(), viewUrl);
    QTRY_COMPARE(env->pane()->messageText(), QString("Read link copied"));
    QCOMPARE(urlShown(sheet, "view"), viewUrl);

    QGuiApplication::clipboard()->clear();
    QVERIFY(press(sheet, QStringLiteral("shareCopy_view")));
    QCOMPARE(clipboardText(), viewUrl);
    QCOMPARE(env->pane()->messageText(), QString("Link copied"));
    // The sheet covers the pane's notices: its own shows inside it, on top, over no button.
    QCOMPARE(sheet->noticeText(), QString("Link copied"));
    QVERIFY(noticeOnTop(sheet));

    // Revoke deletes the link shown and lists again.
    const QString editId = _feed.shares.value(note.id)[0].value("id").toString();
    _http.clearRequests();
    QVERIFY(press(sheet, QStringLiteral("shareRevoke_edit")));
    QTRY_COMPARE(shareCalls(), (QStringList{"DELETE /api/shares/" + editId, "GET " + api, "GET " + api}));
    QTRY_COMPARE(env->pane()->messageText(), QString("Link revoked"));
    QVERIFY(sheetButton(sheet, QStringLiteral("shareCreate_edit")));
    env->layer()->finish(std::nullopt);
    QTRY_VERIFY(!env->layer());

    // With two edit links the sheet shows the last one.
    _feed.addShare(note.id, QStringLiteral("edit"));
    const QJsonObject last = _feed.addShare(note.id, QStringLiteral("edit"));
    sheet = openSheet(env);
    QVERIFY(sheet);
    QCOMPARE(urlShown(sheet, "edit"), last.value("url").toString() + "/edit");
    // The server's addresses and every other text of the sheet are shown as they are.
    for (QLabel* label : sheet->findChildren<QLabel*>())
      QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName() + ": " + label->text()));
    env->layer()->finish(std::nullopt);
    QTRY_VERIFY(!env->layer());
    _feed.sharingEnabled = false;
  }

  // What the sheet says when the server fails: a refused sharing switch creates nothing;
  // a list that does not load stands in place of the rows.
  void shareLinksSheetFailures() {
    ActionsApp* env = app(true);
    QVERIFY(env);
    const Note note = env->open(QStringLiteral("# Sheet failures\n\nbody"));
    const QString api = "/api/notes/" + note.id + "/shares";
    _feed.sharingEnabled = false;
    ShareLinksSheet* sheet = openSheet(env);
    QVERIFY(sheet);
    _feed.failWith.insert(QStringLiteral("/api/settings/sharing"), 500);
    _http.clearRequests();
    QVERIFY(press(sheet, QStringLiteral("shareCreate_edit")));
    QTRY_COMPARE(env->pane()->messageText(), QString("Could not create link."));
    QCOMPARE(shareCalls(), QStringList{"PUT /api/settings/sharing"});
    QVERIFY(_feed.shares.value(note.id).isEmpty());
    QPushButton* create = sheetButton(sheet, QStringLiteral("shareCreate_edit"));
    QVERIFY(create && create->isEnabled());
    _feed.failWith.remove(QStringLiteral("/api/settings/sharing"));
    env->layer()->finish(std::nullopt);
    QTRY_VERIFY(!env->layer());

    _feed.failWith.insert(api, 500);
    sheet = openSheet(env);
    QVERIFY(sheet);
    QLabel* error = sheet->findChild<QLabel*>(QStringLiteral("shareLinksError"));
    QVERIFY(error && error->isVisibleTo(sheet));
    QCOMPARE(error->text(), QString("Could not load share links."));
    QCOMPARE(error->textFormat(), Qt::PlainText);
    QVERIFY(!sheetButton(sheet, QStringLiteral("shareCreate_edit")));
    _feed.failWith.remove(api);
    env->layer()->finish(std::nullopt);
    QTRY_VERIFY(!env->layer());
  }

  // Export Markdown asks the server for this note's export and unpacks it into the
  // folder picked: the file holds the body the server has, unchanged.
  void exportMarkdownWritesTheBody() {
    ActionsApp* env = app(true);
    QVERIFY(env);
    const QString body = QStringLiteral("# Harbour log\n\nRopes: 12\n\n- fenders\n- *dock* lines\n");
    const Note note = env->open(body);
    env->app->home()->engine()->kickAfterLocalWrite();
    QTRY_VERIFY_WITH_TIMEOUT(!pushedBody(note.id).isEmpty(), 20000);
    _http.route("GET", QStringLiteral("/api/export"), [this](const Request& r) {
      _exportScopes << r.query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded);
      const QString id = _exportScopes.last().section(u':', 1);
      const QByteArray zip = ZipArchive::encode({{QStringLiteral("Harbour log.md"), pushedBody(id).toUtf8()}},
                                                QDateTime::currentDateTimeUtc());
      return Response::text(zip, 200, "application/zip");
    });
    QTemporaryDir folder;
    FakePickers pickers;
    pickers.directories << folder.path();
    StandIns::setPickers(&pickers);
    QVERIFY(exportRow(env, QStringLiteral("Export Markdown")));
    QTRY_COMPARE(env->pane()->messageText(), "Exported 1 file to " + QFileInfo(folder.path()).fileName());
    StandIns::setPickers(nullptr);
    QCOMPARE(_exportScopes, QStringList{"note:" + note.id});
    QCOMPARE(pickers.titles, QStringList{"Choose a folder to export this note into"});
    QFile file(QDir(folder.path()).filePath(QStringLiteral("Harbour log.md")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), env->store().getNote(note.id)->body.value_or(QString()));
  }

  // Each command's failure text: the token's for a refusal, the command's own otherwise.
  // Last: a refused token may leave the app signed out.
  void failuresAreTold_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::newRow("copy link") << 500 << "Copy private link" << "/share" << "Could not copy the link.";
    QTest::newRow("edit link") << 500 << "Copy edit link" << "/shares" << "Could not create the edit link.";
    QTest::newRow("share link") << 500 << "Share link…" << "/share" << "Could not create a share link.";
    QTest::newRow("refused") << 401 << "Copy private link" << "/share"
                             << "Unauthorized — check your token in Settings.";
  }
  void failuresAreTold() {
    QFETCH(int, status);
    QFETCH(QString, row);
    QFETCH(QString, path);
    QFETCH(QString, text);
    ActionsApp* env = app(true);
    QVERIFY(env);
    const Note note = env->open(QStringLiteral("# Failing ") + row);
    const QString failing = "/api/notes/" + note.id + path;
    _feed.failWith.insert(failing, status);
    const bool viaShareMenu = row != QLatin1String("Copy private link");
    QVERIFY(viaShareMenu ? shareRow(env, row) : exportRow(env, row));
    QTRY_COMPARE(env->pane()->messageText(), text);
    QVERIFY(!env->commands()->deleting());
    _feed.failWith.remove(failing);
  }
};

CORVEL_APP_TEST_MAIN(TestNoteShare)
#include "tst_note_share.moc"
