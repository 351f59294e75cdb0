/*
 * Plays generated and broken files through the media player and watches its signals. Each case
 * writes a file into a temporary folder, attaches the spies before calling play so that no early
 * signal is missed, and then lets the event loop run until the expected signal comes.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "platform/media_audio_player.h"
#include "support/test_wait.h"

namespace {
// A short mono 16-bit WAV of silence.
QByteArray silentWav(int milliseconds) {
  // At 8000 samples a second, 400 ms gives 3200 samples, which is 6400 bytes of data.
  const quint32 rate = 8000;
  const quint32 samples = rate * milliseconds / 1000;
  QByteArray out;
  // Copies the number in the machine's own byte order, which matches the little-endian fields of
  // WAV on a little-endian host.
  auto u32 = [&](quint32 v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](quint16 v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  out.append("RIFF");
  // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36 plus the data: 6436
  // for 400 ms.
  u32(36 + samples * 2);
  out.append("WAVEfmt ");
  // In order: format block size, PCM, one channel, sample rate, bytes per second, bytes per frame
  // and bits per sample. The last four must agree with each other.
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  out.append("data");
  u32(samples * 2);
  out.append(QByteArray(int(samples * 2), '\0'));
  return out;
}
}  // namespace

class TestMediaAudioPlayer : public QObject {
  Q_OBJECT

 private slots:
  void playsToTheEnd() {
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.wav");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(silentWav(400));
    file.close();

    MediaAudioPlayer player;
    QSignalSpy playing(&player, &AudioPlayer::playingChanged);
    QSignalSpy duration(&player, &AudioPlayer::durationChanged);
    QSignalSpy completed(&player, &AudioPlayer::completed);
    QSignalSpy errors(&player, &AudioPlayer::errorOccurred);
    player.play(path);
    QTRY_VERIFY(!playing.isEmpty());
    QCOMPARE(playing.first().first().toBool(), true);
    QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty(), 10000);
    QVERIFY(errors.isEmpty());
    QVERIFY(!duration.isEmpty());
    // The last reported duration is used, and 300 for a clip of 400 ms leaves room for a backend
    // that rounds or estimates.
    QVERIFY(duration.last().first().toLongLong() > 300);
  }

  void reportsUnreadableFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.mp3");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Plain text under an audio file's name: the file opens, so the error has to come from its
    // content.
    file.write("not audio at all");
    file.close();
    MediaAudioPlayer player;
    QSignalSpy errors(&player, &AudioPlayer::errorOccurred);
    player.play(path);
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
  }
};

QTEST_GUILESS_MAIN(TestMediaAudioPlayer)
#include "tst_media_audio_player.moc"
