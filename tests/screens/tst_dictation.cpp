// test-options: WEBENGINE TIMEOUT 600 LIBS corvel_app_harness Qt6::WebEngineWidgets
// Dictation as the application assembles it: the list pane's dictate button opens the
// dialog, a recorder without a microphone stands in for the real one, and the test server
// transcribes. Every way the dialog ends leaves no recording in the temporary folder.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QtTest>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/screens/list/dictation_dialog.h"
#include "app/screens/list/dictation_level_ring.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/modal_layer.h"
#include "runner/main_window.h"
#include "support/api_test_env.h"
#include "support/app_harness.h"
#include "support/configured_app.h"
#include "support/fake_audio_recorders.h"
#include "support/feed_server.h"
#include "support/test_http_server.h"
#include "support/test_wait.h"

using Phase = DictationDialog::Phase;
using Request = TestHttpServer::Request;

// One server and one running application serve the whole run, while each test and data row gets
// its own set of fake recorders. Uploads and the selected note therefore carry over between tests,
// which compare against values taken beforehand instead of assuming a fresh start.
class TestDictation : public QObject {
  Q_OBJECT

  QTemporaryDir tmp;
  TestHttpServer http;
  // Takes the address of http, so it has to be declared after it.
  FeedServer feed{&http};
  ConfiguredApp configured;
  // Borrowed from configured: set in initTestCase() and dangling once cleanupTestCase() resets the
  // owner.
  AppHarness* app = nullptr;
  std::unique_ptr<FakeAudioRecorders> recorders;

  QStringList recordings() const { return QDir(tmp.path()).entryList({QStringLiteral("dictation*")}, QDir::Files); }
  ModalLayer* layer() const { return ModalLayer::topmost(app->window()); }
  // A layer that has begun to close counts as no dialog, so waits end when closing starts. Null as
  // well when the topmost layer holds other content.
  DictationDialog* dialog() const {
    ModalLayer* l = layer();
    return l && !l->isClosing() ? qobject_cast<DictationDialog*>(l->content()) : nullptr;
  }
  // More than one widget can carry this name, so the visible one is taken.
  QWidget* dictateButton() const {
    for (QWidget* w : app->window()->findChildren<QWidget*>(QStringLiteral("dictateFab")))
      if (w->isVisible()) return w;
    return nullptr;
  }
  // Opens the dialog with the list pane's button and waits until the microphone started
  // (or could not).
  DictationDialog* open() {
    QWidget* button = dictateButton();
    if (!button) return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    DictationDialog* d = nullptr;
    // An error phase also ends the wait, so a refused microphone still returns the dialog, and the
    // caller must check which phase it got. A null result means that no settled dialog came within
    // five seconds.
    if (!TestWait::until([&] { return (d = dialog()) && layer()->isSettled() && d->phase() != Phase::requesting; },
                         5000))
      return nullptr;
    return d;
  }
  static QStringList texts(QWidget* d) {
    QStringList out;
    for (QLabel* l : d->findChildren<QLabel*>())
      if (!l->text().isEmpty()) out << l->text();
    return out;
  }
  // A button's text as it reads ("&&" shows as "&").
  static QString shown(const QPushButton* b) { return QString(b->text()).replace("&&", "&"); }
  static QStringList buttons(QWidget* d) {
    QStringList out;
    for (QPushButton* b : d->findChildren<QPushButton*>()) out << shown(b);
    return out;
  }
  // Matches the whole text as shown, so "Stop & save" finds a button whose raw text has "&&".
  // False when there is none, which callers turn into a test failure.
  static bool press(QWidget* d, const QString& text) {
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (shown(b) == text) {
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
      }
    return false;
  }
  bool waitClosed() const { return TestWait::until([&] { return !dialog(); }, 5000); }
  // The identity check comes first so that phase() is not called on a dialog that has already
  // gone. If it closes early, the wait runs out and returns false.
  bool waitPhase(DictationDialog* d, Phase phase) const {
    return TestWait::until([&] { return dialog() == d && d->phase() == phase; }, 10000);
  }
  // Sent to the focused widget as real typing would be, or to the layer when nothing has focus.
  void escape() const { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : layer(), Qt::Key_Escape); }

 private slots:
  void initTestCase() {
    QVERIFY(tmp.isValid());
    // The recordings of this run alone, apart from whatever else writes to /tmp.
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    // Confirms that the override took effect before the application starts, since recordings()
    // looks in this folder and would otherwise find nothing to count.
    QCOMPARE(QDir::tempPath(), QDir(tmp.path()).canonicalPath());
    QVERIFY(http.listen());
    // The route is in place before the application is given the server's address.
    http.route("GET", QStringLiteral("/sync/stream"), [](const Request&) { return eventStream(); });
    QVERIFY(configured.startApp(http.baseUrl()));
    app = configured.app.get();
    QTRY_VERIFY(dictateButton());
  }
  // Failures and delays set on the feed would otherwise last into the next test, because the feed
  // lives for the whole run. Its list of uploads is not cleared.
  void init() {
    recorders = std::make_unique<FakeAudioRecorders>();
    feed.failWith.clear();
    feed.dictateDelayMs = 0;
  }
  void cleanup() {
    // A test that failed halfway can leave its dialog open, which would block the next one. The
    // recorders are released only after the dialog and its file are gone.
    if (dialog()) layer()->finish(std::nullopt);
    QTRY_VERIFY(!dialog());
    QTRY_COMPARE(recordings(), QStringList());
    recorders.reset();
  }
  void cleanupTestCase() { configured.app.reset(); }

  // The scale is linear between -45 and 0 dBFS and clamped outside it: -22.5 gives (-22.5 + 45) /
  // 45 = 0.5, while 6 stays at 1.
  void levelAndElapsedText_data() {
    QTest::addColumn<double>("dbfs");
    QTest::addColumn<double>("level");
    QTest::newRow("far below the floor") << -160.0 << 0.0;
    QTest::newRow("the floor") << -45.0 << 0.0;
    QTest::newRow("half way") << -22.5 << 0.5;
    QTest::newRow("full scale") << 0.0 << 1.0;
    QTest::newRow("above full scale") << 6.0 << 1.0;
  }
  void levelAndElapsedText() {
    QFETCH(double, dbfs);
    QFETCH(double, level);
    QCOMPARE(DictationDialog::levelOf(dbfs), level);
    // A single loud reading moves the shown level 40% of the way.
    QCOMPARE(DictationDialog::smoothed(0, 1), 0.4);
    // Falling works the same way: 0.5 + 0.4 * (0 - 0.5) = 0.3.
    QCOMPARE(DictationDialog::smoothed(0.5, 0), 0.3);
    // Part seconds are cut off, not rounded, so 59999 ms still reads 0:59. 765000 ms is 765 s, or
    // 12 minutes and 45 seconds; minutes are not padded.
    const QList<QPair<qint64, QString>> times{{0, "0:00"},      {999, "0:00"},      {7000, "0:07"},
                                              {59999, "0:59"},  {60000, "1:00"},    {765000, "12:45"}};
    for (const auto& [ms, text] : times) QCOMPARE(DictationDialog::elapsedText(ms), text);
  }

  // The phases in order, with their texts and buttons; the upload is the recording as
  // recorded, named and typed after its format; the returned note is selected.
  void recordSendAndOpen_data() {
    QTest::addColumn<int>("container");
    QTest::addColumn<int>("codec");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("AAC in MPEG-4 audio") << int(QMediaFormat::Mpeg4Audio) << int(QMediaFormat::AudioCodec::AAC)
                                         << "m4a" << QByteArray("audio/mp4");
    QTest::newRow("Opus in Ogg") << int(QMediaFormat::Ogg) << int(QMediaFormat::AudioCodec::Opus) << "ogg"
                                 << QByteArray("audio/ogg");
  }
  void recordSendAndOpen() {
    QFETCH(int, container);
    QFETCH(int, codec);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, type);
    // Has to be set before open(), because the dialog starts recording as it opens.
    recorders->chosen = {QMediaFormat::FileFormat(container), QMediaFormat::AudioCodec(codec), suffix, type};
    // Holds back the answer long enough for the processing phase to be seen; an instant one could
    // close the dialog before the checks on its texts.
    feed.dictateDelayMs = 400;
    const qsizetype before = feed.dictations.size();
    const qint64 openedAt = QDateTime::currentMSecsSinceEpoch();
    DictationDialog* d = open();
    QVERIFY(d);
    QCOMPARE(d->phase(), Phase::recording);
    QVERIFY(texts(d).contains("0:00"));
    QVERIFY(texts(d).contains("Speak your note. It becomes a clean, filed note when you stop."));
    QCOMPARE(buttons(d), QStringList({"Cancel", "Stop & save"}));
    // The file is "dictation-" and the time in milliseconds, in the temporary folder.
    QCOMPARE(recordings().size(), 1);
    const QString name = recordings().first();
    QVERIFY2(QRegularExpression("^dictation-\\d{13}\\." + suffix + "$").match(name).hasMatch(), qPrintable(name));
    // For a name like dictation-1700000000000.m4a the first section() leaves "1700000000000.m4a"
    // and the second the digits alone. The time must lie between opening the dialog and now.
    const qint64 stamp = name.section('-', 1).section('.', 0, 0).toLongLong();
    QVERIFY(stamp >= openedAt && stamp <= QDateTime::currentMSecsSinceEpoch());

    // Levels: each reading moves the shown level 40% of the way, on the ring too.
    FakeAudioRecorder* recorder = recorders->last();
    recorder->reportLevel(0);
    // 0 dBFS is level 1, so the shown level goes from 0 to 0.4. The next reading is clamped to 0
    // and leaves 0.4 - 0.4 * 0.4 = 0.24.
    QCOMPARE(d->level(), 0.4);
    recorder->reportLevel(-200);
    QCOMPARE(d->level(), 0.24);
    QCOMPARE(d->findChild<DictationLevelRing*>()->level(), 0.24);
    // The elapsed time ticks each second.
    QTRY_VERIFY_WITH_TIMEOUT(texts(d).contains("0:01"), 3000);

    QVERIFY(press(d, "Stop & save"));
    QVERIFY(waitPhase(d, Phase::processing));
    QVERIFY(texts(d).contains("Transcribing and cleaning up…"));
    QVERIFY(texts(d).contains("Your exact words are kept in version history."));
    QCOMPARE(buttons(d), QStringList({"Cancel"}));
    // The microphone must already be released while the upload is still running.
    QVERIFY(!recorder->isRecording());
    QVERIFY(waitClosed());
    QCOMPARE(recordings(), QStringList());

    QCOMPARE(feed.dictations.size(), before + 1);
    const FeedServer::Upload upload = feed.dictations.last();
    QCOMPARE(upload.field, "file");
    // The time stamp stays local: dictation-1700000000000.m4a is uploaded as dictation.m4a.
    QCOMPARE(upload.fileName, "dictation." + suffix);
    QCOMPARE(upload.contentType, type);
    QCOMPARE(upload.bytes, recorders->bytes);
    const Request sent = http.requestsTo("/api/voice/dictate").last();
    QCOMPARE(sent.method, QByteArray("POST"));
    // The boundary differs between requests, so only the start of the header is compared.
    QVERIFY(sent.header("content-type").startsWith("multipart/form-data; boundary="));
    QCOMPARE(sent.header("authorization"), QByteArray("Bearer device-token"));

    // The note the server made arrives with a sync and is selected.
    const QString id = QStringLiteral("dictated-%1").arg(feed.dictations.size());
    QTRY_COMPARE(app->workspace().selectedNoteId().value_or(QString()), id);
    QVERIFY(app->store()->getNote(id));
  }

  // A failed upload keeps the recording for one more try in the same dialog.
  void failedUploadTriesAgain() {
    // Keeps failing until it is cleared, so the test decides which attempt gets through.
    feed.failWith.insert("/api/voice/dictate", 500);
    DictationDialog* d = open();
    QVERIFY(d);
    QVERIFY(press(d, "Stop & save"));
    QVERIFY(waitPhase(d, Phase::error));
    QCOMPARE(d->errorText(), "failing on purpose");  // the server's own message
    QVERIFY(texts(d).contains("failing on purpose"));
    QCOMPARE(buttons(d), QStringList({"Try again", "Close"}));
    QCOMPARE(recordings().size(), 1);

    feed.failWith.clear();
    // Counted after the failed attempt, so the check below covers the second one alone.
    const qsizetype before = feed.dictations.size();
    QVERIFY(press(d, "Try again"));
    QVERIFY(waitClosed());
    QCOMPARE(feed.dictations.size(), before + 1);
    // The same bytes arrive, which shows that the kept recording was sent again.
    QCOMPARE(feed.dictations.last().bytes, recorders->bytes);
    QCOMPARE(recordings(), QStringList());
    QTRY_COMPARE(app->workspace().selectedNoteId().value_or(QString()),
                 QStringLiteral("dictated-%1").arg(feed.dictations.size()));
  }

  // The error texts, and every way the dialog ends: none leaves the recording behind
  // (cleanup() checks the folder after each row too).
  void endings_data() {
    // A script is a list of words. The first sets what happens to the recording or upload, "again"
    // asks for a second attempt, and the last is how the user leaves. The error columns stay empty
    // for rows that end without one.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("errorButtons");
    const QString general = DictationDialog::kFailedText;
    QTest::newRow("Cancel while recording") << "cancel" << "" << QStringList();
    QTest::newRow("Escape while recording") << "escape" << "" << QStringList();
    QTest::newRow("Escape while processing") << "send-slow escape" << "" << QStringList();
    QTest::newRow("Cancel while processing") << "send-slow cancel" << "" << QStringList();
    QTest::newRow("upload fails, Close") << "send-500 close" << "failing on purpose"
                                          << QStringList({"Try again", "Close"});
    QTest::newRow("upload fails, Escape") << "send-500 escape" << "failing on purpose"
                                           << QStringList({"Try again", "Close"});
    // The second failure takes "Try again" away, since the recording is kept for one retry only.
    QTest::newRow("upload fails twice") << "send-500 again close" << "failing on purpose" << QStringList({"Close"});
    // A 401 shows the general text, where a 500 shows the server's message.
    QTest::newRow("refused token") << "send-401 close" << general << QStringList({"Try again", "Close"});
    // Without a file there is nothing to send, so no retry is offered.
    QTest::newRow("recorder gives no file") << "nopath close" << general << QStringList({"Close"});
    QTest::newRow("no microphone") << "denied close" << DictationDialog::kPermissionText << QStringList({"Close"});
    QTest::newRow("recording does not start") << "nostart escape" << DictationDialog::kStartFailedText
                                               << QStringList({"Close"});
  }
  void endings() {
    QFETCH(QString, script);
    QFETCH(QString, error);
    QFETCH(QStringList, errorButtons);
    const QStringList steps = script.split(' ');
    // The recorder switches are set before open(), which is when permission is asked and recording
    // starts. Each is on unless the script names its failure.
    recorders->permitted = !steps.contains("denied");
    recorders->startable = !steps.contains("nostart");
    recorders->givesPath = !steps.contains("nopath");
    if (steps.contains("send-500")) feed.failWith.insert("/api/voice/dictate", 500);
    if (steps.contains("send-401")) feed.failWith.insert("/api/voice/dictate", 401);
    if (steps.contains("send-slow")) feed.dictateDelayMs = 1500;
    // None of these endings may move the selection, so it is noted here and compared at the end.
    const std::optional<QString> selected = app->workspace().selectedNoteId();
    const qsizetype uploads = feed.dictations.size();

    DictationDialog* d = open();
    QVERIFY(d);
    // These two fail while the dialog opens, so there is never a file and "Stop & save" is not
    // pressed.
    if (steps.contains("denied") || steps.contains("nostart")) {
      QCOMPARE(d->phase(), Phase::error);
      QCOMPARE(recordings(), QStringList());
    } else {
      QCOMPARE(d->phase(), Phase::recording);
      QCOMPARE(recordings().size(), 1);
    }
    // A missing path comes to light only when the recording is stopped, so that row presses the
    // button too, though nothing is sent.
    if (steps.first().startsWith("send") || steps.first() == "nopath") {
      QVERIFY(press(d, "Stop & save"));
      QVERIFY(waitPhase(d, steps.contains("send-slow") ? Phase::processing : Phase::error));
    }
    // The upload is under way when the user leaves.
    if (steps.contains("send-slow")) QTRY_COMPARE(feed.dictations.size(), uploads + 1);
    if (steps.contains("again")) {
      QVERIFY(press(d, "Try again"));
      // The dialog was in the error phase before the press as well, so the phase alone could match
      // the first failure. The missing "Try again" button marks the second.
      QVERIFY(TestWait::until([&] { return d->phase() == Phase::error && !buttons(d).contains("Try again"); }, 10000));
    }
    if (!error.isEmpty()) {
      QCOMPARE(d->phase(), Phase::error);
      QCOMPARE(d->errorText(), error);
      QVERIFY(texts(d).contains(error));
      QCOMPARE(buttons(d), errorButtons);
      // The recording stays only while it can still be sent.
      QCOMPARE(recordings().size(), errorButtons.contains("Try again") ? 1 : 0);
    }
    if (steps.last() == "cancel") QVERIFY(press(d, "Cancel"));
    if (steps.last() == "close") QVERIFY(press(d, "Close"));
    if (steps.last() == "escape") escape();
    QVERIFY(waitClosed());
    QCOMPARE(recordings(), QStringList());
    if (steps.contains("send-slow")) {
      // The upload goes on, and its answer is dropped.
      TestWait::run(feed.dictateDelayMs + 500);
    }
    QCOMPARE(app->workspace().selectedNoteId(), selected);
  }
};

CORVEL_APP_TEST_MAIN(TestDictation)
#include "tst_dictation.moc"
