#pragma once

#include <QObject>
#include <QString>

#include "platform/platform_export.h"

// Plays one local audio file at a time and reports its progress.
class CORVEL_PLATFORM_EXPORT AudioPlayer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Replaces what was playing and starts the file.
  virtual void play(const QString& filePath) = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual void stop() = 0;
  virtual void seek(qint64 positionMs) = 0;

 signals:
  void playingChanged(bool playing);
  void positionChanged(qint64 positionMs);
  void durationChanged(qint64 durationMs);
  void completed();
  void errorOccurred(const QString& message);
};
