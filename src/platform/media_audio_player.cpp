/*
 * Forwards the player's commands to one QMediaPlayer and translates its signals into those of
 * AudioPlayer. State, position and errors come back through signals, not from the calls.
 */
#include "platform/media_audio_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

MediaAudioPlayer::MediaAudioPlayer(QObject* parent)
    : AudioPlayer(parent), _player(new QMediaPlayer(this)), _output(new QAudioOutput(this)) {
  _player->setAudioOutput(_output);
  connect(_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
    // Paused and stopped are both reported as false.
    emit playingChanged(state == QMediaPlayer::PlayingState);
  });
  connect(_player, &QMediaPlayer::positionChanged, this, &AudioPlayer::positionChanged);
  connect(_player, &QMediaPlayer::durationChanged, this, &AudioPlayer::durationChanged);
  connect(_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    // Reaching the end completes; a call to stop() does not.
    if (status == QMediaPlayer::EndOfMedia) emit completed();
  });
  connect(_player, &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error, const QString& message) { emit errorOccurred(message); });
}

MediaAudioPlayer::~MediaAudioPlayer() = default;

void MediaAudioPlayer::play(const QString& filePath) {
  _player->stop();
  // The same path with new bytes must be read again: clear the source first.
  _player->setSource(QUrl());
  // fromLocalFile() keeps characters such as # or % in the name from being read as URL syntax.
  _player->setSource(QUrl::fromLocalFile(filePath));
  _player->play();
}

void MediaAudioPlayer::pause() { _player->pause(); }
// Continues from the paused position; after stop() it plays from the beginning.
void MediaAudioPlayer::resume() { _player->play(); }
void MediaAudioPlayer::stop() { _player->stop(); }
void MediaAudioPlayer::seek(qint64 positionMs) { _player->setPosition(positionMs); }
