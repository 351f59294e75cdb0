// test-options: WEBENGINE TIMEOUT 600 LIBS corvel_app_harness Qt6::WebEngineWidgets
// Reading the open note aloud as the application assembles it: the speech comes from a
// test server, the platform's audio player is a fake that reports what a real one does.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/find_bar.h"
#include "app/screens/editor/read_aloud_bar.h"
#include "app/services/read_aloud.h"
#include "app/state/editor_core.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "platform/stand_ins.h"
#include "support/app_harness.h"
#include "support/fake_audio_player.h"
#include "support/test_http_server.h"
#include "support/test_wait.h"

namespace {

using Response = TestHttpServer::Response;

// The speech endpoint: audio bytes for every note, or the answer set; each request
// notes the stored body of its note at that moment.
struct SpeechServer {
  TestHttpServer http;
  Response answer = Response::text("ID3 fake mp3 bytes", 200, "audio/mpeg");
  std::function<QString(const QString&)> storedBody;
  QStringList asked;       // note ids, in order
  QStringList bodiesSeen;  // the stored bodies at each request

  SpeechServer() {
    http.listen();
    http.routePrefix("GET", QStringLiteral("/api/notes/"), [this](const TestHttpServer::Request& r) {
      const QStringList parts = r.path.split('/');
      if (parts.size() != 5 || parts[4] != QLatin1String("speech")) return Response::json(QByteArray("{}"), 404);
      asked << parts[3];
      bodiesSeen << (storedBody ? storedBody(parts[3]) : QString());
      return answer;
    });
  }
};

// The app on preferences that name the speech server, with two stored notes.
struct ReadAloudApp {
  QTemporaryDir dir;
  KeyValueStore prefs{dir.filePath(QStringLiteral("corvel.conf"))};
  MemorySecretStore secrets;
  std::unique_ptr<AppHarness> app;
  Note first, second;

  bool start(SpeechServer& server) {
    CorvelClient client(&prefs, &secrets);
    QFuture<void> saved = client.saveConfig(server.http.baseUrl(), QStringLiteral("device-token"));
    if (!TestWait::until([&] { return saved.isFinished(); }, 10000)) return false;
    AppHarness::Options options;
    options.prefs = &prefs;
    options.secrets = &secrets;
    app = std::make_unique<AppHarness>(options);
    if (!app->startToEditor()) return false;
    first = app->store()->upsertNoteLocal(QStringLiteral("# Trip\n\nFirst line"), {});
    second = app->store()->upsertNoteLocal(QStringLiteral("# Groceries\n\nMilk"), {});
    server.storedBody = [store = app->store()](const QString& id) {
      const std::optional<Note> n = store->getNote(id);
      return n ? n->body.value_or(QString()) : QString();
    };
    return app->openNote(first.id);
  }
  EditorPane* pane() const { return app->editor(); }
  ReadAloudBar* bar() const { return pane()->readAloudBar(); }
  template <typename W>
  W* part(const char* name) const {
    return bar()->findChild<W*>(QString::fromLatin1(name));
  }
  QToolButton* button(const char* name) const { return part<QToolButton>(name); }
  bool shows(QWidget* w) const { return w && w->isVisible(); }
  QString timeRow() const {
    return part<QLabel>("readAloudPosition")->text() + " / " + part<QLabel>("readAloudDuration")->text();
  }
  // The transport shows every button; while loading only the ring and its text.
  QString state() const {
    if (!bar()->isVisible()) return QStringLiteral("hidden");
    if (shows(part<QLabel>("readAloudPreparing"))) {
      const bool anyButton = shows(button("readAloudStop")) || shows(button("readAloudPauseResume"));
      return anyButton ? QStringLiteral("loading with buttons") : QStringLiteral("loading");
    }
    return QStringLiteral("playing ") + button("readAloudPauseResume")->toolTip();
  }
};

}  // namespace

class TestEditorReadAloud : public QObject {
  Q_OBJECT

  // The process's player: the app's read-aloud takes it at its first playback.
  FakeAudioPlayer player;

  ReadAloud& readAloud() const { return ReadAloud::instance(); }

 private slots:
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    StandIns::setAudioPlayer(&player);
  }
  void init() {
    player.startsPlaying = true;
    player.calls.clear();
  }
  void cleanup() { readAloud().stop(); }
  void cleanupTestCase() { StandIns::setAudioPlayer(nullptr); }

  void formatsTimes_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0:00";
    QTest::newRow("under a second") << qint64(999) << "0:00";
    QTest::newRow("seconds") << qint64(5400) << "0:05";
    QTest::newRow("minutes") << qint64(221000) << "3:41";
    QTest::newRow("past an hour") << qint64(4500000) << "75:00";
  }
  void formatsTimes() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(ReadAloudBar::formatTime(ms), text);
  }

  // The bar through a reading: "Preparing audio…" without buttons while the audio is
  // prepared, then the transport, first with no length known, then with the player's
  // reports; skips stop at both ends, pause and resume swap, the slider seeks, stop hides.
  void barFollowsTheReading() {
    SpeechServer server;
    ReadAloudApp env;
    QVERIFY(env.start(server));
    QCOMPARE(env.state(), QStringLiteral("hidden"));

    player.startsPlaying = false;
    env.pane()->readAloud();
    QTRY_VERIFY_WITH_TIMEOUT(player.calls.contains("play " + ReadAloud::audioFilePath(env.first.id)), 15000);
    QCOMPARE(server.asked, QStringList{env.first.id});
    QCOMPARE(env.state(), QStringLiteral("loading"));
    const QRect area = env.bar()->parentWidget()->rect();
    QCOMPARE(env.bar()->geometry().center().x(), area.center().x());
    QCOMPARE(env.bar()->geometry().bottom() + 1, area.height() - 130);
    // With the find bar open the toolbar goes, and the bar sits lower.
    env.app->eval("document.querySelector('.ProseMirror').focus()");
    env.app->key(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(env.pane()->findBar() && env.pane()->findBar()->isVisible());
    QCOMPARE(env.bar()->geometry().bottom() + 1, area.height() - 74);
    env.app->core()->closeFind();
    QTRY_COMPARE(env.bar()->geometry().bottom() + 1, area.height() - 130);

    emit player.playingChanged(true);
    QTRY_COMPARE(env.state(), QStringLiteral("playing Pause"));
    QSlider* slider = env.part<QSlider>("readAloudSlider");
    QCOMPARE(slider->width(), ReadAloudBar::kSliderWidth);
    // No length yet: the slider rests, disabled.
    player.reportPosition(1200);
    QCOMPARE(env.timeRow(), QStringLiteral("0:01 / 0:00"));
    QVERIFY(!slider->isEnabled());
    QCOMPARE(slider->maximum(), 1);
    QCOMPARE(slider->value(), 0);

    player.reportDuration(221000);
    player.reportPosition(4000);
    QCOMPARE(env.timeRow(), QStringLiteral("0:04 / 3:41"));
    QVERIFY(slider->isEnabled());
    QCOMPARE(slider->maximum(), 221000);
    QCOMPARE(slider->value(), 4000);

    player.calls.clear();
    QTest::mouseClick(env.button("readAloudBack"), Qt::LeftButton);
    QCOMPARE(env.timeRow(), QStringLiteral("0:00 / 3:41"));
    player.reportPosition(215000);
    QTest::mouseClick(env.button("readAloudForward"), Qt::LeftButton);
    QCOMPARE(env.timeRow(), QStringLiteral("3:41 / 3:41"));
    QCOMPARE(slider->value(), 221000);
    QCOMPARE(player.calls, QStringList({"seek 0", "seek 221000"}));

    player.calls.clear();
    QTest::mouseClick(env.button("readAloudPauseResume"), Qt::LeftButton);
    QCOMPARE(env.state(), QStringLiteral("playing Resume"));
    QTest::mouseClick(env.button("readAloudPauseResume"), Qt::LeftButton);
    QCOMPARE(env.state(), QStringLiteral("playing Pause"));
    QCOMPARE(player.calls, QStringList({"pause", "resume"}));

    // The user's move seeks; the player's reports do not.
    player.calls.clear();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Home);
    QCOMPARE(player.calls, QStringList({"seek 0"}));
    player.reportPosition(30000);
    QCOMPARE(slider->value(), 30000);
    QCOMPARE(player.calls, QStringList({"seek 0"}));

    QTest::mouseClick(env.button("readAloudStop"), Qt::LeftButton);
    QCOMPARE(env.state(), QStringLiteral("hidden"));
    QCOMPARE(readAloud().playingNoteId.value(), std::nullopt);
    QVERIFY(player.calls.endsWith("stop"));
  }

  // "Read aloud" on the note being read stops it; on another note it stops the first
  // and reads the second. The note is saved before its audio is asked for, and a bar
  // shows only for its own note.
  void readAloudToggles() {
    SpeechServer server;
    ReadAloudApp env;
    QVERIFY(env.start(server));
    env.app->eval("document.querySelector('.ProseMirror').focus()");
    env.app->key(Qt::Key_End, Qt::ControlModifier);
    env.app->type(QStringLiteral(" and more"));
    QTRY_VERIFY_WITH_TIMEOUT(env.app->core()->markdown().contains(QLatin1String("and more")), 10000);

    env.pane()->readAloud();
    QTRY_COMPARE_WITH_TIMEOUT(readAloud().playingNoteId.value(), std::optional<QString>(env.first.id), 15000);
    QVERIFY2(server.bodiesSeen.value(0).contains("and more"), qPrintable(server.bodiesSeen.value(0)));
    QCOMPARE(env.state(), QStringLiteral("playing Pause"));

    env.pane()->readAloud();
    QCOMPARE(readAloud().playingNoteId.value(), std::nullopt);
    QCOMPARE(env.state(), QStringLiteral("hidden"));
    QCOMPARE(server.asked.size(), 1);

    env.pane()->readAloud();
    QTRY_COMPARE_WITH_TIMEOUT(readAloud().playingNoteId.value(), std::optional<QString>(env.first.id), 15000);
    QVERIFY(env.app->openNote(env.second.id));
    // Another note's pane shows nothing while the first is read.
    QCOMPARE(env.state(), QStringLiteral("hidden"));
    player.calls.clear();
    env.pane()->readAloud();
    QTRY_COMPARE_WITH_TIMEOUT(readAloud().playingNoteId.value(), std::optional<QString>(env.second.id), 15000);
    QCOMPARE(server.asked, QStringList({env.first.id, env.first.id, env.second.id}));
    QCOMPARE(player.calls.value(0), QStringLiteral("stop"));
    QCOMPARE(env.state(), QStringLiteral("playing Pause"));
    QVERIFY(env.app->openNote(env.first.id));
    QCOMPARE(env.state(), QStringLiteral("hidden"));
  }

  // A reading that cannot start says why and leaves no bar behind.
  void failuresAreTold_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("playerError");
    QTest::addColumn<bool>("unwritable");
    QTest::addColumn<QString>("notice");
    QTest::newRow("no audio") << 200 << QByteArray() << QString() << false
                              << "The server returned no audio for this note.";
    QTest::newRow("server refusal") << 503 << QByteArray(R"({"error":"Speech is not configured on this server."})")
                                    << QString() << false << "Speech is not configured on this server.";
    QTest::newRow("token refused") << 401 << QByteArray(R"({"error":"bad token"})") << QString() << false
                                   << "Unauthorized — check your token.";
    QTest::newRow("player error") << 200 << QByteArray("ID3") << QString("Could not open the audio output.") << false
                                  << "Could not open the audio output.";
    QTest::newRow("audio file not writable") << 200 << QByteArray("ID3") << QString() << true
                                             << "Could not read this note aloud.";
  }
  void failuresAreTold() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, playerError);
    QFETCH(bool, unwritable);
    QFETCH(QString, notice);
    SpeechServer server;
    server.answer = status == 200 ? Response::text(body, 200, "audio/mpeg") : Response::json(body, status);
    ReadAloudApp env;
    QVERIFY(env.start(server));
    // A folder where the audio file goes: the file cannot be written.
    const QString audioPath = ReadAloud::audioFilePath(env.first.id);
    if (unwritable) QVERIFY(QDir().mkpath(audioPath));
    player.startsPlaying = playerError.isEmpty();

    env.pane()->readAloud();
    if (!playerError.isEmpty()) {
      QTRY_VERIFY_WITH_TIMEOUT(player.calls.contains("play " + audioPath), 15000);
      player.reportError(playerError);
    }
    QTRY_COMPARE_WITH_TIMEOUT(env.pane()->messageText(), notice, 15000);
    QCOMPARE(server.asked, QStringList{env.first.id});
    QCOMPARE(readAloud().playingNoteId.value(), std::nullopt);
    QCOMPARE(readAloud().loadingNoteId.value(), std::nullopt);
    QCOMPARE(env.state(), QStringLiteral("hidden"));
    if (unwritable) QVERIFY(QDir(audioPath).removeRecursively());
  }
};

CORVEL_APP_TEST_MAIN(TestEditorReadAloud)
#include "tst_editor_read_aloud.moc"
