/*
 * Drives the runner's parts inside one process: the settings bridge, the main window, the link
 * queue and the single-instance relay. Most tests play the page's side, sending method calls
 * through a messenger to a handler on a named channel and checking the reply, then the state left
 * in files, the secret store or the window. Links travel from a start argument or a relay message
 * through the delegate into a queue, which holds them until "ready" is called. Environment
 * variables and the message handler are shared by the whole process, so tests that touch them set
 * a known state first and restore it at the end.
 */
#include <QAbstractButton>
#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/memory_secret_store.h"
#include "platform/messenger.h"
#include "platform/method_channel.h"
#include "runner/app_delegate.h"
#include "runner/app_group_bridge.h"
#include "runner/corvel_links.h"
#include "runner/main_window.h"
#include "runner/menu_bar.h"
#include "runner/single_instance.h"
#include "support/recording_messenger.h"
#include "support/test_wait.h"

namespace {
// Turns the asynchronous reply into a return value by waiting up to 5 seconds for the callback.
// Silence becomes an error result, so a missing reply shows up in the caller's check instead of
// hanging the test.
MethodResult call(Messenger& m, const QString& channel, const QString& method,
                  const QCborValue& args = QCborValue()) {
  std::optional<MethodResult> out;
  MethodChannel(&m, channel).invokeMethod(method, args, [&](const MethodResult& r) { out = r; });
  if (!TestWait::until([&]() { return out.has_value(); }, 5000)) return MethodResult::error("timeout");
  return *out;
}
}  // namespace

class TestRunner : public QObject {
  Q_OBJECT
 private slots:
  // Test mode moves Qt's standard paths to separate test locations, keeping the user's own data
  // and settings out of these runs.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // `answer` is the boolean the bridge replies with, and `written` tells whether the config file
  // exists afterwards. A non-empty `before` is a base URL stored by an earlier connection.
  void writeConfig_data() {
    QTest::addColumn<QCborValue>("args");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("token");
    // The token goes to the Secret Service, unless nothing is shared now nor was before.
    QTest::addColumn<bool>("secret");
    QTest::addColumn<QString>("before");
    QCborMap both{{QStringLiteral("token"), QStringLiteral("t0k")},
                  {QStringLiteral("baseUrl"), QStringLiteral("https://notes.example")}};
    QCborMap baseOnly{{QStringLiteral("baseUrl"), QStringLiteral("https://notes.example")}};
    // A token that is not text counts as no token: the call still succeeds, but nothing reaches
    // the secret store.
    QCborMap numberToken{{QStringLiteral("token"), 12}};
    QCborMap nonTextKey{{1, QStringLiteral("x")}};
    QTest::newRow("both texts") << QCborValue(both) << true << true << "https://notes.example" << "t0k" << true << "";
    // Sharing a base URL without a token still stores a secret entry, with empty text, so `secret`
    // is true while `token` is "".
    QTest::newRow("base URL only") << QCborValue(baseOnly) << true << true << "https://notes.example" << "" << true
                                   << "";
    QTest::newRow("number token, no base URL") << QCborValue(numberToken) << true << true << "" << "" << false << "";
    // Same empty result as the row above except for `secret`: because a base URL was there before,
    // the token entry is overwritten with empty text, which ends the old connection's token.
    QTest::newRow("nothing, after a connection") << QCborValue(QCborMap{}) << true << true << "" << "" << true
                                                 << "https://old.example";
    // From here on the arguments are not a map with text keys, and the whole call is refused
    // without creating a file.
    QTest::newRow("a list") << QCborValue(QCborArray{1, 2}) << false << false << "" << "" << false << "";
    QTest::newRow("no argument") << QCborValue() << false << false << "" << "" << false << "";
    QTest::newRow("non-text key") << QCborValue(nonTextKey) << false << false << "" << "" << false << "";
  }
  void writeConfig() {
    QFETCH(QCborValue, args);
    QFETCH(bool, answer);
    QFETCH(bool, written);
    QFETCH(QString, baseUrl);
    QFETCH(QString, token);
    QFETCH(bool, secret);
    QFETCH(QString, before);
    QTemporaryDir dir;
    Messenger messenger;
    MemorySecretStore secrets;
    AppGroupBridge bridge(&secrets, dir.filePath(QStringLiteral("group")));
    if (!before.isEmpty()) {
      QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("group"))));
      // Goes out of scope at the end of this block, which flushes the value to disk before the
      // bridge is called.
      QSettings earlier(bridge.configFilePath(), QSettings::IniFormat);
      earlier.setValue(QStringLiteral("corvel.baseUrl"), before);
    }
    MethodChannel channel(&messenger, QStringLiteral("corvel/appgroup"));
    bridge.install(channel);
    const MethodResult r = call(messenger, QStringLiteral("corvel/appgroup"), QStringLiteral("writeConfig"), args);
    // A refusal is also an ordinary value, `false`, and not an error result.
    QVERIFY(r.isValue());
    QCOMPARE(r.result(), QCborValue(answer));
    QCOMPARE(QFileInfo::exists(bridge.configFilePath()), written);
    QCOMPARE(secrets.values().contains(QStringLiteral("corvel.token")), secret);
    if (!written) return;
    QSettings group(bridge.configFilePath(), QSettings::IniFormat);
    QCOMPARE(group.value(QStringLiteral("corvel.baseUrl")).toString(), baseUrl);
    QVERIFY(!group.contains(QStringLiteral("corvel.token")));  // never in the clear
    if (secret) QCOMPARE(secrets.values().value(QStringLiteral("corvel.token")), token);
    // Qt reports owner bits (0x4000, 0x2000) besides the user bits. The mask drops them and leaves
    // user, group and other, so only 0x0600 passes: read and write for the user, nothing for
    // anyone else.
    QCOMPARE(QFile::permissions(bridge.configFilePath()) & 0x0FFF,
             QFileDevice::ReadUser | QFileDevice::WriteUser);
  }

  void containerPathIsAnExistingPrivateFolder() {
    QTemporaryDir dir;
    Messenger messenger;
    MemorySecretStore secrets;
    // Neither level exists yet, so the bridge has to create the whole path by the time it answers.
    AppGroupBridge bridge(&secrets, dir.filePath(QStringLiteral("nested/group")));
    MethodChannel channel(&messenger, QStringLiteral("corvel/appgroup"));
    bridge.install(channel);
    const MethodResult r = call(messenger, QStringLiteral("corvel/appgroup"), QStringLiteral("containerPath"));
    QVERIFY(r.result().isString());
    const QString path = r.result().toString();
    QVERIFY(QFileInfo(path).isAbsolute());
    QVERIFY(!path.startsWith(QStringLiteral("file:")));
    QVERIFY(QFileInfo(path).isDir());
    // 0x0077 selects the group and other bits, all of which must be clear.
    QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
    QVERIFY(call(messenger, QStringLiteral("corvel/appgroup"), QStringLiteral("other")).isNotImplemented());
  }

  void windowSetUp() {
    // Mere presence of the variable starts the timer, even with an empty value, so it has to be
    // gone before the window is built.
    qunsetenv("CORVEL_FOCUS_DEBUG");
    RecordingMessenger messenger;
    MemorySecretStore secrets;
    MainWindow window(&messenger, &secrets);
    window.show();
    QCOMPARE(window.size(), QSize(1240, 840));
    QCOMPARE(window.minimumSize(), QSize(960, 640));
    // The desktop frames it, with the application's icon; it paints no buttons of its own.
    QVERIFY(!(window.windowFlags() & Qt::FramelessWindowHint));
    QVERIFY(!window.windowIcon().isNull());
    QVERIFY(window.windowIcon().availableSizes().contains(QSize(48, 48)));
    QVERIFY(!window.findChild<QWidget*>(QStringLiteral("windowButtons")));
    // Buttons may exist only inside the menu bar; one found elsewhere is reported by its object
    // name.
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>())
      QVERIFY2(window.menuBar()->isAncestorOf(b), qPrintable(b->objectName()));
    QCOMPARE(window.windowTitle(), QStringLiteral("Corvel"));
    QCOMPARE(window.plugins().registered(), PluginRegistry::standardOrder());
    QCOMPARE(window.plugins().registered().first(), QStringLiteral("audio playback"));
    QCOMPARE(window.plugins().registered().last(), QStringLiteral("url launcher"));
    QVERIFY(!window.focusDebugActive());
    // Below the minimum on both sides, so the window must stay at 960 by 640 or more.
    window.resize(400, 300);
    QVERIFY(window.width() >= 960 && window.height() >= 640);

    QVERIFY(call(messenger, QStringLiteral("corvel/window"), QStringLiteral("startDrag")).isValue());
    QVERIFY(call(messenger, QStringLiteral("corvel/window"), QStringLiteral("focusEditor")).isValue());
    QVERIFY(call(messenger, QStringLiteral("corvel/window"), QStringLiteral("fly")).isNotImplemented());
    // Comes last because maximising changes the size checked above. The state may change only
    // after the reply, hence the retrying check.
    QVERIFY(call(messenger, QStringLiteral("corvel/window"), QStringLiteral("zoom")).isValue());
    QTRY_VERIFY(window.isMaximized());
  }

  void focusDebugTimerStartsForAnEmptyValue() {
    qputenv("CORVEL_FOCUS_DEBUG", "");
    Messenger messenger;
    MemorySecretStore secrets;
    MainWindow window(&messenger, &secrets);
    QVERIFY(window.focusDebugActive());
    qunsetenv("CORVEL_FOCUS_DEBUG");
  }

  // Before "ready", links are kept in order of arrival and foreign schemes are dropped: of three
  // delivered, two come back. The scheme matches in any case, and the link keeps its original
  // spelling.
  void linksQueueUntilReady() {
    RecordingMessenger messenger;
    CorvelLinks links;
    links.setChannel(std::make_unique<MethodChannel>(&messenger, QStringLiteral("corvel/links")));
    links.deliver(QStringLiteral("corvel://note/01A"));
    links.deliver(QStringLiteral("https://elsewhere.example/"));
    links.deliver(QStringLiteral("CORVEL://pair?host=h&token=t"));
    const MethodResult first = call(messenger, QStringLiteral("corvel/links"), QStringLiteral("ready"));
    QCOMPARE(first.result(), QCborValue(QCborArray{QStringLiteral("corvel://note/01A"),
                                                   QStringLiteral("CORVEL://pair?host=h&token=t")}));
    // The first "ready" emptied the queue, so a page that asks again does not open the same links
    // twice.
    QCOMPARE(call(messenger, QStringLiteral("corvel/links"), QStringLiteral("ready")).result(),
             QCborValue(QCborArray{}));
    QVERIFY(call(messenger, QStringLiteral("corvel/links"), QStringLiteral("other")).isNotImplemented());
    // Once "ready" has been called, a link goes out at once as an "open" call.
    links.deliver(QStringLiteral("corvel://note/02B"));
    QTRY_COMPARE(messenger.callsOn(QStringLiteral("corvel/links")).last().method, QStringLiteral("open"));
    QCOMPARE(messenger.callsOn(QStringLiteral("corvel/links")).last().args,
             QCborValue(QStringLiteral("corvel://note/02B")));
  }

  // `handleOpen` returns true if at least one argument was a link of ours. Nobody calls "ready"
  // here, so the queue shows exactly what passed the filter.
  void delegateFiltersAndDelivers() {
    RecordingMessenger messenger;
    CorvelLinks links;
    links.setChannel(std::make_unique<MethodChannel>(&messenger, QStringLiteral("corvel/links")));
    AppDelegate delegate(&links);
    QVERIFY(!delegate.handleOpen({QStringLiteral("--verbose"), QStringLiteral("https://a.example/")}));
    QVERIFY(delegate.handleOpen({QStringLiteral("Corvel://note/01X"), QStringLiteral("mailto:a@b")}));
    delegate.handleGetUrl(QStringLiteral("   "));
    delegate.handleGetUrl(QStringLiteral("https://web.example/page"));
    QCOMPARE(links.queued(), QStringList{QStringLiteral("Corvel://note/01X")});
  }

  // A later start reaches the running window through the relay, as the runner's main wires it.
  void aLaterStartBringsTheMinimisedWindowForward_data() {
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QByteArray>("token");
    QTest::newRow("plain start") << QStringList() << QByteArray();
    QTest::newRow("with a link and an activation token")
        << QStringList{QStringLiteral("corvel://note/01RAISE")} << QByteArray("activation-1");
  }
  void aLaterStartBringsTheMinimisedWindowForward() {
    QFETCH(QStringList, links);
    QFETCH(QByteArray, token);
    qunsetenv("XDG_ACTIVATION_TOKEN");
    QTemporaryDir dir;
    // A relay name inside the temporary folder keeps this test apart from a running application
    // and from the other row.
    const QString name = dir.filePath(QStringLiteral("relay"));
    Messenger messenger;
    MemorySecretStore secrets;
    MainWindow window(&messenger, &secrets);
    AppDelegate delegate(window.links());
    SingleInstance first(name);
    QVERIFY(first.claimOrForward({}, {}));
    window.followRelay(&first, &delegate);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Maximised first, so that coming back from minimised must restore that state and not the
    // normal size.
    window.showMaximized();
    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());

    SingleInstance later(name);
    // `false` means another instance holds the name and has been handed the links and token; a
    // real later start would then exit.
    QVERIFY(!later.claimOrForward(links, token));
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    QVERIFY(window.isMaximized());
    QCOMPARE(qgetenv("XDG_ACTIVATION_TOKEN"), token);
    QCOMPARE(window.links()->queued(), links);
    qunsetenv("XDG_ACTIVATION_TOKEN");
  }

  // A full queue turns newcomers away: after 20 links too many, the oldest, note/0, is still
  // first.
  void queueIsBounded() {
    CorvelLinks links;
    for (int i = 0; i < CorvelLinks::kMaxQueued + 20; ++i) links.deliver(QStringLiteral("corvel://note/%1").arg(i));
    QCOMPARE(links.queued().size(), CorvelLinks::kMaxQueued);
    QCOMPARE(links.queued().first(), QStringLiteral("corvel://note/0"));
  }

  void linkLogsNeverHoldQueryValues() {
    // Static because a message handler is a plain function pointer, so its lambda cannot capture a
    // local list.
    static QStringList lines;
    lines.clear();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines << m; });
    CorvelLinks links;
    links.deliver(QStringLiteral("corvel://pair?host=https%3A%2F%2Fh.example&token=SECRET-TOKEN"));
    links.deliver(QStringLiteral("corvel://claim?email=a%40b.c&code=CODE-123"));
    AppDelegate(&links).handleGetUrl(QStringLiteral("::not a url token=SECRET-TOKEN"));
    // Removed before the checks, so nothing is appended to `lines` while the loop walks it.
    qInstallMessageHandler(nullptr);
    // Without any logged line the loop below would pass without having checked anything.
    QVERIFY(!lines.isEmpty());
    for (const QString& l : lines) {
      QVERIFY2(!l.contains(QStringLiteral("SECRET-TOKEN")) && !l.contains(QStringLiteral("CODE-123")), qPrintable(l));
    }
  }
};

QTEST_MAIN(TestRunner)
#include "tst_runner.moc"
