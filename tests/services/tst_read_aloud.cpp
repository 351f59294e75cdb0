/*
 * Tests reading a note aloud, from fetching speech audio over HTTP to driving an audio player,
 * here a fake that records its calls and reports events on demand. play() stops what is running,
 * marks the note as loading, fetches the audio, writes it to a private file and hands the path to
 * the player. Reports from the player then move the observable state, which the tests read as one
 * line through state(). Fixtures are new for each test, but the temporary folder and the voice
 * preference are shared, so init() resets the voice.
 */
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/api/api_exception.h"
#include "app/services/app_prefs.h"
#include "app/services/read_aloud.h"
#include "app/util/private_files.h"
#include "support/api_test_env.h"
#include "support/fake_audio_player.h"
#include "support/file_mode.h"
#include "support/planted_link.h"

using Response = TestHttpServer::Response;

class TestReadAloud : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  std::unique_ptr<FakeAudioPlayer> player;
  // Built on a raw pointer to the player, so cleanup() destroys this before the player.
  std::unique_ptr<ReadAloud> readAloud;
  QTemporaryDir temp;  // the shared temporary folder of these tests

  void serveAudio(const QString& id, const QByteArray& bytes, int status = 200) {
    env->server.route("GET", "/api/notes/" + id + "/speech",
                      [bytes, status](const TestHttpServer::Request&) {
                        return Response::text(bytes, status, "audio/mpeg");
                      });
  }
  // Puts the three values in one string so that a single comparison also catches two of them being
  // set together. A dash stands for no note.
  QString state() const {
    return QString("playing=%1 loading=%2 paused=%3")
        .arg(readAloud->playingNoteId.value().value_or("-"), readAloud->loadingNoteId.value().value_or("-"))
        .arg(readAloud->paused.value());
  }

 private slots:
  void initTestCase() {
    QVERIFY(temp.isValid());
    // Qt takes its temporary folder from TMPDIR on Unix, so this is set before the tests ask for
    // any path.
    qputenv("TMPDIR", temp.path().toLocal8Bit());
  }
  void init() {
    env = std::make_unique<ApiTestEnv>();
    player = std::make_unique<FakeAudioPlayer>();
    readAloud = std::make_unique<ReadAloud>(player.get());
    // Without this the voice chosen in playsThroughTheStates() would add a query to requests in
    // later tests.
    AppPrefs::readAloudVoice().set(QString());
  }
  void cleanup() {
    readAloud.reset();
    player.reset();
    env.reset();
  }

  void playsThroughTheStates() {
    serveAudio("n1", "ID3 audio bytes");
    AppPrefs::readAloudVoice().set("nova");
    // A link bearing the audio's file name is planted before playback, and its target must be
    // unchanged afterwards.
    const PlantedLink link("read-aloud-n1.mp3");
    QVERIFY(link.planted());
    // With this mask a file created in the usual way gets mode 0644, so the 0600 expected below
    // has to come from the code that writes the file.
    const mode_t previousMask = ::umask(022);
    auto playing = readAloud->play(env->client, "n1");
    // The loading state is set before play() returns, and the note counts as playing once the
    // future has finished.
    QCOMPARE(state(), QString("playing=- loading=n1 paused=0"));
    QVERIFY(finish(playing));
    QVERIFY(!failureOf(playing));
    QCOMPARE(state(), QString("playing=n1 loading=- paused=0"));
    const QString path = ReadAloud::audioFilePath("n1");
    ::umask(previousMask);
    QCOMPARE(path, PrivateFiles::handOffFolder() + "/read-aloud-n1.mp3");
    // The stop comes first even when nothing was playing.
    QCOMPARE(player->calls, QStringList({"stop", "play " + path}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("ID3 audio bytes"));
    QCOMPARE(fileMode(path), 0600);
    QVERIFY(link.victimUntouched());
    QCOMPARE(env->server.requests().last().rawQuery, QByteArray("voice=nova"));

    player->reportDuration(9000);
    player->reportPosition(4000);
    readAloud->pauseResume();
    QCOMPARE(state(), QString("playing=n1 loading=- paused=1"));
    readAloud->pauseResume();
    // Skips the first two calls, stop and play, which were checked above.
    QCOMPARE(player->calls.mid(2), QStringList({"pause", "resume"}));

    player->reportCompleted();
    QCOMPARE(state(), QString("playing=- loading=- paused=0"));
    QCOMPARE(readAloud->position.value(), 0);
    QCOMPARE(readAloud->duration.value(), 9000);  // the finished audio's length stays
  }

  void anotherNoteStopsTheCurrentOne() {
    serveAudio("a", "A");
    serveAudio("b", "B");
    QVERIFY(finish(readAloud->play(env->client, "a")));
    player->reportDuration(5000);
    player->reportPosition(1000);
    // Forgets the request for a, so the check below sees requests for b alone.
    env->server.clearRequests();
    auto b = readAloud->play(env->client, "b");
    // Stopped before B's audio is asked for.
    QCOMPARE(player->calls.last(), QString("stop"));
    QCOMPARE(readAloud->playingNoteId.value(), std::nullopt);
    QCOMPARE(readAloud->position.value(), 0);
    // Switching notes clears the length as well as the position, unlike normal completion, which
    // keeps the length.
    QCOMPARE(readAloud->duration.value(), 0);
    QVERIFY(env->server.requests().isEmpty());
    QVERIFY(finish(b));
    QCOMPARE(state(), QString("playing=b loading=- paused=0"));
    QVERIFY(env->server.requests().last().rawQuery.isEmpty());  // default voice: no query
  }

  void failures_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty audio") << QByteArray() << 200 << true << "The server returned no audio for this note.";
    // A success status with an empty body is still an error, since there is nothing to play.
    QTest::newRow("server error") << QByteArray("oops") << 500 << true << "Could not prepare audio (500).";
    // This body is not JSON with an error field, so the message is built from the status. The next
    // row has such a field and its text is shown instead.
    QTest::newRow("server's own error") << QByteArray(R"({"error":"No voice configured"})") << 503 << true
                                        << "No voice configured";
    QTest::newRow("never starts") << QByteArray("audio") << 200 << false << "Playback did not start. Try again.";
  }
  void failures() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, starts);
    QFETCH(QString, message);
    serveAudio("n1", body, status);
    player->startsPlaying = starts;
    // Shortens the wait for the player to report a start, which the "never starts" row has to sit
    // out.
    readAloud->setStartTimeoutForTesting(50);
    const auto error = failure<ApiException>(readAloud->play(env->client, "n1"));
    QVERIFY(error);
    QCOMPARE(error->message(), message);
    QCOMPARE(state(), QString("playing=- loading=- paused=0"));
    // In rows where the player would start, the failure comes from the download, so no file
    // reaches the player. In the other row the player did get the file and must be stopped again.
    if (starts) QVERIFY(!player->calls.join(',').contains("play "));  // nothing played
    else QCOMPARE(player->calls.last(), QString("stop"));
  }

  void controlsDoNothingWhileIdle() {
    readAloud->pauseResume();
    readAloud->seekTo(1000);
    readAloud->seekBy(1000);
    QVERIFY(player->calls.isEmpty());
    QCOMPARE(readAloud->paused.value(), false);
  }

  void seeking_data() {
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<qint64>("landed");
    QTest::newRow("negative") << qint64(9000) << qint64(-500) << qint64(0);
    QTest::newRow("past the end") << qint64(9000) << qint64(12000) << qint64(9000);
    // A duration of 0 means the length is not known yet, so there is no upper bound and 12000 is
    // passed on unchanged. With 9000 known, the same target is cut to 9000.
    QTest::newRow("unknown length") << qint64(0) << qint64(12000) << qint64(12000);
  }
  void seeking() {
    QFETCH(qint64, duration);
    QFETCH(qint64, target);
    QFETCH(qint64, landed);
    serveAudio("n1", "audio");
    QVERIFY(finish(readAloud->play(env->client, "n1")));
    player->reportDuration(duration);
    readAloud->seekTo(target);
    QCOMPARE(player->calls.last(), QString("seek %1").arg(landed));
    // The position moves at once, without waiting for a report from the player.
    QCOMPARE(readAloud->position.value(), landed);
  }

  void seekByMovesFromThePosition() {
    serveAudio("n1", "audio");
    QVERIFY(finish(readAloud->play(env->client, "n1")));
    player->reportDuration(60000);
    player->reportPosition(20000);
    readAloud->seekBy(-15000);
    QCOMPARE(readAloud->position.value(), 5000);
    // From 5000 a step of -15000 would give -10000, which is held at 0.
    readAloud->seekBy(-15000);
    QCOMPARE(readAloud->position.value(), 0);
  }

  void playerErrorEndsPlayback() {
    serveAudio("n1", "audio");
    QVERIFY(finish(readAloud->play(env->client, "n1")));
    // Paused first, to show that an error clears the paused flag along with the playing note.
    readAloud->pauseResume();
    player->reportError("decoder failed");
    QCOMPARE(state(), QString("playing=- loading=- paused=0"));
  }

  void fileNameKeepsToTheAppsFolder() {
    const QString folder = PrivateFiles::handOffFolder();
    QVERIFY(!folder.isEmpty());
    // Dots and slashes are dropped from the id while letters, digits, "_" and "-" stay, so
    // ../../home/x/.bashrc becomes homexbashrc and cannot name another folder.
    QCOMPARE(ReadAloud::audioFilePath("../../home/x/.bashrc"), folder + "/read-aloud-homexbashrc.mp3");
    QCOMPARE(ReadAloud::audioFilePath("01HZ_ab-9"), folder + "/read-aloud-01HZ_ab-9.mp3");
  }
};

QTEST_GUILESS_MAIN(TestReadAloud)
#include "tst_read_aloud.moc"
