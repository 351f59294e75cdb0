// A recording sent to the test server, without a widget: the note it makes, the server's
// own words when it fails, and answers that come after the controller is gone.
#include <QSignalSpy>
#include <QtTest>

#include "app/state/dictation_controller.h"
#include "support/api_test_env.h"

// Each test gets its own server and client from init, so a route or a recorded request never
// carries over from one test or table row to the next.
class TestDictationController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;

 private slots:
  void init() { env = std::make_unique<ApiTestEnv>(); }
  void cleanup() { env.reset(); }

  void aRecordingEndsInANoteOrAFailure_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("noteId");   // "" when it fails
    QTest::addColumn<QString>("message");  // "-" for none given
    QTest::newRow("a note") << QByteArray(R"({"id":"d-1","title":"Said aloud","body":"Said aloud","tags":[]})") << 200
                            << "d-1" << "";
    QTest::newRow("the server's words") << QByteArray(R"({"error":"no speech heard"})") << 500 << ""
                                        << "no speech heard";
    QTest::newRow("a refused token") << QByteArray(R"({"error":"unauthorized"})") << 401 << "" << "-";
  }
  void aRecordingEndsInANoteOrAFailure() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, noteId);
    QFETCH(QString, message);
    env->server.routeJson("POST", QStringLiteral("/api/voice/dictate"), answer, status);
    DictationController dictation(&env->client);
    QVERIFY(dictation.canSend());
    QSignalSpy dictated(&dictation, &DictationController::dictated);
    QSignalSpy failed(&dictation, &DictationController::failed);
    dictation.send("audio bytes", QStringLiteral("dictation.ogg"), "audio/ogg");
    // Waiting on the sum of both spies ends on either outcome, so a row that fails where a note is
    // expected stops at the checks below instead of running into the timeout.
    QTRY_COMPARE(dictated.size() + failed.size(), 1);
    const QList<TestHttpServer::Request> sent = env->server.requestsTo("/api/voice/dictate");
    // One request for one send: a refused or failed recording is not sent again by the time its
    // outcome is told.
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().body.contains("audio bytes"));
    QVERIFY(sent.first().body.contains("dictation.ogg"));
    if (!noteId.isEmpty()) {
      QCOMPARE(dictated.first().first().value<Note>().id, noteId);
      QCOMPARE(dictated.first().first().value<Note>().title, QStringLiteral("Said aloud"));
      return;
    }
    // The signal carries an optional text. value_or turns a missing one into "-", so the 401 row
    // (no message given) is told apart from a failure with an empty message.
    const auto said = failed.first().first().value<std::optional<QString>>();
    QCOMPARE(said.value_or(QStringLiteral("-")), message);
  }

  void withoutAClientItFailsAtOnce() {
    DictationController dictation(nullptr);
    QVERIFY(!dictation.canSend());
    QSignalSpy failed(&dictation, &DictationController::failed);
    dictation.send("audio", QStringLiteral("dictation.ogg"), "audio/ogg");
    // Compared without waiting: with no client the failure is emitted inside send, before it
    // returns.
    QCOMPARE(failed.size(), 1);
    QVERIFY(!failed.first().first().value<std::optional<QString>>());
  }

  void anAnswerAfterTheControllerIsGoneIsDropped() {
    bool served = false;
    env->server.route("POST", QStringLiteral("/api/voice/dictate"), [&](const TestHttpServer::Request&) {
      served = true;
      TestHttpServer::Response r = TestHttpServer::Response::json(QByteArray(R"({"id":"late","title":"t"})"));
      // The answer is held back for 300 ms, which leaves time to delete the controller between the
      // request's arrival and its reply.
      r.delayMs = 300;
      return r;
    });
    int heard = 0;
    auto* dictation = new DictationController(&env->client);
    connect(dictation, &DictationController::dictated, this, [&] { ++heard; });
    connect(dictation, &DictationController::failed, this, [&] { ++heard; });
    dictation->send("audio", QStringLiteral("dictation.ogg"), "audio/ogg");
    // The delete must wait until the server has the request. Deleted earlier, the controller might
    // never have sent it, and the test would pass without a late answer.
    QTRY_VERIFY(served);
    // The 600 ms run that follows outlasts the 300 ms delay, so the reply has come by the time
    // heard is read. A handler still reaching for the deleted controller would show itself in that
    // time.
    delete dictation;
    // The answer comes and goes unheard.
    TestWait::run(600);
    QCOMPARE(heard, 0);
  }
};

QTEST_GUILESS_MAIN(TestDictationController)
#include "tst_dictation_controller.moc"
