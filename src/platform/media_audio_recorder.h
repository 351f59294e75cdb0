#pragma once

#include "platform/audio_recorder.h"

class QAudioInput;
class QMediaCaptureSession;
class QMediaRecorder;

// Qt Multimedia (GStreamer) recording from the default input.
class CORVEL_PLATFORM_EXPORT MediaAudioRecorder : public AudioRecorder {
  Q_OBJECT
 public:
  explicit MediaAudioRecorder(QObject* parent = nullptr);
  ~MediaAudioRecorder() override;

  bool start(const QString& filePath) override;
  void stop() override;
  bool isRecording() const override;

 private:
  QMediaCaptureSession* _session;
  QAudioInput* _input;
  QMediaRecorder* _recorder;
  QString _path;
};
