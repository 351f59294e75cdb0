#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/media_audio_recorder.h"

class TestMediaAudioRecorder : public QObject {
  Q_OBJECT

 private slots:
  // Without a microphone the recording is silence, but it is still a complete file.
  void recordsIntoTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("dictation.m4a");
    MediaAudioRecorder recorder;
    QSignalSpy finished(&recorder, &AudioRecorder::finished);
    QSignalSpy errors(&recorder, &AudioRecorder::errorOccurred);
    if (!recorder.start(path)) QSKIP("no recording backend on this machine");
    QTRY_VERIFY(recorder.isRecording());
    QTest::qWait(400);
    recorder.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || !errors.isEmpty(), 10000);
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
    QCOMPARE(finished.first().first().toString(), path);
    QVERIFY(QFileInfo(path).size() > 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"dictation.m4a"}));
    QVERIFY(!recorder.isRecording());
  }
};

QTEST_GUILESS_MAIN(TestMediaAudioRecorder)
#include "tst_media_audio_recorder.moc"
