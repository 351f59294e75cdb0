/*
 * Exercises the method codec as pure functions, then method channels that talk over messengers.
 * The codec cases encode a call or a result, decode it again and compare, or feed in bytes that
 * must be refused. The channel cases set a handler on one channel, invoke from another of the same
 * name and collect the answer in a callback. Answers come through the event loop, so these cases
 * wait with the QTRY macros, and the locals their callbacks capture by reference must outlive that
 * wait.
 */
#include <QCborArray>
#include <QCborMap>
#include <QSignalSpy>
#include <QtTest>

#include "platform/messenger.h"
#include "platform/method_channel.h"
#include "platform/standard_method_codec.h"
#include "support/test_wait.h"

class TestChannels : public QObject {
  Q_OBJECT
 private slots:
  void codecRoundTripsEveryValueKind_data() {
    QTest::addColumn<QCborValue>("value");
    // One integer key and one text key: a codec that turned keys into text, as JSON would, could
    // not give this map back.
    QCborMap nonTextKeys;
    nonTextKeys.insert(1, QStringLiteral("one"));
    nonTextKeys.insert(QStringLiteral("two"), 2);
    QTest::newRow("null") << QCborValue(QCborValue::Null);
    QTest::newRow("bool") << QCborValue(true);
    // Too large for 32 bits, so a codec that narrows integers fails here.
    QTest::newRow("int") << QCborValue(qint64(-1234567890123));
    // A double with a whole value has to stay a double, because QCborValue does not treat an
    // integer 720 as equal to it.
    QTest::newRow("double") << QCborValue(720.0);
    QTest::newRow("text") << QCborValue(QStringLiteral("Grüße ✓"));
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    QTest::newRow("bytes") << QCborValue(QByteArray("\x00\x01\xff", 3));
    QTest::newRow("list") << QCborValue(QCborArray{1, QStringLiteral("a"), QCborValue(QCborValue::Null)});
    QTest::newRow("map with non-text keys") << QCborValue(nonTextKeys);
  }
  void codecRoundTripsEveryValueKind() {
    QFETCH(QCborValue, value);
    const auto call = StandardMethodCodec::decodeMethodCall(
        StandardMethodCodec::encodeMethodCall({QStringLiteral("m"), value}));
    QVERIFY(call);
    QCOMPARE(call->method, QStringLiteral("m"));
    QCOMPARE(call->args, value);
    const auto result =
        StandardMethodCodec::decodeResult(StandardMethodCodec::encodeResult(MethodResult::value(value)));
    QVERIFY(result && result->isValue());
    QCOMPARE(result->result(), value);
    // Looks for the key as an integer, so a key that came back as the text "1" would not be found.
    if (value.isMap()) QVERIFY(result->result().toMap().keys().contains(QCborValue(1)));
  }

  void codecAnswers() {
    const auto err = StandardMethodCodec::decodeResult(StandardMethodCodec::encodeResult(
        MethodResult::error(QStringLiteral("E1"), QStringLiteral("bad"), QCborValue(7))));
    QVERIFY(err && err->isError());
    QCOMPARE(err->errorCode(), QStringLiteral("E1"));
    QCOMPARE(err->errorMessage(), QStringLiteral("bad"));
    QCOMPARE(err->errorDetails(), QCborValue(7));
    const auto ni = StandardMethodCodec::decodeResult(
        StandardMethodCodec::encodeResult(MethodResult::notImplemented()));
    QVERIFY(ni && ni->isNotImplemented());
    const auto none = StandardMethodCodec::decodeResult(
        StandardMethodCodec::encodeResult(MethodResult::noValue()));
    // A result without a value still counts as a value, and reads as null.
    QVERIFY(none && none->isValue() && none->result().isNull());
    // An empty reply decodes to "not implemented" instead of a decoding failure, which the next
    // line expects for malformed bytes.
    QVERIFY(StandardMethodCodec::decodeResult(QByteArray())->isNotImplemented());
    QVERIFY(!StandardMethodCodec::decodeResult(QByteArrayLiteral("\xff\x00garbage")));
    // Well-formed CBOR is not enough: a bare integer has no method name, so it is refused as a
    // call.
    QVERIFY(!StandardMethodCodec::decodeMethodCall(QCborValue(42).toCbor()));
    const auto noArgs = StandardMethodCodec::decodeMethodCall(
        StandardMethodCodec::encodeMethodCall({QStringLiteral("ready"), QCborValue()}));
    // Missing arguments come back as undefined, not as null.
    QVERIFY(noArgs && noArgs->args.isUndefined());
  }

  void deliveryIsQueuedAndAnsweredOnce() {
    Messenger messenger;
    MethodChannel server(&messenger, QStringLiteral("c"));
    int handled = 0;
    server.setMethodCallHandler([&](const MethodCall& call, MethodChannel::ResultCallback respond) {
      ++handled;
      respond(MethodResult::value(call.args.toInteger() * 2));
      respond(MethodResult::value(-1));  // a second answer is dropped
    });
    MethodChannel client(&messenger, QStringLiteral("c"));
    QList<qint64> answers;
    client.invokeMethod(QStringLiteral("double"), 21,
                        [&](const MethodResult& r) { answers << r.result().toInteger(); });
    // Read before the event loop has run, so a handler called from inside invokeMethod would
    // already have counted 1.
    QCOMPARE(handled, 0);  // nothing runs inline
    QTRY_COMPARE(answers, QList<qint64>{42});
    // The wait above ends at the first 42. Running the loop a little longer gives a wrongly
    // delivered -1 time to arrive before the size is checked.
    TestWait::run(20);
    QCOMPARE(answers.size(), 1);
  }

  void noHandlerIsNotImplemented() {
    Messenger messenger;
    MethodChannel client(&messenger, QStringLiteral("nobody"));
    bool notImplemented = false;
    client.invokeMethod(QStringLiteral("x"), QCborValue(),
                        [&](const MethodResult& r) { notImplemented = r.isNotImplemented(); });
    QTRY_VERIFY(notImplemented);
  }

  // A channel used both ways keeps one handler on each side of a joined pair.
  void joinedEndpointsReachEachOthersHandlers() {
    Messenger runner;
    // Held by pointer so that this endpoint can be destroyed halfway through the test while the
    // runner lives on.
    auto app = std::make_unique<Messenger>();
    Messenger::join(runner, *app);
    MethodChannel runnerSide(&runner, QStringLiteral("both"));
    MethodChannel appSide(app.get(), QStringLiteral("both"));
    // Each handler puts its own side's name before the method. "ready" sent from the app must come
    // back as "runner:ready"; had the app's own handler taken it, the answer would be "app:ready".
    runnerSide.setMethodCallHandler([](const MethodCall& call, MethodChannel::ResultCallback respond) {
      respond(MethodResult::value(QStringLiteral("runner:") + call.method));
    });
    appSide.setMethodCallHandler([](const MethodCall& call, MethodChannel::ResultCallback respond) {
      respond(MethodResult::value(QStringLiteral("app:") + call.method));
    });
    QStringList answers;
    appSide.invokeMethod(QStringLiteral("ready"), QCborValue(),
                         [&](const MethodResult& r) { answers << r.result().toString(); });
    runnerSide.invokeMethod(QStringLiteral("open"), QCborValue(),
                            [&](const MethodResult& r) { answers << r.result().toString(); });
    QTRY_COMPARE(answers.size(), 2);
    // The list is compared in order, so the answers must also arrive in the order the calls were
    // made.
    QCOMPARE(answers, (QStringList{QStringLiteral("runner:ready"), QStringLiteral("app:open")}));

    // Once the other side has gone, nobody handles the channel.
    app.reset();
    bool notImplemented = false;
    runnerSide.invokeMethod(QStringLiteral("open"), QCborValue(),
                            [&](const MethodResult& r) { notImplemented = r.isNotImplemented(); });
    QTRY_VERIFY(notImplemented);
  }
};

QTEST_GUILESS_MAIN(TestChannels)
#include "tst_channels.moc"
