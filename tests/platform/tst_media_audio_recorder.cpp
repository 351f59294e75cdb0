// Recording a voice note through Qt Multimedia: the format picked from what the platform
// encodes, the level read beside the recorder, and one real recording from a PulseAudio
// input that the test starts for itself (a null sink playing a tone, its monitor remapped
// into a microphone).
#include <QAudioFormat>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "platform/audio_level_meter.h"
#include "platform/media_audio_recorder.h"
#include "platform/recording_format.h"
#include "support/test_wait.h"

using Codec = QMediaFormat::AudioCodec;
using Offer = QMap<int, QList<Codec>>;
// Lets the test data table carry an Offer as a column. The alias is needed because the comma in
// the map type would split the macro's argument.
Q_DECLARE_METATYPE(Offer)

class TestMediaAudioRecorder : public QObject {
  Q_OBJECT

  QTemporaryDir pulseDir;
  // Runs for the whole test case. Declared after the folder it works in, so it is destroyed before
  // that folder is removed.
  QProcess pulse;
  QString noInput;  // why there is no input to record from, if there is none

  // A PulseAudio server of this test alone, reached through PULSE_SERVER. Set before
  // anything of Qt Multimedia runs: its device list connects once per process.
  void startPulse() {
    // A missing program is no failure: the reason is kept in noInput, and only the real recording
    // is skipped.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
      noInput = QStringLiteral("no pulseaudio program (the pulseaudio package) to make an input from");
      return;
    }
    const QString socket = pulseDir.filePath(QStringLiteral("native"));
    QFile script(pulseDir.filePath(QStringLiteral("input.pa")));
    if (!script.open(QIODevice::WriteOnly)) return;
    // The order counts: the sink must exist before the tone and the remapped source refer to it,
    // and the source before it becomes the default. Anonymous access lets this process connect
    // without a shared cookie.
    script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                "load-module module-null-sink sink_name=corvel_null\n"
                                "load-module module-sine sink=corvel_null frequency=440\n"
                                "load-module module-remap-source master=corvel_null.monitor source_name=corvel_mic\n"
                                "set-default-source corvel_mic\n")
                     .arg(socket)
                     .toUtf8());
    script.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps the server's settings, state and runtime files inside the temporary folder, apart from
    // a PulseAudio the user may be running.
    env.insert(QStringLiteral("HOME"), pulseDir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), pulseDir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), pulseDir.filePath(QStringLiteral("config")));
    pulse.setProcessEnvironment(env);
    pulse.setProcessChannelMode(QProcess::MergedChannels);
    // The default script is left out in favour of the one just written. The server stays in the
    // foreground, so that terminate reaches it, and does not exit while no client is connected.
    pulse.start(program, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                          "-F", script.fileName()});
    // A started process does not yet accept clients, so the wait goes on until its socket appears.
    // On failure the merged output becomes the reason for skipping.
    if (!pulse.waitForStarted(5000) || !TestWait::until([&] { return QFileInfo::exists(socket); }, 10000)) {
      noInput = QStringLiteral("the PulseAudio server did not start: ") + QString::fromLocal8Bit(pulse.readAll());
      return;
    }
    // Changes this process's own environment, unlike env above, which only the server sees. It is
    // set only once the server is up.
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
  }

 private slots:
  void initTestCase() {
    QVERIFY(pulseDir.isValid());
    startPulse();
  }
  void cleanupTestCase() {
    // Covers both a server that was never started and one that has already ended.
    if (pulse.state() == QProcess::NotRunning) return;
    pulse.terminate();
    if (!pulse.waitForFinished(5000)) pulse.kill();
  }

  void choosesTheNearestFormat_data() {
    QTest::addColumn<Offer>("offered");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("container");
    QTest::addColumn<int>("codec");
    // MP3 stands before AAC here, yet AAC is expected: the choice follows its own preference, not
    // the order of the offer.
    const Offer everything{{QMediaFormat::Mpeg4Audio, {Codec::MP3, Codec::AAC}},
                           {QMediaFormat::MPEG4, {Codec::AAC}},
                           {QMediaFormat::Ogg, {Codec::Opus, Codec::Vorbis}}};
    QTest::newRow("AAC in MPEG-4 audio") << everything << "m4a" << QByteArray("audio/mp4")
                                         << int(QMediaFormat::Mpeg4Audio) << int(Codec::AAC);
    // MPEG-4 audio without AAC is passed over for the container that has it. The suffix changes to
    // mp4 while the MIME type stays audio/mp4.
    QTest::newRow("AAC in MPEG-4 only") << Offer{{QMediaFormat::Mpeg4Audio, {Codec::MP3}}, {QMediaFormat::MPEG4, {Codec::AAC}}}
                                        << "mp4" << QByteArray("audio/mp4") << int(QMediaFormat::MPEG4)
                                        << int(Codec::AAC);
    // Again the preferred codec is not the first one listed, and Opus in Ogg wins over plain Wave.
    QTest::newRow("no AAC: Opus") << Offer{{QMediaFormat::Ogg, {Codec::Vorbis, Codec::Opus}}, {QMediaFormat::Wave, {Codec::Wave}}}
                                  << "ogg" << QByteArray("audio/ogg") << int(QMediaFormat::Ogg) << int(Codec::Opus);
    QTest::newRow("Opus in WebM") << Offer{{QMediaFormat::WebM, {Codec::Opus}}} << "webm" << QByteArray("audio/webm")
                                  << int(QMediaFormat::WebM) << int(Codec::Opus);
    QTest::newRow("only Wave") << Offer{{QMediaFormat::Wave, {Codec::Wave}}} << "wav" << QByteArray("audio/wav")
                               << int(QMediaFormat::Wave) << int(Codec::Wave);
    // With nothing on offer the result is still a complete format, so callers need not handle an
    // empty one.
    QTest::newRow("nothing") << Offer{} << "m4a" << QByteArray("audio/mp4") << int(QMediaFormat::Mpeg4Audio)
                             << int(Codec::AAC);
  }
  void choosesTheNearestFormat() {
    QFETCH(Offer, offered);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, type);
    QFETCH(int, container);
    QFETCH(int, codec);
    const RecordingFormat f =
        RecordingFormat::choose([&](QMediaFormat::FileFormat c) { return offered.value(int(c)); });
    QCOMPARE(f.suffix, suffix);
    QCOMPARE(f.mimeType, type);
    QCOMPARE(int(f.container), container);
    QCOMPARE(int(f.codec), codec);
  }

  void peakLevel_data() {
    QTest::addColumn<QList<qint16>>("samples");
    QTest::addColumn<double>("dbfs");
    // No samples and all-zero samples both give the fixed floor, since the logarithm of zero has
    // no finite value.
    QTest::newRow("none") << QList<qint16>{} << AudioLevelMeter::kSilenceDbfs;
    QTest::newRow("silence") << QList<qint16>{0, 0, 0} << AudioLevelMeter::kSilenceDbfs;
    // The peak goes by magnitude: -32768 is full scale, 0 dBFS. Its positive counterpart does not
    // fit in 16 bits, so negating it in that type would go wrong.
    QTest::newRow("full scale, negative") << QList<qint16>{12, -32768, 100} << 0.0;
    // 16384 of 32768 is one half, about -6.02 dBFS.
    QTest::newRow("half scale") << QList<qint16>{-5, 16384, 3} << 20 * std::log10(0.5);
  }
  void peakLevel() {
    QFETCH(QList<qint16>, samples);
    QFETCH(double, dbfs);
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QByteArray pcm(reinterpret_cast<const char*>(samples.constData()), samples.size() * 2);
    QVERIFY(std::abs(AudioLevelMeter::peakDbfs(pcm, format) - dbfs) < 0.01);
  }

  // A real recording: the microphone is there, the file is complete and named as asked,
  // and the levels come every 120 ms with the tone in them.
  void recordsFromTheInput() {
    if (!noInput.isEmpty()) QSKIP(qPrintable("no audio input to record from: " + noInput));
    QTemporaryDir dir;
    MediaAudioRecorder recorder;
    // An input that Qt Multimedia does not list leads to a skip, because this depends on the
    // machine and not on the recorder.
    if (!recorder.hasPermission()) QSKIP("the test's PulseAudio input is not offered to Qt Multimedia");
    const RecordingFormat format = recorder.format();
    qInfo("recording as .%s (%s)", qPrintable(format.suffix), format.mimeType.constData());
    // The suffix depends on what this platform encodes, so it is taken from the recorder instead
    // of being fixed.
    const QString path = dir.filePath("dictation-1." + format.suffix);
    QSignalSpy finished(&recorder, &AudioRecorder::finished);
    QSignalSpy errors(&recorder, &AudioRecorder::errorOccurred);
    QSignalSpy levels(&recorder, &AudioRecorder::amplitude);
    QVERIFY(recorder.start(path));
    QTRY_VERIFY(recorder.isRecording());
    // Five levels at 120 ms apart mean at least about half a second of recording before it is
    // stopped.
    QTRY_VERIFY_WITH_TIMEOUT(levels.size() >= 5, 5000);
    recorder.stop();
    // Waiting for either outcome lets a failed recording show its own message in the next check
    // instead of a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || !errors.isEmpty(), 10000);
    // The message may be evaluated even when the check passes, so the condition keeps first() away
    // from an empty list.
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
    QCOMPARE(finished.first().first().toString(), path);
    QVERIFY(QFileInfo(path).size() > 0);
    // Exactly one file may remain, so a temporary file or one with an added suffix would be
    // noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"dictation-1." + format.suffix}));
    QVERIFY(!recorder.isRecording());
    double loudest = AudioLevelMeter::kSilenceDbfs;
    for (const QList<QVariant>& l : levels) loudest = std::max(loudest, l.first().toDouble());
    // Samples alone would not prove much: a level above -45 dBFS shows that the tone itself
    // reached the meter.
    QVERIFY2(loudest > -45, qPrintable(QString::number(loudest)));
    // No levels once it stopped.
    const qsizetype after = levels.size();
    // Spans three intervals of 120 ms, so a meter left running would have added levels.
    TestWait::run(400);
    QCOMPARE(levels.size(), after);
  }

  // Stopping what never started tells of no file.
  void stopWithoutRecordingGivesNoFile() {
    MediaAudioRecorder recorder;
    QSignalSpy finished(&recorder, &AudioRecorder::finished);
    recorder.stop();
    // Finished still comes exactly once, so a caller that waits for it after stop is not left
    // waiting.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toString(), QString());
  }
};

QTEST_GUILESS_MAIN(TestMediaAudioRecorder)
#include "tst_media_audio_recorder.moc"
