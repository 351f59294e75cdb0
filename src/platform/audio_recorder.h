#pragma once

#include <QObject>
#include <QString>

#include "platform/platform_export.h"

// Records from the default microphone into a file (AAC in MPEG-4, ".m4a").
class CORVEL_PLATFORM_EXPORT AudioRecorder : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Starts recording into `filePath`; false when recording cannot start.
  virtual bool start(const QString& filePath) = 0;
  // Ends the recording; finished() follows once the file is complete.
  virtual void stop() = 0;
  virtual bool isRecording() const = 0;

 signals:
  void finished(const QString& filePath);
  void errorOccurred(const QString& message);
};
