/*
 * Fetches a note's speech from the server, writes it to a file and plays that file on one shared
 * player. play() chains these steps and sets playingNoteId after the player has reported that it
 * plays; until then pausing and seeking do nothing. The signals connected in _attach keep position
 * and duration current and reset the state when playback ends or fails. loadingNoteId is tracked
 * apart from this and marks the note whose play() is still under way.
 */
#include "app/services/read_aloud.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPromise>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/services/app_prefs.h"
#include "app/util/futures.h"
#include "app/util/private_files.h"
#include "platform/audio_player.h"
#include "platform/ready_futures.h"
#include "platform/stand_ins.h"

// The instance is a child of the application object and is deleted with it, so the application has
// to exist before the first call.
ReadAloud& ReadAloud::instance() {
  // The audio output is opened at the first playback, not with the editor that shows the
  // bar: most sessions never read aloud and should not pay for it at start-up.
  static ReadAloud* readAloud =
      new ReadAloud([]() -> AudioPlayer* { return &StandIns::audioPlayer(); }, QCoreApplication::instance());
  return *readAloud;
}

ReadAloud::ReadAloud(AudioPlayer* player, QObject* parent) : QObject(parent) { _attach(player); }

ReadAloud::ReadAloud(std::function<AudioPlayer*()> makePlayer, QObject* parent)
    : QObject(parent), _makePlayer(std::move(makePlayer)) {}

AudioPlayer* ReadAloud::_ensurePlayer() {
  // The factory is moved out before it is called, so it runs at most once. If it gives no player,
  // later calls return null as well.
  if (!_player && _makePlayer) _attach(std::exchange(_makePlayer, {})());
  return _player;
}

void ReadAloud::_attach(AudioPlayer* player) {
  _player = player;
  if (!_player) return;
  // Lasting connections for the life of the player. The end of the audio clears the playing note,
  // which also turns pausing and seeking off.
  connect(_player, &AudioPlayer::completed, this, [this] {
    playingNoteId.set(std::nullopt);
    paused.set(false);
    position.set(0);
  });
  connect(_player, &AudioPlayer::positionChanged, this, [this](qint64 ms) { position.set(ms); });
  connect(_player, &AudioPlayer::durationChanged, this, [this](qint64 ms) { duration.set(ms); });
  // Resets the state alone; the message reaches the caller of play() through the separate listener
  // in startPlayer, if the error comes before playback starts.
  connect(_player, &AudioPlayer::errorOccurred, this, [this](const QString&) {
    playingNoteId.set(std::nullopt);
    paused.set(false);
  });
}

ReadAloud::~ReadAloud() = default;

QString ReadAloud::audioFilePath(const QString& noteId) {
  // The id comes from a server: nothing in it may leave the app's own folder.
  QString safe;
  // Keeps ASCII letters, digits, "_" and "-" and drops the rest, separators and dots included:
  // "../n 7" becomes "n7", and the file "read-aloud-n7.mp3".
  for (const QChar c : noteId)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
      safe += c;
  return PrivateFiles::handOffFolder() + QStringLiteral("/read-aloud-") + safe + QStringLiteral(".mp3");
}

QFuture<void> ReadAloud::play(CorvelClient& client, const QString& noteId) {
  // Silences the previous note at once, not when the new audio arrives, and clears its position
  // and duration.
  stop();
  loadingNoteId.set(noteId);
  QPointer<ReadAloud> self(this);
  auto playing = Futures::then(
      Futures::then(client.noteSpeech(noteId, AppPrefs::readAloudVoice().value()), this,
                    [self, noteId](const QByteArray& audio) {
                      if (audio.isEmpty())
                        throw ApiException(QStringLiteral("The server returned no audio for this note."));
                      const QString path = audioFilePath(noteId);
                      const PrivateFiles::Written written =
                          PrivateFiles::writeHandOff(QFileInfo(path).fileName(), audio);
                      // The returned path is the test of success: anything other than the expected
                      // path counts as a failed write.
                      if (written.path != path)
                        throw std::runtime_error(
                            ("Could not write the audio file: " + written.error).toStdString());
                      // The service may have been destroyed while the audio was on its way.
                      if (!self) throw std::runtime_error("read-aloud closed");
                      return self->startPlayer(path);
                    })
          .unwrap(),
      this, [self, noteId] {
        self->paused.set(false);
        self->playingNoteId.set(noteId);
      });
  // Loading ends with this play, unless a later play has marked its own note meanwhile.
  auto endLoading = [self, noteId] {
    // If B is played while A still loads, loadingNoteId holds B. When A ends, the comparison fails
    // and B's mark stays.
    if (self && self->loadingNoteId.value() == noteId) self->loadingNoteId.set(std::nullopt);
  };
  // All three endings clear the loading mark. A cancellation is turned into an error, so that
  // callers see either success or failure, and onFailed rethrows to pass the original error on.
  return playing
      .then([endLoading] { endLoading(); })
      .onCanceled([endLoading] {
        endLoading();
        throw std::runtime_error("read-aloud cancelled");
      })
      .onFailed([endLoading] {
        endLoading();
        throw;
      });
}

// Waits for the player to report playing, listening before it is started so that an
// early report is not missed.
QFuture<void> ReadAloud::startPlayer(const QString& path) {
  if (!_ensurePlayer()) return ReadyFutures::failed("no audio player");
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  // Owns the timer and is the context of the temporary connections below, so deleting it removes
  // them together.
  auto* waiter = new QObject(this);
  auto settle = [promise, waiter](std::exception_ptr error) {
    if (error) promise->setException(error);
    promise->finish();
    waiter->deleteLater();
    QObject::disconnect(waiter, nullptr, nullptr, nullptr);
  };
  auto* limit = new QTimer(waiter);
  limit->setSingleShot(true);
  connect(limit, &QTimer::timeout, waiter, [this, settle] {
    // The player is stopped before the failure is reported, or the audio could still begin after
    // the user was told it did not.
    if (_player) _player->stop();
    settle(std::make_exception_ptr(ApiException(QStringLiteral("Playback did not start. Try again."))));
  });
  connect(_player, &AudioPlayer::playingChanged, waiter, [settle, limit](bool playing) {
    // A report of "not playing" settles nothing; the wait goes on until playing, an error or the
    // time limit.
    if (!playing) return;
    limit->stop();
    settle(nullptr);
  });
  connect(_player, &AudioPlayer::errorOccurred, waiter, [settle, limit](const QString& message) {
    limit->stop();
    settle(std::make_exception_ptr(ApiException(message)));
  });
  limit->start(_startTimeoutMs);
  QFuture<void> future = promise->future();
  _player->play(path);
  return future;
}

QFuture<void> ReadAloud::stop() {
  // Uses `_player` directly rather than _ensurePlayer(), so stopping, which play() does first,
  // does not open the audio output.
  if (_player) _player->stop();
  playingNoteId.set(std::nullopt);
  paused.set(false);
  position.set(0);
  duration.set(0);
  return ReadyFutures::done();
}

QFuture<void> ReadAloud::pauseResume() {
  if (!playingNoteId.value() || !_player) return ReadyFutures::done();
  // The state is this class's own flag, switched right after the call without waiting for the
  // player.
  if (paused.value()) {
    _player->resume();
    paused.set(false);
  } else {
    _player->pause();
    paused.set(true);
  }
  return ReadyFutures::done();
}

QFuture<void> ReadAloud::seekTo(qint64 positionMs) {
  if (!playingNoteId.value() || !_player) return ReadyFutures::done();
  // Clamps to the known length: with a duration of 60000, 75000 becomes 60000 and -500 becomes 0.
  // While the duration is 0 there is no upper bound.
  qint64 p = std::max<qint64>(0, positionMs);
  if (duration.value() > 0 && p > duration.value()) p = duration.value();
  _player->seek(p);
  // Set at once, so that a second seekBy before the player's next report adds to the new position.
  position.set(p);
  return ReadyFutures::done();
}

// Out-of-range sums are left to seekTo: position 8000 and delta -10000 give -2000, which it raises
// to 0.
QFuture<void> ReadAloud::seekBy(qint64 deltaMs) { return seekTo(position.value() + deltaMs); }
