#pragma once

#include <QStringList>

#include "platform/audio_player.h"

// A player that records its commands; by default it reports playing as soon as asked.
// The app takes it through StandIns::setAudioPlayer when installed before its first
// playback.
class FakeAudioPlayer : public AudioPlayer {
  Q_OBJECT
 public:
  using AudioPlayer::AudioPlayer;

  void play(const QString& filePath) override {
    calls << QStringLiteral("play ") + filePath;
    if (startsPlaying) emit playingChanged(true);
  }
  void pause() override { calls << QStringLiteral("pause"); }
  void resume() override { calls << QStringLiteral("resume"); }
  void stop() override { calls << QStringLiteral("stop"); }
  void seek(qint64 positionMs) override { calls << QStringLiteral("seek %1").arg(positionMs); }

  void reportPosition(qint64 ms) { emit positionChanged(ms); }
  void reportDuration(qint64 ms) { emit durationChanged(ms); }
  void reportCompleted() { emit completed(); }
  void reportError(const QString& message) { emit errorOccurred(message); }

  bool startsPlaying = true;
  QStringList calls;
};
