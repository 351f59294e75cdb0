#pragma once

#include "platform/audio_recorder.h"

class AudioLevelMeter;
class QAudioInput;
class QMediaCaptureSession;
class QMediaRecorder;

// Qt Multimedia recording from the default input: 128 kbit/s, 44.1 kHz, one channel, in the
// format RecordingFormat picks; its level comes from a meter on the same input.
class CORVEL_PLATFORM_EXPORT MediaAudioRecorder : public AudioRecorder {
  Q_OBJECT
 public:
  explicit MediaAudioRecorder(QObject* parent = nullptr);
  ~MediaAudioRecorder() override;

  bool hasPermission() override;
  RecordingFormat format() const override { return _format; }
  bool start(const QString& filePath) override;
  void stop() override;
  bool isRecording() const override;

 private:
  void stopped();

  RecordingFormat _format;
  QMediaCaptureSession* _session;
  QAudioInput* _input;
  QMediaRecorder* _recorder;
  AudioLevelMeter* _meter;
  QString _path;
};
