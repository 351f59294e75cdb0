#pragma once

#include <QAudioFormat>
#include <QObject>
#include <QTimer>

#include "platform/platform_export.h"

class QAudioDevice;
class QAudioSource;
class QIODevice;

// Reads an audio input beside the recorder and tells its peak level every 120 ms (the
// recorder itself reports none).
class CORVEL_PLATFORM_EXPORT AudioLevelMeter : public QObject {
  Q_OBJECT
 public:
  static constexpr int kIntervalMs = 120;
  // What silence and an empty reading report.
  static constexpr double kSilenceDbfs = -160.0;

  explicit AudioLevelMeter(QObject* parent = nullptr);
  ~AudioLevelMeter() override;

  // Opens the input; false when it cannot be opened.
  bool start(const QAudioDevice& device);
  void stop();

  // The loudest sample of `pcm` in dBFS (kSilenceDbfs for none or silence).
  static double peakDbfs(const QByteArray& pcm, const QAudioFormat& format);

 signals:
  void level(double dbfs);

 private:
  void read();

  QAudioSource* _source = nullptr;
  QIODevice* _io = nullptr;
  QAudioFormat _format;
  QTimer _timer;
};
