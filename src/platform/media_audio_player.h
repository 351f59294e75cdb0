/*
 * Declares the player that hands playback to a QMediaPlayer and its sound to a QAudioOutput.
 */
#pragma once

#include "platform/audio_player.h"

class QAudioOutput;
class QMediaPlayer;

// Qt Multimedia (GStreamer) playback on the default output.
class CORVEL_PLATFORM_EXPORT MediaAudioPlayer : public AudioPlayer {
  Q_OBJECT
 public:
  explicit MediaAudioPlayer(QObject* parent = nullptr);
  ~MediaAudioPlayer() override;

  void play(const QString& filePath) override;
  void pause() override;
  void resume() override;
  void stop() override;
  void seek(qint64 positionMs) override;

 private:
  // Both are children of this object, which deletes them.
  QMediaPlayer* _player;
  QAudioOutput* _output;
};
