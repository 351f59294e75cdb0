#pragma once

#include <QObject>
#include <QString>

#include "platform/platform_export.h"
#include "platform/recording_format.h"

// Records the default microphone into a compressed file and reports its level while it
// records.
class CORVEL_PLATFORM_EXPORT AudioRecorder : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // An audio input exists and can be opened.
  virtual bool hasPermission() = 0;
  // What the recording is written as: its file suffix and the type it is sent with.
  virtual RecordingFormat format() const = 0;
  // Starts recording into `filePath`; false when recording cannot start.
  virtual bool start(const QString& filePath) = 0;
  // Ends the recording; finished() follows once the file is complete, with an empty path
  // when nothing was recorded.
  virtual void stop() = 0;
  virtual bool isRecording() const = 0;

 signals:
  void finished(const QString& filePath);
  void errorOccurred(const QString& message);
  // The input's level in dBFS, every 120 ms while recording.
  void amplitude(double dbfs);
};
