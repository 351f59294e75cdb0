#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "app/util/observable.h"

class AudioPlayer;
class CorvelClient;

// Reads a note aloud with the server's speech. One player for the whole app: starting
// another note stops the current one. The five observables drive the read-aloud bar.
class ReadAloud : public QObject {
  Q_OBJECT
 public:
  static constexpr int kStartTimeoutMs = 5000;

  // The process's instance, on the platform's audio player.
  static ReadAloud& instance();

  explicit ReadAloud(AudioPlayer* player, QObject* parent = nullptr);
  ~ReadAloud() override;

  Observable<std::optional<QString>> playingNoteId;  // also while paused
  Observable<std::optional<QString>> loadingNoteId;
  Observable<bool> paused{false};
  Observable<qint64> position{0};  // milliseconds
  Observable<qint64> duration{0};  // milliseconds; 0 until the player knows the length

  // Fetches the note's audio and starts it. Fails with the server's errors, with
  // ApiException "The server returned no audio for this note." or "Playback did not
  // start. Try again.", or with the error of writing the audio file.
  QFuture<void> play(CorvelClient& client, const QString& noteId);
  QFuture<void> stop();
  QFuture<void> pauseResume();
  QFuture<void> seekTo(qint64 positionMs);
  QFuture<void> seekBy(qint64 deltaMs);

  // "<the app's hand-off folder>/read-aloud-<id>.mp3" (PrivateFiles), the id reduced to letters, digits, "_" and "-".
  static QString audioFilePath(const QString& noteId);

  void setStartTimeoutForTesting(int ms) { _startTimeoutMs = ms; }

 private:
  // The player `makePlayer` gives, made when the first playback starts.
  ReadAloud(std::function<AudioPlayer*()> makePlayer, QObject* parent);
  void _attach(AudioPlayer* player);
  AudioPlayer* _ensurePlayer();
  QFuture<void> startPlayer(const QString& path);

  std::function<AudioPlayer*()> _makePlayer;
  QPointer<AudioPlayer> _player;
  int _startTimeoutMs = kStartTimeoutMs;
};
