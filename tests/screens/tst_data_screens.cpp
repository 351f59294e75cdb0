// The data screens of the settings against a real test server: the prepared download
// card, restore and import, knowledge packs, bucket backups and the move between hostings.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/api/backup_download.h"
#include "app/screens/onboarding/signup_screen.h"
#include "app/screens/settings/backup_settings_screen.h"
#include "app/screens/settings/data_parts.h"
#include "app/screens/settings/download_prepare_card.h"
#include "app/screens/settings/move_hosting_screen.h"
#include "app/screens/settings/packs_settings_screen.h"
#include "app/screens/settings/restore_import_screen.h"
#include "app/screens/shell/shell_routes.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/root_navigator.h"
#include "platform/stand_ins.h"
#include "support/api_test_env.h"
#include "support/fake_pickers.h"
#include "support/test_wait.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;
using Provider = BackupConfigForm::Provider;
// QTest keeps column values in a QVariant, so the enum has to be a known metatype before it can be
// a column or be fetched.
Q_DECLARE_METATYPE(BackupConfigForm::Provider)

namespace {
QLabel* label(QWidget* root, const QString& name) { return root->findChild<QLabel*>(name); }
QPushButton* button(QWidget* root, const QString& name) { return root->findChild<QPushButton*>(name); }
// Asks whether the widget would show inside its window, whatever the state of the window itself. A
// missing widget counts as not shown, so callers can pass the result of findChild directly.
bool shown(QWidget* w) { return w && w->isVisibleTo(w->window()); }
// The texts of the labels with this name that are shown, in the order findChildren gives them.
// Several labels may share the name, as the rows of a list do.
QStringList texts(QWidget* root, const QString& name) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(name))
    if (shown(l)) out << l->text();
  return out;
}
}  // namespace

class TestDataScreens : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  // Pages pushed here hold a pointer to the client in env, so the navigator has to go first. Its
  // place after env gives that order on destruction, and cleanup() keeps it too.
  std::unique_ptr<RootNavigator> nav;
  // The tests put the files to be picked into its list beforehand. With the list empty, a pick
  // ends as if the user had cancelled it.
  FakePickers pickers;
  // One directory for the whole run, removed with the test object. Names are reused between rows,
  // and opening for writing replaces what was there.
  QTemporaryDir dir;

  // The file is closed as f goes out of scope, so its bytes are written out before the caller gets
  // the path.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  // Answers the open confirmation.
  bool answer(bool confirm) {
    ModalLayer* layer = nullptr;
    // The dialog is looked up again on each try, as it may not be there yet right after the click
    // that opens it. If none settles within five seconds the answer is false, which fails the
    // caller's QVERIFY.
    if (!TestWait::until([&] { return (layer = ModalLayer::topmost(nav.get())) && layer->isSettled(); }, 5000))
      return false;
    layer->content()->findChild<QPushButton*>(confirm ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton"))
        ->click();
    return true;
  }
  // Returns the page with its own type, so that a test can create it, show it and keep the pointer
  // in one line.
  template <typename Page>
  Page* push(Page* page) {
    nav->push(page);
    return page;
  }
  // Sets up the calls of a restore: begin hands out the id, the upload goes to that id, and commit
  // ends it with the given status. With "r1" the last is POST /api/restore/r1/commit. The id goes
  // into the JSON as it is, so it must hold no quotes.
  void routeRestore(const QString& id, int commitStatus, TestHttpServer& server) {
    server.routeJson("POST", QStringLiteral("/api/restore/begin"), QByteArray(R"({"id":")") + id.toUtf8() + "\"}");
    server.routeJson("PUT", QStringLiteral("/api/restore/") + id, "{}");
    server.routeJson("DELETE", QStringLiteral("/api/restore/") + id, "{}");
    server.routeJson("POST", QStringLiteral("/api/restore/") + id + QStringLiteral("/commit"), "{}", commitStatus);
  }

 private slots:
  void initTestCase() {
    StandIns::setPickers(&pickers);
    // The move opens the onboarding's connection flows, as the shell provides them.
    ShellRoutes::install();
  }
  // Runs before each test and each data row, so requests and stored connection settings do not
  // carry over. The recorded picker filters are not cleared, which is why a test reads the last
  // one.
  void init() {
    env = std::make_unique<ApiTestEnv>();
    nav = std::make_unique<RootNavigator>();
    // A plain first page gives the navigator something to fall back to when a pushed screen
    // closes.
    nav->setFirstRoute(new QWidget);
    nav->resize(900, 800);
    nav->show();
    pickers.files.clear();
  }
  void cleanup() {
    nav.reset();
    env.reset();
    // A test's chooser holds references to its local variables. It is taken away here, before a
    // later test could call it.
    DownloadPrepareCard::setSaveChooserForTesting({});
  }

  // --- Prepared download ------------------------------------------------------------

  void theCardBuildsThenDownloadsIntoTheChosenFile() {
    // The size is chosen for its display: 70000 / 1024 is 68.36, shown as "68.4 KB".
    const QByteArray zip(70000, 'z');
    env->server.routeJson("POST", QStringLiteral("/api/backup/prepare"), R"({"id":"b1","name":"lib.zip"})");
    int polls = 0;
    // The first poll is told that the file is still being built and the second that it is ready,
    // so the card has to ask more than once.
    env->server.route("GET", QStringLiteral("/api/backup/status"), [&](const Request&) {
      return Response::json(++polls < 2 ? QByteArray(R"({"state":"building","written":0})")
                                        : QByteArray(R"({"state":"ready","size":70000,"created_at":"nope"})"));
    });
    env->server.route("GET", QStringLiteral("/api/backup/data"), [&](const Request&) {
      return Response::text(zip, 200, "application/zip");
    });
    const QString path = dir.filePath(QStringLiteral("chosen.zip"));
    QString suggested;
    // Stands in for the system's save dialog. It notes the name that was suggested and answers at
    // once with the chosen path.
    DownloadPrepareCard::setSaveChooserForTesting(
        [&](QWidget*, const QString& s, std::function<void(std::optional<QString>)> done) {
          suggested = s;
          done(path);
        });
    auto* card = new DownloadPrepareCard(&env->client, PrepareKind::backup, QStringLiteral("Download full backup (.zip)"),
                                         QStringLiteral("sub"), AppIcon::backup);
    push(card);
    // Set before the build starts, so that the test does not sit through the usual pause between
    // polls.
    card->build()->setPollIntervalMs(10);
    QWidget* tile = card->findChild<QWidget*>(QStringLiteral("dataTile"));
    QVERIFY(shown(tile));
    QTest::mouseClick(tile, Qt::LeftButton);
    // Compared without waiting: the text has to be there as soon as the click returns, before any
    // answer of the server is handled.
    QCOMPARE(label(card, QStringLiteral("buildingStatus"))->text(), QStringLiteral("starting…"));
    QTRY_COMPARE(card->build()->phase(), PreparedDownload::Phase::ready);
    QCOMPARE(label(card, QStringLiteral("readyFileName"))->text(), QStringLiteral("lib.zip"));
    // A time that does not parse leaves only the size.
    QCOMPARE(label(card, QStringLiteral("readyDetails"))->text(), QStringLiteral("68.4 KB"));
    // The button is found by its text among all those on the card, and the check below makes sure
    // that there was one.
    QPushButton* download = nullptr;
    for (QPushButton* b : card->findChildren<QPushButton*>())
      if (b->text() == QLatin1String("Download")) download = b;
    QVERIFY(download);
    download->click();
    QTRY_VERIFY(QFile::exists(path));
    // The file can exist while bytes are still coming in. The button becoming usable again marks
    // the end of the download, and after that the content can be compared.
    QTRY_VERIFY(download->isEnabled());
    // The suggestion is a path, so only its end is compared: the name which the server gave for
    // the backup.
    QVERIFY(suggested.endsWith(QStringLiteral("/lib.zip")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), zip);
    // The file itself is fetched with the token too, not just the calls that prepare it.
    QCOMPARE(env->server.requestsTo(QStringLiteral("/api/backup/data")).first().header("authorization"),
             QByteArray("Bearer tok-1"));
  }

  void retryAfterAFailedStartBuildsAgain() {
    int prepares = 0;
    // The first request is refused with 500 and the second gets the id "e2", so that id can only
    // come from the retry.
    env->server.route("POST", QStringLiteral("/api/export/prepare"), [&](const Request&) {
      return ++prepares == 1 ? Response::json(QByteArray(R"({"error":"busy"})"), 500)
                             : Response::json(QByteArray(R"({"id":"e2"})"));
    });
    // There is no "size" here, so the card falls back to "written": 5000 / 1024 is 4.88, shown as
    // "4.9 KB".
    env->server.routeJson("GET", QStringLiteral("/api/backup/status"), R"({"state":"ready","written":5000})");
    auto* card = push(new DownloadPrepareCard(&env->client, PrepareKind::exportNotes, QStringLiteral("Export"),
                                              QStringLiteral("sub"), AppIcon::document));
    card->build()->setPollIntervalMs(10);
    card->build()->start();
    QTRY_COMPARE(card->build()->phase(), PreparedDownload::Phase::error);
    QVERIFY(!label(card, QStringLiteral("prepareError"))->text().isEmpty());
    QPushButton* retry = nullptr;
    for (QPushButton* b : card->findChildren<QPushButton*>())
      if (b->text() == QLatin1String("Retry")) retry = b;
    retry->click();
    QTRY_COMPARE(card->build()->phase(), PreparedDownload::Phase::ready);
    QCOMPARE(card->build()->downloadId(), QStringLiteral("e2"));
    // The answer to the second prepare has no name, so the card shows a general one.
    QCOMPARE(label(card, QStringLiteral("readyFileName"))->text(), QStringLiteral("Your file"));
    QCOMPARE(label(card, QStringLiteral("readyDetails"))->text(), QStringLiteral("4.9 KB"));
  }

  // --- Restore and import -----------------------------------------------------------

  void replaceAsksFirstThenUploads() {
    routeRestore(QStringLiteral("r1"), 200, env->server);
    auto* screen = push(new RestoreImportScreen(&env->client, false));
    QSignalSpy replaced(screen, &RestoreImportScreen::replaced);
    // Cancelling the question, or the picker, changes nothing and sends nothing.
    button(screen, QStringLiteral("replaceButton"))->click();
    QVERIFY(answer(false));
    // This time the question is confirmed but no file is queued, so the picker comes back with
    // nothing and the upload must not start.
    button(screen, QStringLiteral("replaceButton"))->click();
    QVERIFY(answer(true));
    // Nothing signals that a request was not sent, so one sent by mistake gets a moment to reach
    // the server before the list is checked.
    TestWait::run(50);
    QVERIFY(env->server.requests().isEmpty());
    QVERIFY(!shown(label(screen, QStringLiteral("restoreError"))));
    pickers.files << QStringList{writeFile(QStringLiteral("b.zip"), QByteArray(1000, 'b'))};
    button(screen, QStringLiteral("replaceButton"))->click();
    QVERIFY(answer(true));
    QTRY_COMPARE(replaced.size(), 1);
    QCOMPARE(pickers.filters.last(), QStringList{QStringLiteral("Full backups (*.zip)")});
    // Once the data is replaced the button is gone, so the same screen offers no second
    // replacement.
    QVERIFY(!shown(button(screen, QStringLiteral("replaceButton"))));
    QCOMPARE(env->server.requestsTo(QStringLiteral("/api/restore/r1/commit")).size(), 1);
  }

  // The flag changes the replace card alone: its border goes from 1.0 to 1.5 and gets a tone of
  // its own. The merge card stays at 1.0 either way.
  void theReplaceCardIsEmphasisedOnlyWhenAsked() {
    for (bool emphasis : {false, true}) {
      auto* screen = push(new RestoreImportScreen(&env->client, emphasis));
      auto* replace = static_cast<DataParts::Frame*>(screen->findChild<QWidget*>(QStringLiteral("replaceCard")));
      auto* merge = static_cast<DataParts::Frame*>(screen->findChild<QWidget*>(QStringLiteral("mergeCard")));
      QCOMPARE(replace->borderWidth(), emphasis ? 1.5 : 1.0);
      QCOMPARE(replace->borderTone().has_value(), emphasis);
      QCOMPARE(merge->borderWidth(), 1.0);
      screen->close();
    }
  }

  // Each row fills either the result or the error and leaves the other empty, which the test reads
  // as "not shown".
  void mergeReportsWhatCameIn_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("error");
    // Counts that the server leaves out are taken as zero.
    QTest::newRow("no counts") << 200 << QByteArray("{}")
                               << "Added 0 notes and 0 attachments. Nothing was removed." << QString();
    // A count with a fraction is cut, not rounded: 1.9 becomes 1, which also calls for the
    // singular "attachment".
    QTest::newRow("one each") << 200 << QByteArray(R"({"notes":1,"attachments":1.9})")
                              << "Added 1 note and 1 attachment. Nothing was removed." << QString();
    QTest::newRow("unauthorized") << 401 << QByteArray("{}") << QString() << "A write token is required to import.";
    // A status without a text of its own is named by its number inside the general message.
    QTest::newRow("refused") << 413 << QByteArray("{}") << QString() << "Import failed: Import failed (413).";
  }
  void mergeReportsWhatCameIn() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, result);
    QFETCH(QString, error);
    env->server.routeJson("POST", QStringLiteral("/api/import"), answer, status);
    auto* screen = push(new RestoreImportScreen(&env->client, false));
    pickers.files << QStringList{writeFile(QStringLiteral("e.zip"), "PKexport")};
    button(screen, QStringLiteral("mergeButton"))->click();
    QTRY_VERIFY(!env->server.requestsTo(QStringLiteral("/api/import")).isEmpty());
    QTRY_VERIFY(shown(label(screen, QStringLiteral("mergeResult"))) || shown(label(screen, QStringLiteral("restoreError"))));
    // A hidden label counts as empty, so a row with an empty result also proves that no result is
    // on the screen, whatever text the label may hold.
    QCOMPARE(shown(label(screen, QStringLiteral("mergeResult"))) ? label(screen, QStringLiteral("mergeResult"))->text()
                                                                  : QString(),
             result);
    QCOMPARE(shown(label(screen, QStringLiteral("restoreError"))) ? label(screen, QStringLiteral("restoreError"))->text()
                                                                   : QString(),
             error);
    // The body is searched for the file's bytes, not compared with them, so whatever the upload
    // wraps around them does not matter.
    QVERIFY(env->server.requestsTo(QStringLiteral("/api/import")).first().body.contains("PKexport"));
  }

  // --- Knowledge packs --------------------------------------------------------------

  void packsListInstallAndImport() {
    // Four kinds of entry: one without a slug, a full one, one with nothing but a slug, and a bare
    // number that is no pack at all.
    env->server.routeJson("GET", QStringLiteral("/api/packs/catalog"),
                          R"({"items":[{"title":"Nameless","note_count":1},{"slug":"guide","title":"Agent Guide","summary":"How to.",)"
                          R"("author":"Corvel","note_count":12,"system":true},{"slug":"tools"}, 5]})");
    // The empty map is still a map, so it stays in the list and is shown with defaults: the title
    // "Pack", version 1 and 0 notes.
    env->server.routeJson("GET", QStringLiteral("/api/packs"),
                          R"({"items":[{"slug":"guide","title":"Agent Guide","version":3,"note_count":12},{}]})");
    env->server.routeJson("POST", QStringLiteral("/api/packs/install"), R"({"created":3,"conflicts":1})");
    env->server.routeJson("POST", QStringLiteral("/api/packs/import"), R"({"created":0})");
    auto* screen = push(new PacksSettingsScreen(&env->client));
    QSignalSpy reloaded(screen, &PacksSettingsScreen::reloaded);
    // The signal comes at the end of each load. Counting it lets the test tell the first load from
    // those that follow an install or an import.
    QTRY_COMPARE(reloaded.size(), 1);
    // What is not a map is left out of the lists.
    QTRY_COMPARE(texts(screen, QStringLiteral("packTitle")),
                 (QStringList{QStringLiteral("Nameless"), QStringLiteral("Agent Guide"), QStringLiteral("tools"),
                              QStringLiteral("Agent Guide"), QStringLiteral("Pack")}));
    QVERIFY(texts(screen, QStringLiteral("packSubtitle"))
                .contains(QStringLiteral("How to.\nCorvel · 12 notes · system")));
    QVERIFY(texts(screen, QStringLiteral("packSubtitle")).contains(QStringLiteral("v3 · 12 notes")));
    QVERIFY(texts(screen, QStringLiteral("packSubtitle")).contains(QStringLiteral("v1 · 0 notes")));
    QVERIFY(texts(screen, QStringLiteral("packSubtitle")).contains(QStringLiteral("1 note")));
    // "guide" is in the catalog and among the installed packs, so it is the one marked as
    // installed.
    QCOMPARE(texts(screen, QStringLiteral("packInstalled")).size(), 1);
    QList<QPushButton*> installs;
    for (QPushButton* b : screen->findChildren<QPushButton*>(QStringLiteral("packInstall")))
      if (shown(b)) installs << b;
    // Three catalog entries are shown and "guide" is installed already, which leaves a button for
    // the nameless pack and one for "tools".
    QCOMPARE(installs.size(), 2);
    QCOMPARE(installs[0]->isEnabled(), false);  // no slug
    QVERIFY(installs[1]->isEnabled());
    installs[1]->click();
    // Installing loads both lists again, so the count goes from one to two before the result line
    // is read.
    QTRY_COMPARE(reloaded.size(), 2);
    // The line is put together from the answer: "created" 3 gives the new notes and "conflicts" 1
    // those where the user's own version stayed.
    QCOMPARE(label(screen, QStringLiteral("packsResult"))->text(), QStringLiteral("tools: 3 new, 1 kept yours."));
    QVERIFY(env->server.requestsTo(QStringLiteral("/api/packs/install")).first().body.contains("\"tools\""));
    // Called directly with a path, so no picker takes part.
    screen->importFile(writeFile(QStringLiteral("mine.kbun"), "KBUN"));
    QTRY_COMPARE(reloaded.size(), 3);
    // With nothing created and no conflicts there are no numbers to tell, so the line just names
    // the file.
    QCOMPARE(label(screen, QStringLiteral("packsResult"))->text(), QStringLiteral("Installed mine.kbun."));
    screen->importFile(writeFile(QStringLiteral("empty.kbun"), ""));
    QCOMPARE(label(screen, QStringLiteral("packsError"))->text(), QStringLiteral("Could not read that file."));
  }

  void bothListsFailingShowOneLine() {
    env->server.routeJson("GET", QStringLiteral("/api/packs/catalog"), "{}", 500);
    env->server.routeJson("GET", QStringLiteral("/api/packs"), "{}", 500);
    auto* screen = push(new PacksSettingsScreen(&env->client));
    QSignalSpy reloaded(screen, &PacksSettingsScreen::reloaded);
    // The signal is sent after a failed load as well, so it can be waited for here too.
    QTRY_COMPARE(reloaded.size(), 1);
    QCOMPARE(label(screen, QStringLiteral("packsError"))->text(), QStringLiteral("Could not load packs."));
    // With nothing searched for, the parameter is left out of the request altogether.
    QVERIFY(!env->server.requestsTo(QStringLiteral("/api/packs/catalog")).first().query.hasQueryItem("q"));
  }

  // --- Bucket backups ---------------------------------------------------------------

  void theFieldsFollowTheProvider_data() {
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<QStringList>("shownFields");
    QTest::addColumn<QStringList>("labels");
    // The field names stand in the order in which the test looks for them, because the two lists
    // are compared as lists and not as sets.
    QTest::newRow("s3") << Provider::s3
                        << QStringList{"bucketField", "regionField", "pathField", "accessKeyField", "secretField"}
                        << QStringList{"Bucket", "Access key ID", "Secret access key"};
    // This provider has neither a region nor an endpoint field, and its labels use other words for
    // the same fields.
    QTest::newRow("b2") << Provider::b2 << QStringList{"bucketField", "pathField", "accessKeyField", "secretField"}
                        << QStringList{"Bucket name", "Key ID", "Application key"};
    QTest::newRow("other") << Provider::other
                           << QStringList{"bucketField", "regionField", "endpointField", "pathField", "accessKeyField",
                                          "secretField", "pathStyleSwitch"}
                           << QStringList{"Bucket", "Access key ID", "Secret access key", "Endpoint (S3 URL)"};
  }
  void theFieldsFollowTheProvider() {
    QFETCH(Provider, provider);
    QFETCH(QStringList, shownFields);
    QFETCH(QStringList, labels);
    // The answer names no provider. With an endpoint given, the form takes it as "other", which is
    // what it must show before a button is clicked. The escaped slashes are valid JSON and stand
    // for plain ones.
    env->server.routeJson("GET", QStringLiteral("/api/backup-config"),
                          R"({"endpoint":"https:\/\/minio.local","bucket":"b","has_secret":true,"enabled":true})");
    env->server.routeJson("PUT", QStringLiteral("/api/backup-config"), "{}");
    auto* screen = push(new BackupSettingsScreen(&env->client));
    QTRY_VERIFY(shown(button(screen, QStringLiteral("saveButton"))));
    QCOMPARE(screen->form().provider, Provider::other);
    QCOMPARE(label(screen, QStringLiteral("backupStatus"))->text(),
             QStringLiteral("Backups are on. Your notes, attachments, and database stream to your bucket."));
    button(screen, QStringLiteral("provider_") + BackupConfigForm::providerName(provider))->click();
    QStringList visible;
    for (const char* name : {"bucketField", "regionField", "endpointField", "pathField", "accessKeyField",
                                "secretField", "pathStyleSwitch"})
      if (shown(screen->findChild<QWidget*>(QLatin1String(name)))) visible << QLatin1String(name);
    QCOMPARE(visible, shownFields);
    QStringList all;
    for (QLabel* l : screen->findChildren<QLabel*>())
      if (shown(l)) all << l->text();
    for (const QString& l : labels) QVERIFY2(all.contains(l), qPrintable(l));
    // The server tells only that a secret is stored, never which, so the field stays empty and
    // says so in its placeholder.
    QCOMPARE(screen->findChild<QLineEdit*>(QStringLiteral("secretField"))->placeholderText(),
             QStringLiteral("Saved — leave blank to keep"));
    // Saving with the secret left empty keeps the stored one.
    screen->findChild<QLineEdit*>(QStringLiteral("regionField"))->setText(QStringLiteral("eu-1"));
    // The screen closes itself after a successful save. The QPointer turns null once it is
    // deleted, and that is the sign to wait for.
    QPointer<BackupSettingsScreen> alive(screen);
    button(screen, QStringLiteral("saveButton"))->click();
    QTRY_VERIFY(!alive);
    // The same path gets a GET on opening and a PUT on saving, so the last request is the one that
    // holds the saved form.
    const Json sent = Json::parse(env->server.requestsTo(QStringLiteral("/api/backup-config")).last().body.toStdString());
    // The key is missing and not merely empty, which lets the server tell "keep it" from "clear
    // it".
    QVERIFY(!sent.contains("secret_access_key"));
    QCOMPARE(QString::fromStdString(sent["provider"].get<std::string>()), BackupConfigForm::providerName(provider));
    // The region was typed into its field even where that field is hidden. For b2 it must not be
    // sent along, so an empty string is expected.
    QCOMPARE(QString::fromStdString(sent["region"].get<std::string>()),
             provider == Provider::b2 ? QString() : QStringLiteral("eu-1"));
    // Loaded with the form, the endpoint goes back only for "other". After a change to s3 or b2
    // the old address must not linger in the saved settings.
    QCOMPARE(QString::fromStdString(sent["endpoint"].get<std::string>()),
             provider == Provider::other ? QStringLiteral("https://minio.local") : QString());
  }

  // A 401 gets a message of its own, because the user can act on it by using another token; a 500
  // gets the general one.
  void aRefusedLoadShowsNoForm_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("401") << 401 << "Unauthorized — a write token is required.";
    QTest::newRow("500") << 500 << "Could not load backup settings.";
  }
  void aRefusedLoadShowsNoForm() {
    QFETCH(int, status);
    QFETCH(QString, message);
    env->server.routeJson("GET", QStringLiteral("/api/backup-config"), "{}", status);
    auto* screen = push(new BackupSettingsScreen(&env->client));
    QTRY_COMPARE(label(screen, QStringLiteral("backupLoadError"))->text(), message);
    QVERIFY(shown(label(screen, QStringLiteral("backupLoadError"))));
    // Without the loaded settings there is no form to save, so a failed load cannot lead to stored
    // settings being overwritten by empty ones.
    QVERIFY(!shown(button(screen, QStringLiteral("saveButton"))));
  }

  // --- Move between hostings --------------------------------------------------------

  // Each step fails once and is then taken again: the build (Retry), the new home (its
  // page left early), the restore (not committed: the device goes back to the old home).
  void theMoveSurvivesEachStepFailingOnce() {
    // A second server plays the new home. The client is switched between it and the one in env,
    // and comparing base URLs tells where the device is.
    TestHttpServer newHome;
    newHome.listen();
    const QString oldBase = env->client.baseUrl();
    int prepares = 0;
    // The first request is refused with 503 and the next accepted, so the card goes through its
    // error state before it is ready.
    env->server.route("POST", QStringLiteral("/api/backup/prepare"), [&](const Request&) {
      return ++prepares == 1 ? Response::json(QByteArray("{}"), 503) : Response::json(QByteArray(R"({"id":"b1"})"));
    });
    env->server.routeJson("GET", QStringLiteral("/api/backup/status"), R"({"state":"ready","size":10})");
    // Counts how often the move reports a changed connection. It must stay at 0 until the device
    // goes back to the old home.
    int configChanges = 0;
    auto* move = push(new MoveHostingScreen(&env->client, true, [&] { ++configChanges; }));
    QCOMPARE(move->title(), QStringLiteral("Move to Corvel Cloud"));

    // Step 1.
    auto* card = move->findChild<DownloadPrepareCard*>();
    QVERIFY(card);
    card->build()->setPollIntervalMs(10);
    card->build()->start();
    QTRY_COMPARE(card->build()->phase(), PreparedDownload::Phase::error);
    card->build()->start();
    QTRY_COMPARE(card->build()->phase(), PreparedDownload::Phase::ready);

    // Step 2: the sign-up page opens; left without finishing, nothing changed.
    button(move, QStringLiteral("newHomeButton"))->click();
    QVERIFY(qobject_cast<SignupScreen*>(nav->top()));
    nav->top()->close();
    QTRY_COMPARE(nav->top(), static_cast<QWidget*>(move));
    QCOMPARE(env->client.baseUrl(), oldBase);
    QCOMPARE(configChanges, 0);
    // Finished this time: the device is on the new home.
    QVERIFY(finish(env->client.saveConfig(newHome.baseUrl(), QStringLiteral("tok-new"))));

    // Step 3: the new home does not apply the backup; the device goes back.
    int commitStatus = 422;
    newHome.routeJson("POST", QStringLiteral("/api/restore/begin"), R"({"id":"n1"})");
    newHome.routeJson("PUT", QStringLiteral("/api/restore/n1"), "{}");
    // The route holds commitStatus by reference, so the same route refuses with 422 now and
    // accepts once the variable is set to 200 further down.
    newHome.route("POST", QStringLiteral("/api/restore/n1/commit"),
                  [&](const Request&) { return Response::json(QByteArray("{}"), commitStatus); });
    const QString backup = writeFile(QStringLiteral("move.zip"), QByteArray(5000, 'm'));
    pickers.files << QStringList{backup};
    RestoreImportScreen* restore = move->openRestore();
    QVERIFY(restore);
    auto* replaceCard = static_cast<DataParts::Frame*>(restore->findChild<QWidget*>(QStringLiteral("replaceCard")));
    // Within a move the restore screen is opened with the replace card emphasised: 1.5 is the
    // width which the flag gives.
    QCOMPARE(replaceCard->borderWidth(), 1.5);
    QSignalSpy failed(restore, &RestoreImportScreen::replaceFailed);
    // Starts the replacement without the button; the question still comes up and has to be
    // answered.
    restore->replaceFromBackup();
    QVERIFY(answer(true));
    QTRY_COMPARE(failed.size(), 1);
    QTRY_COMPARE(configChanges, 1);  // told once the old connection is stored again
    // Address and token have to come back together, or the device would send the new home's token
    // to the old one.
    QCOMPARE(env->client.baseUrl(), oldBase);
    QCOMPARE(env->client.token(), QStringLiteral("tok-1"));
    restore->close();
    // Looked for after the restore page is closed, since the message stands on the move page
    // beneath it.
    QTRY_VERIFY(shown(label(move, QStringLiteral("moveFallback"))));

    // Connected to the new home again, the restore commits and the device stays there.
    QVERIFY(finish(env->client.saveConfig(newHome.baseUrl(), QStringLiteral("tok-new"))));
    // From here on the new home accepts the commit, with no need to set up its routes again.
    commitStatus = 200;
    // The file is queued once more, as the second restore opens the picker anew.
    pickers.files << QStringList{backup};
    restore = move->openRestore();
    QSignalSpy replaced(restore, &RestoreImportScreen::replaced);
    restore->replaceFromBackup();
    QVERIFY(answer(true));
    QTRY_COMPARE(replaced.size(), 1);
    QCOMPARE(env->client.baseUrl(), newHome.baseUrl());
    // Still the one change from the failed attempt: a restore that succeeds leaves the connection
    // alone, so there is nothing more to report.
    QCOMPARE(configChanges, 1);
    // The upload went out under the new home's token, not the one for the old server.
    QCOMPARE(newHome.requestsTo(QStringLiteral("/api/restore/n1")).last().header("authorization"),
             QByteArray("Bearer tok-new"));
  }

  void withoutAServerOnlyTheNewHomeStepWorks() {
    // Storing an empty address and token leaves the client without a server, before the screen is
    // built.
    QVERIFY(finish(env->client.saveConfig(QString(), QString())));
    auto* move = push(new MoveHostingScreen(&env->client, false, [] {}));
    QCOMPARE(move->title(), QStringLiteral("Move to self-hosting"));
    // There is no server to fetch a backup from, so the card is not created at all, while the
    // restore button exists but cannot be used.
    QVERIFY(!move->findChild<DownloadPrepareCard*>());
    QVERIFY(!button(move, QStringLiteral("restoreHereButton"))->isEnabled());
    QVERIFY(button(move, QStringLiteral("newHomeButton"))->isEnabled());
    QCOMPARE(button(move, QStringLiteral("newHomeButton"))->text(), QStringLiteral("Set up a new server"));
  }
};

QTEST_MAIN(TestDataScreens)
#include "tst_data_screens.moc"
