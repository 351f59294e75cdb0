#include "platform/media_audio_recorder.h"

#include <QAudioInput>
#include <QFile>
#include <QMediaCaptureSession>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>

MediaAudioRecorder::MediaAudioRecorder(QObject* parent)
    : AudioRecorder(parent),
      _session(new QMediaCaptureSession(this)),
      _input(new QAudioInput(this)),
      _recorder(new QMediaRecorder(this)) {
  _session->setAudioInput(_input);
  _session->setRecorder(_recorder);
  QMediaFormat format(QMediaFormat::MPEG4);
  format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
  _recorder->setMediaFormat(format);
  _recorder->setQuality(QMediaRecorder::NormalQuality);
  connect(_recorder, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState state) {
    if (state != QMediaRecorder::StoppedState || _path.isEmpty()) return;
    const QString path = std::exchange(_path, QString());
    // The recorder names the file after its container ("x.m4a.mp4"): give it the name asked for.
    const QString written = _recorder->actualLocation().toLocalFile();
    if (!written.isEmpty() && written != path) {
      QFile::remove(path);
      QFile::rename(written, path);
    }
    emit finished(path);
  });
  connect(_recorder, &QMediaRecorder::errorOccurred, this,
          [this](QMediaRecorder::Error, const QString& message) { emit errorOccurred(message); });
}

MediaAudioRecorder::~MediaAudioRecorder() = default;

bool MediaAudioRecorder::start(const QString& filePath) {
  if (isRecording() || !_recorder->isAvailable()) return false;
  _path = filePath;
  _recorder->setOutputLocation(QUrl::fromLocalFile(filePath));
  _recorder->record();
  return _recorder->error() == QMediaRecorder::NoError;
}

void MediaAudioRecorder::stop() { _recorder->stop(); }

bool MediaAudioRecorder::isRecording() const { return _recorder->recorderState() != QMediaRecorder::StoppedState; }
