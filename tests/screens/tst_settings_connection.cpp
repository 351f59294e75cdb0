// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/screens/onboarding/pair_scan_screen.h"
#include "app/screens/settings/settings_hosting_section.h"
#include "app/screens/settings/settings_libraries_panel.h"
#include "app/services/libraries.h"
#include "app/screens/settings/settings_context.h"
#include "app/widgets/theme_colors.h"
#include "settings_env.h"

using Response = TestHttpServer::Response;
// The data column below holds whole responses. QTest::addColumn takes only types known to the meta
// type system, and the macro has to stand at global scope, outside the test class.
Q_DECLARE_METATYPE(TestHttpServer::Response)
using State = SettingsHostingSection::TestState;

// The hosting section as a user reaches it: the connection form, its test, sync now,
// the rebuild, and the libraries on this device.
class TestSettingsConnection : public QObject {
  Q_OBJECT
  MemorySecretStore _secrets;

  // What openHosting reached. A step that fails leaves hosting null, so a test needs to check that
  // one pointer before it goes on.
  struct Opened {
    SettingsScreen* settings = nullptr;
    SettingsHostingSection* hosting = nullptr;
  };
  // Opens the settings and then the hosting section in a window of a known size. The pointer is to
  // the section as built now; a test whose save may build the section anew has to fetch it again.
  static Opened openHosting(AppEnv& env) {
    env.window->resize(1100, 800);
    Opened o;
    o.settings = SettingsUi::open(env);
    if (!o.settings || !SettingsUi::openSection(o.settings, QStringLiteral("hosting"))) return o;
    // The cast gives null when the body is some other widget, which the callers see as a section
    // that did not open.
    o.hosting = qobject_cast<SettingsHostingSection*>(o.settings->sectionBody(QStringLiteral("hosting")));
    return o;
  }
  // Scrolls the settings' page halfway down, as a user does to reach the form's
  // buttons; the bar and where it stands.
  static std::pair<QScrollBar*, int> scrolledDown(SettingsHostingSection* hosting) {
    QScrollArea* area = nullptr;
    // Climbs from the section through its parents and stops at the nearest scroll area. Without
    // one the result is a null bar, which the callers check before they use it.
    for (QWidget* p = hosting; p && !area; p = p->parentWidget()) area = qobject_cast<QScrollArea*>(p);
    if (!area) return {nullptr, 0};
    QScrollBar* bar = area->verticalScrollBar();
    // With a maximum of 600 the bar goes to 300. When the whole page fits, the maximum is 0 and so
    // is the result, which is why callers also ask for a position above 0.
    bar->setValue(bar->maximum() / 2);
    return {bar, bar->value()};
  }
  // Brings the environment up with its preferences and connection already in place, since both are
  // written before start(). An empty address skips the connection, for a test that begins with no
  // library at all.
  static void started(AppEnv& env, const QString& baseUrl) {
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    if (!baseUrl.isEmpty()) env.configure(baseUrl, QStringLiteral("device-token"));
    env.start();
  }

 private slots:
  // One row per kind of answer: the response the server gives, the state the section must end in,
  // and the message. An empty message means that the wording is left unchecked.
  void testConnection_data() {
    QTest::addColumn<Response>("answer");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("message");
    QTest::newRow("200") << Response::json(QByteArray("[]")) << int(State::ok)
                         << QStringLiteral("Connected — looking good.");
    QTest::newRow("401") << Response::json(QByteArray("{}"), 401) << int(State::unauthorized)
                         << QStringLiteral("Unauthorized — check your token.");
    // A request that gets no answer, so this row ends only through the client's own time limit,
    // which the test shortens.
    Response hang;
    hang.hang = true;
    QTest::newRow("timeout") << hang << int(State::error) << QStringLiteral("Request timed out.");
    // The status is 200 but the body is a web page, as a login portal would send. The status alone
    // must not count as a connection.
    QTest::newRow("bad JSON") << Response::text("<html>portal</html>", 200, "text/html") << int(State::error) << QString();
  }
  // Runs the connection test once per row and checks the state, the message, its colour, the saved
  // address and that the page kept its scroll position.
  void testConnection() {
    QFETCH(Response, answer);
    QFETCH(int, state);
    QFETCH(QString, message);
    SettingsServer server;
    // The answer is captured by value, so the handler keeps its own copy for as long as the server
    // holds it.
    server.http.route("GET", QStringLiteral("/api/notes"), [answer](const TestHttpServer::Request&) { return answer; });
    AppEnv env(&_secrets);
    started(env, server.http.baseUrl());
    Opened o = openHosting(env);
    QVERIFY(o.hosting);
    // The limits are read, changed in one field and set back, which leaves the others as they
    // were. At 1500 ms the hanging row finishes well inside the five seconds that QTRY_VERIFY
    // waits by default.
    CorvelClient::Timeouts quick = o.settings->context()->client()->timeouts();
    quick.shortMs = 1500;
    o.settings->context()->client()->setTimeouts(quick);
    QTRY_COMPARE(o.hosting->panel(), QStringLiteral("selfHosted"));
    // A lower window makes the page taller than its view. Without that the bar would have no range
    // and the check for a jump to the top would prove nothing.
    env.window->resize(1100, 560);
    const auto [bar, at] = scrolledDown(o.hosting);
    QVERIFY(bar && at > 0);
    QVERIFY(SettingsUi::click(o.hosting, QStringLiteral("testConnectionButton")));
    // Both states are excluded: idle is the state before the click takes effect, and running the
    // one before the answer is in.
    QTRY_VERIFY(o.hosting->testState() != State::idle && o.hosting->testState() != State::running);
    // The page did not jump back to its top.
    TestWait::run(50);
    QVERIFY(bar->value() >= at);
    QCOMPARE(int(o.hosting->testState()), state);
    QVERIFY(o.hosting->testMessage().has_value());
    if (!message.isEmpty()) QCOMPARE(*o.hosting->testMessage(), message);
    // The test ran against what the fields hold, saved first; a failure keeps it saved.
    QCOMPARE(server.http.requestsTo(QStringLiteral("/api/notes")).size(), 1);
    QCOMPARE(o.settings->context()->client()->baseUrl(), server.http.baseUrl());
    auto* label = o.hosting->findChild<QLabel*>(QStringLiteral("testMessage"));
    // The colour is read from a property of the label, so the check does not depend on how the
    // text is painted.
    const QColor shown = label->property("statusColor").value<QColor>();
    QCOMPARE(shown, state == int(State::ok) ? ThemeColors::current().primary : ThemeColors::current().error);
  }

  // Saves the same server again with untidy input. It must be recognised as the library already
  // recorded, so no question is asked and no second entry appears.
  void saveTrimsAndRecordsTheLibrary() {
    SettingsServer server;
    AppEnv env(&_secrets);
    started(env, server.http.baseUrl());
    Opened o = openHosting(env);
    QVERIFY(o.hosting);
    QTRY_COMPARE(o.hosting->panel(), QStringLiteral("selfHosted"));
    // Two spaces in front, and two slashes and two spaces behind: all of it has to go for the
    // client's address to equal the server's own below.
    o.hosting->baseUrlField()->setText(QStringLiteral("  ") + server.http.baseUrl() + QStringLiteral("//  "));
    o.hosting->tokenField()->setText(QStringLiteral("  new-token "));
    env.window->resize(1100, 560);
    const auto [bar, at] = scrolledDown(o.hosting);
    QVERIFY(bar && at > 0);
    QVERIFY(SettingsUi::click(o.hosting, QStringLiteral("saveConnectionButton")));
    QTRY_COMPARE(SettingsUi::lastNotice(env), QStringLiteral("Settings saved"));
    TestWait::run(50);
    QCOMPARE(bar->value(), at);
    QCOMPARE(o.settings->context()->client()->baseUrl(), server.http.baseUrl());
    QCOMPARE(o.settings->context()->client()->token(), QStringLiteral("new-token"));
    QVERIFY(SettingsUi::find<QLabel>(o.hosting, QStringLiteral("savedNote")));
    // Its own library: recorded once, with the new token.
    const QList<CorvelLibrary> libs = Libraries::all(env.prefs);
    QCOMPARE(libs.size(), 1);
    QCOMPARE(libs.first().token(), QStringLiteral("new-token"));
  }

  void syncNowReachesTheServerAndTheStatusLine() {
    SettingsServer server;
    AppEnv env(&_secrets);
    started(env, server.http.baseUrl());
    Opened o = openHosting(env);
    QVERIFY(o.hosting);
    // The start's own run may still be under way: the button is disabled until it ends.
    QPushButton* button = nullptr;
    // The button is looked up again on each try, so the loop copes with one that is not there yet
    // as well as with one still disabled.
    QTRY_VERIFY((button = SettingsUi::find(o.hosting, QStringLiteral("syncNowButton"))) && button->isEnabled());
    // Cleared only once the button is enabled, so the requests of the start's own run cannot pass
    // for those of the click.
    server.http.clearRequests();
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(SettingsUi::lastNotice(env), QStringLiteral("Synced."));
    QVERIFY(!server.http.requestsTo(QStringLiteral("/sync/changes")).isEmpty());
    QTRY_VERIFY(SettingsUi::find<QLabel>(o.hosting, QStringLiteral("syncStatus"))->text().startsWith("Synced "));
  }

  // Saving a different address is a change of library, not an edit of the present one: it asks
  // first, and once confirmed it keeps the old entry and opens a separate local file.
  void anotherServerIsAddedAsALibraryOfItsOwn() {
    SettingsServer first, second;
    AppEnv env(&_secrets);
    started(env, first.http.baseUrl());
    QTRY_COMPARE(Libraries::all(env.prefs).size(), 1);
    // Noted before the switch, as the last check compares the open store's file with it.
    const QString firstFile = Libraries::all(env.prefs).first().dbFile();
    Opened o = openHosting(env);
    QVERIFY(o.hosting);
    QTRY_COMPARE(o.hosting->panel(), QStringLiteral("selfHosted"));
    o.hosting->baseUrlField()->setText(second.http.baseUrl());
    QVERIFY(SettingsUi::click(o.hosting, QStringLiteral("saveConnectionButton")));
    // Asked first; cancelled, nothing changes.
    ModalLayer* layer = SettingsUi::dialog(env);
    QVERIFY(layer);
    QVERIFY(SettingsUi::dialogText(layer).contains(QStringLiteral("Connect a new library?")));
    QVERIFY(SettingsUi::answer(env, false));
    // Gives a wrongly started switch time to show before the checks that nothing has changed.
    TestWait::run(100);
    QCOMPARE(o.settings->context()->client()->baseUrl(), first.http.baseUrl());
    QCOMPARE(Libraries::all(env.prefs).size(), 1);

    // The field still holds the second address after the cancelled question, so the same click
    // asks again.
    QVERIFY(SettingsUi::click(o.hosting, QStringLiteral("saveConnectionButton")));
    QVERIFY(SettingsUi::answer(env, true));
    QTRY_COMPARE(o.settings->context()->client()->baseUrl(), second.http.baseUrl());
    QTRY_COMPARE(Libraries::all(env.prefs).size(), 2);
    QCOMPARE(Libraries::currentId(env.prefs), std::optional<QString>(second.http.baseUrl().mid(7)));
    // The open copy is the new library's, not the first one's.
    QTRY_VERIFY(env.home()->store()->dbFile() != firstFile);
  }

  // A note that exists only on this device must survive a rebuild, which means that it has to
  // reach the server as well as be in the store afterwards.
  void rebuildPushesUnsyncedEditsFirst() {
    SettingsServer server;
    AppEnv env(&_secrets);
    started(env, server.http.baseUrl());
    Opened o = openHosting(env);
    QVERIFY(o.hosting);
    QTRY_VERIFY(SettingsUi::find<QWidget>(o.hosting, QStringLiteral("rebuildFromServer")));
    const Note local = env.home()->store()->upsertNoteLocal(QStringLiteral("# Kept edit"), {});
    // A slow push: a rebuild that did not wait for it would have 200 ms in which to go wrong.
    server.feed.pushDelayMs = 200;
    QTest::mouseClick(SettingsUi::find<QWidget>(o.hosting, QStringLiteral("rebuildFromServer")), Qt::LeftButton);
    // Dismissing the question does nothing.
    QVERIFY(SettingsUi::dialog(env));
    QTest::keyClick(SettingsUi::dialog(env), Qt::Key_Escape);
    TestWait::run(200);
    QVERIFY(!SettingsUi::find<QLabel>(o.hosting, QStringLiteral("syncStatus"))->text().isEmpty());
    QTest::mouseClick(SettingsUi::find<QWidget>(o.hosting, QStringLiteral("rebuildFromServer")), Qt::LeftButton);
    QVERIFY(SettingsUi::answer(env, true));
    QTRY_COMPARE(SettingsUi::lastNotice(env), QStringLiteral("Rebuilt from server."));
    bool pushed = false;
    // The edit may arrive in any of the pushes and beside other notes, so all of them are searched
    // for its id.
    for (const QJsonObject& push : server.feed.pushes)
      for (const QJsonValue& n : push.value("notes").toArray()) pushed = pushed || n["id"].toString() == local.id;
    QVERIFY(pushed);
    QVERIFY(env.home()->store()->getNote(local.id).has_value());
  }

  // The rows on screen follow the registry: the first connection shows its library, a
  // second server added as a library of its own shows both with the new one current,
  // and a click on the first switches back to it, though a status line comes mid-click.
  void theRowsShowEveryLibraryAndTheCurrentOne() {
    SettingsServer first, second;
    AppEnv env(&_secrets);
    started(env, QString());
    Opened o = openHosting(env);
    QVERIFY(o.hosting);
    // Each shown row as "<id>" with " *" when it is marked current.
    // The section as shown now (a saved connection may build it anew).
    const auto hosting = [&] { return o.settings->sectionBody(QStringLiteral("hosting")); };
    const auto rows = [&] {
      QStringList out;
      for (QWidget* row : hosting()->findChildren<QWidget*>()) {
        if (!row->objectName().startsWith(QLatin1String("library_")) || !row->isVisible()) continue;
        auto* radio = row->findChild<QRadioButton*>(QStringLiteral("libraryRadio"));
        // mid(8) drops the prefix "library_", so a row named "library_abc" gives "abc", or "abc *"
        // when its radio button is checked.
        out << row->objectName().mid(8) + (radio && radio->isChecked() ? QStringLiteral(" *") : QString());
      }
      out.sort();
      return out;
    };
    // Expected lists get the same sorting as the rows. Which of the two ids comes first depends on
    // the servers' addresses, so a fixed order could fail from one run to the next.
    const auto sorted = [](QStringList list) {
      list.sort();
      return list;
    };
    const QString a = CorvelLibrary::idFromHost(first.http.baseUrl());
    const QString b = CorvelLibrary::idFromHost(second.http.baseUrl());
    QCOMPARE(rows(), QStringList());

    // With no connection yet, the form has to be brought up through its segment before its fields
    // can be used.
    QVERIFY(SettingsUi::click(o.hosting, QStringLiteral("segmentOwnDaemon")));
    QTRY_VERIFY(o.hosting->baseUrlField()->isVisible());
    o.hosting->baseUrlField()->setText(first.http.baseUrl());
    o.hosting->tokenField()->setText(QStringLiteral("first-token"));
    QVERIFY(SettingsUi::click(o.hosting, QStringLiteral("saveConnectionButton")));
    QTRY_COMPARE(Libraries::all(env.prefs).size(), 1);
    QTRY_COMPARE(rows(), QStringList{a + QStringLiteral(" *")});

    // Fetched again after the first save, since the fields used next must belong to the section
    // now on screen.
    o.hosting = qobject_cast<SettingsHostingSection*>(hosting());
    QTRY_VERIFY(o.hosting->baseUrlField()->isVisible());
    o.hosting->baseUrlField()->setText(second.http.baseUrl());
    o.hosting->tokenField()->setText(QStringLiteral("second-token"));
    QVERIFY(SettingsUi::click(o.hosting, QStringLiteral("saveConnectionButton")));
    QVERIFY(SettingsUi::answer(env, true));
    QTRY_COMPARE(rows(), sorted({a, b + QStringLiteral(" *")}));
    QCOMPARE(Libraries::all(env.prefs).size(), 2);

    QWidget* row = nullptr;
    QTRY_VERIFY((row = SettingsUi::find<QWidget>(hosting(), QStringLiteral("library_") + a)) &&
                row->findChild<QRadioButton*>()->isEnabled());
    // A status line told between the press and the release keeps the row, and the click.
    QPointer<QRadioButton> radio = row->findChild<QRadioButton*>();
    // Press and release are sent apart so that the context's signal falls between them; a single
    // mouseClick would leave no room for it.
    QTest::mousePress(radio, Qt::LeftButton);
    emit o.settings->context()->changed();
    TestWait::run(20);
    QVERIFY(radio);
    QTest::mouseRelease(radio, Qt::LeftButton);
    QTRY_COMPARE(o.settings->context()->client()->baseUrl(), first.http.baseUrl());
    QTRY_COMPARE(rows(), sorted({a + QStringLiteral(" *"), b}));
  }

  // Removes the current library while it holds an unpushed edit: the question must mention the
  // edit, the token is given up, the files go and the other library takes over. Removing that one
  // too leaves the device without a connection.
  void removingTheCurrentOfTwoLibraries() {
    SettingsServer first, second;
    AppEnv env(&_secrets);
    started(env, first.http.baseUrl());
    QTRY_COMPARE(Libraries::all(env.prefs).size(), 1);
    QVERIFY(finish(Libraries::upsert(second.http.baseUrl(), QStringLiteral("second-token"))));
    // Set by name so that the first library is the current one, whatever adding the second did.
    Libraries::setCurrent(first.http.baseUrl().mid(7));
    const CorvelLibrary current = Libraries::all(env.prefs).first();
    env.home()->store()->upsertNoteLocal(QStringLiteral("# Not pushed yet"), {});
    first.feed.pushStatus = 500;  // the edit stays unpushed
    const QDir docs(LocalStore::documentsDirectory());
    // Creates an empty journal file beside the database. Otherwise the check that this file is
    // gone could pass without anything having been deleted.
    QFile(docs.filePath(current.dbFile() + QStringLiteral("-journal"))).open(QIODevice::WriteOnly);
    // Confirms the count behind the "1 edit" that the question has to show.
    QCOMPARE(SettingsLibrariesPanel::unsyncedEdits(current), 1);

    Opened o = openHosting(env);
    QVERIFY(o.hosting);
    // Clicked once its row shows: a click is not an expression for QTRY_, which asks it again.
    const auto remove = [&](const CorvelLibrary& lib) {
      return TestWait::until([&] {
        QWidget* row = SettingsUi::find<QWidget>(o.hosting, QStringLiteral("library_") + lib.id());
        return row && SettingsUi::click(row, QStringLiteral("removeLibrary"));
      });
    };
    QVERIFY(remove(current));
    ModalLayer* layer = SettingsUi::dialog(env);
    QVERIFY(layer);
    const QString text = SettingsUi::dialogText(layer);
    QVERIFY(text.contains(QStringLiteral("Remove ") + current.label() + QStringLiteral("?")));
    QVERIFY2(text.contains(QStringLiteral("1 edit on this device has not reached the server")), qPrintable(text));
    // From here on, requests to the first server come after the question was shown, so the single
    // DELETE counted below belongs to the removal.
    first.http.clearRequests();
    QVERIFY(SettingsUi::answer(env, true));
    QTRY_COMPARE(SettingsUi::lastNotice(env),
                 QStringLiteral("Removed ") + current.label() + QStringLiteral(" from this device"));
    QCOMPARE(first.http.requestsTo(QStringLiteral("/api/tokens/self")).size(), 1);
    QCOMPARE(first.http.requestsTo(QStringLiteral("/api/tokens/self")).first().method, QByteArray("DELETE"));
    // The empty suffix stands for the database file itself, the others for the files SQLite keeps
    // beside it.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      QVERIFY2(!QFile::exists(docs.filePath(current.dbFile() + QLatin1String(suffix))), suffix);
    QCOMPARE(Libraries::all(env.prefs).size(), 1);
    QCOMPARE(Libraries::currentId(env.prefs), std::optional<QString>(second.http.baseUrl().mid(7)));
    QTRY_COMPARE(o.settings->context()->client()->baseUrl(), second.http.baseUrl());
    QCOMPARE(o.settings->context()->client()->token(), QStringLiteral("second-token"));
    // The store is checked for null as well as for being open, as the home may be between two
    // stores during the switch.
    QTRY_VERIFY(env.home()->store() && env.home()->store()->isOpen());
    QTRY_VERIFY(env.home()->store()->dbFile() != current.dbFile());

    // The last one removed: the sync card says so as the connection goes.
    const CorvelLibrary last = Libraries::all(env.prefs).first();
    QVERIFY(remove(last));
    QVERIFY(SettingsUi::answer(env, true));
    QTRY_COMPARE(o.hosting->findChild<QLabel*>(QStringLiteral("syncStatus"))->text(),
                 QStringLiteral("Local only (no daemon)"));
  }

  // Pairing with a second server connects to it without the question that a changed address in the
  // form brings up, and pairing with it again replaces the token.
  void pairAnotherOpensThePairingPageAndRecordsTheLink() {
    SettingsServer first, second;
    AppEnv env(&_secrets);
    started(env, first.http.baseUrl());
    Opened o = openHosting(env);
    QVERIFY(o.hosting);
    QVERIFY(SettingsUi::click(o.hosting, QStringLiteral("pairAnotherButton")));
    PairScanScreen* pair = nullptr;
    QTRY_VERIFY((pair = qobject_cast<PairScanScreen*>(env.nav()->top())));
    // The page's signal is emitted by hand, so the test needs no camera and covers what the
    // settings do with a result.
    emit pair->accepted(PairResult{second.http.baseUrl(), QStringLiteral("paired-token")});
    pair->close();
    QTRY_COMPARE(SettingsUi::lastNotice(env), QStringLiteral("Paired — this device is connected."));
    QCOMPARE(o.settings->context()->client()->baseUrl(), second.http.baseUrl());
    QCOMPARE(o.hosting->baseUrlField()->text(), second.http.baseUrl());
    QCOMPARE(Libraries::currentId(env.prefs), std::optional<QString>(second.http.baseUrl().mid(7)));
    QVERIFY(!second.http.requestsTo(QStringLiteral("/api/tokens")).isEmpty());
    // Pairing the same host again updates its entry.
    QVERIFY(SettingsUi::click(o.hosting, QStringLiteral("pairAnotherButton")));
    QTRY_VERIFY((pair = qobject_cast<PairScanScreen*>(env.nav()->top())));
    emit pair->accepted(PairResult{second.http.baseUrl(), QStringLiteral("paired-again")});
    pair->close();
    QTRY_COMPARE(o.settings->context()->client()->token(), QStringLiteral("paired-again"));
    // Still two: the first server's library and one for the second, though the second was paired
    // twice.
    QCOMPARE(Libraries::all(env.prefs).size(), 2);
  }
};

CORVEL_APP_TEST_MAIN(TestSettingsConnection)
#include "tst_settings_connection.moc"
