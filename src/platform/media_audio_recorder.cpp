/*
 * Records the default audio input into a file and reports the end through the finished signal. A
 * successful start sets the target path and runs the recorder and the level meter side by side;
 * the end comes later, when the recorder's change to the stopped state leads to stopped(). That
 * step settles the file's name and emits the path, or an empty string when there is nothing to
 * hand over.
 */
#include "platform/media_audio_recorder.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioSource>
#include <QFile>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QMetaObject>
#include <QUrl>

#include "platform/audio_level_meter.h"

MediaAudioRecorder::MediaAudioRecorder(QObject* parent)
    : AudioRecorder(parent),
      _format(RecordingFormat::chooseForPlatform()),
      _session(new QMediaCaptureSession(this)),
      _input(new QAudioInput(this)),
      _recorder(new QMediaRecorder(this)),
      _meter(new AudioLevelMeter(this)) {
  _session->setAudioInput(_input);
  _session->setRecorder(_recorder);
  QMediaFormat format(_format.container);
  format.setAudioCodec(_format.codec);
  _recorder->setMediaFormat(format);
  _recorder->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
  _recorder->setAudioBitRate(128000);
  _recorder->setAudioSampleRate(44100);
  _recorder->setAudioChannelCount(1);
  // This also catches a recorder that ends by itself, without a call to stop().
  connect(_recorder, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState state) {
    if (state == QMediaRecorder::StoppedState) stopped();
  });
  connect(_recorder, &QMediaRecorder::errorOccurred, this,
          [this](QMediaRecorder::Error, const QString& message) { emit errorOccurred(message); });
  connect(_meter, &AudioLevelMeter::level, this, &AudioRecorder::amplitude);
}

MediaAudioRecorder::~MediaAudioRecorder() = default;

// Finds out by trying: it opens the default input for a moment and closes it again. With no input
// device the answer is false.
bool MediaAudioRecorder::hasPermission() {
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) return false;
  QAudioSource probe(device, device.preferredFormat());
  QIODevice* io = probe.start();
  const bool opened = io && probe.error() == QAudio::NoError;
  probe.stop();
  return opened;
}

bool MediaAudioRecorder::start(const QString& filePath) {
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (isRecording() || !_recorder->isAvailable() || device.isNull()) return false;
  _input->setDevice(device);
  _path = filePath;
  _recorder->setOutputLocation(QUrl::fromLocalFile(filePath));
  _recorder->record();
  // record() returns nothing, so an immediate failure shows only in error(). The path is cleared
  // then, so that a later stopped() reports an empty result rather than this file.
  if (_recorder->error() != QMediaRecorder::NoError) {
    _path.clear();
    return false;
  }
  _meter->start(device);
  return true;
}

void MediaAudioRecorder::stop() {
  _meter->stop();
  if (isRecording()) {
    _recorder->stop();
    // The finished signal follows from the state change, once the recorder has really stopped.
    return;
  }
  // Nothing records (it never started or has already ended): say so in the usual way.
  QMetaObject::invokeMethod(this, [this] { stopped(); }, Qt::QueuedConnection);
}

void MediaAudioRecorder::stopped() {
  _meter->stop();
  // Taking the path out lets one recording report its file only once; a further call finds it
  // empty.
  const QString path = std::exchange(_path, QString());
  if (path.isEmpty()) return emit finished(QString());
  // The recorder may name the file after its container ("x.m4a.mp4"): give it the name asked for.
  const QString written = _recorder->actualLocation().toLocalFile();
  if (!written.isEmpty() && written != path && QFileInfo::exists(written)) {
    // QFile::rename does not overwrite, so a file already at the wanted path has to go first.
    QFile::remove(path);
    QFile::rename(written, path);
  }
  // A missing file also has size 0, so both a missing and an empty recording end as an empty path.
  if (QFileInfo(path).size() > 0) return emit finished(path);
  QFile::remove(path);
  emit finished(QString());
}

// A paused recorder counts as recording too.
bool MediaAudioRecorder::isRecording() const { return _recorder->recorderState() != QMediaRecorder::StoppedState; }
