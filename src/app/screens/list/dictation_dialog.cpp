/*
 * Runs one dictation as a small state machine with the phases requesting, recording, processing
 * and error. start() opens the recorder, stopAndSend() stops it, recorded() takes the finished
 * file and send() uploads its bytes; the controller's answer then asks the layer to close with a
 * note or shows the error. Each phase change replaces the whole card through build(), while
 * _level, _error, _path and _retried stay in the dialog for the next card to be drawn from.
 * cancel() sets _ended, and from then on late answers and repeated calls return at once.
 */
#include "app/screens/list/dictation_dialog.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/screens/list/dictation_level_ring.h"
#include "app/state/dictation_controller.h"
#include "app/util/app_icons.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "platform/audio_recorder.h"
#include "platform/stand_ins.h"

namespace {
constexpr int kContentWidth = 320;

// HexArgb keeps the alpha of a translucent colour in the style sheet; the plain colour name would
// drop it.
QLabel* centredText(const QString& text, double pixels, const QColor& color, QWidget* parent) {
  auto* label = plainLabel(text, parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setMaximumWidth(kContentWidth);
  label->setFont(uiFont(pixels));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
  return label;
}

// A thin progress ring beside its text.
QWidget* busyRow(const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(14);
  layout->addWidget(new BusySpinner(22, 2, row));
  auto* label = plainLabel(text, row);
  label->setFont(uiFont(14));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().onSurface.name(QColor::HexArgb)));
  layout->addWidget(label, 1);
  return row;
}
}  // namespace

DictationDialog::DictationDialog(CorvelClient* client, QWidget* parent)
    : QWidget(parent),
      _dictation(new DictationController(client, this)),
      _recorder(StandIns::makeAudioRecorder(this)),
      _column(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("dictationDialog"));
  // An answer that comes after the dialog ended is dropped.
  connect(_dictation, &DictationController::dictated, this, [this](const Note& note) {
    if (_ended) return;
    // The note is stored before closeRequested goes out, because the popup reads it through note()
    // while it handles that signal.
    _note = note;
    removeRecording();
    emit closeRequested(true);
  });
  connect(_dictation, &DictationController::failed, this, [this](const std::optional<QString>& message) {
    if (!_ended) fail(message.value_or(kFailedText));
  });
  setAttribute(Qt::WA_TranslucentBackground);
  _column->setContentsMargins(0, 0, 0, 0);
  _tick.setInterval(1000);
  connect(&_tick, &QTimer::timeout, this, [this] {
    if (_elapsedLabel) _elapsedLabel->setText(elapsed());
  });
  build();
}

// The children are deleted after this body, so _recorder can still be stopped or detached here. If
// the layer has called cancel() already, the second call returns at _ended.
DictationDialog::~DictationDialog() { cancel(); }

// Maps -45..0 dBFS to 0..1 in a straight line: -45 and anything quieter gives 0, -22.5 gives 0.5,
// and readings above 0 are held at 1.
double DictationDialog::levelOf(double dbfs) { return std::clamp((dbfs + 45.0) / 45.0, 0.0, 1.0); }

// Damps jumps between readings: from 0, three readings of 1 show 0.4, 0.64 and 0.784.
double DictationDialog::smoothed(double shown, double reading) { return 0.6 * shown + 0.4 * reading; }

// Part seconds are cut off and minutes do not roll over into hours: 65,999 ms gives "1:05" and
// 3,600,000 ms gives "60:00". A negative span, as when the system clock is set back, gives "0:00".
QString DictationDialog::elapsedText(qint64 ms) {
  const qint64 seconds = std::max<qint64>(0, ms / 1000);
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString DictationDialog::elapsed() const {
  return elapsedText(_startedAt ? _startedAt->msecsTo(QDateTime::currentDateTimeUtc()) : 0);
}

// Works once per dialog, since each way on from here leaves the requesting phase. A refusal comes
// before _path is set, so its error card offers no second attempt.
void DictationDialog::start() {
  if (_ended || _phase != Phase::requesting) return;
  if (!_recorder->hasPermission()) return fail(kPermissionText);
  // The format is read before the path is built, which needs its suffix; send() uses the same
  // format for the upload's name and type.
  _format = _recorder->format();
  _path = QDir::temp().filePath(
      QStringLiteral("dictation-%1.%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(_format.suffix));
  if (!_recorder->start(_path)) {
    // Clearing _path as well keeps "Try again" off the error card: there is nothing to send.
    removeRecording();
    return fail(kStartFailedText);
  }
  // The connection is kept so that endRecording() can cut it; a late reading would otherwise still
  // move _level.
  _amplitude = connect(_recorder, &AudioRecorder::amplitude, this, [this](double dbfs) {
    _level = smoothed(_level, levelOf(dbfs));
    if (_ring) _ring->setLevel(_level);
  });
  // Set before setPhase(), whose build() already asks for elapsed() to fill the label.
  _startedAt = QDateTime::currentDateTimeUtc();
  _tick.start();
  setPhase(Phase::recording);
}

void DictationDialog::stopAndSend() {
  if (_ended || _phase != Phase::recording) return;
  endRecording();
  setPhase(Phase::processing);
  // Connected before stop(), so a finished signal sent from within that call is not missed. The
  // single shot leaves no handler behind.
  connect(_recorder, &AudioRecorder::finished, this, &DictationDialog::recorded, Qt::SingleShotConnection);
  _recorder->stop();
}

// An empty path means that no file was written, so the dictation fails without a retry.
void DictationDialog::recorded(const QString& path) {
  if (_ended) return;
  if (path.isEmpty()) {
    removeRecording();
    return fail(kFailedText);
  }
  // The recorder may have written somewhere other than asked. The asked-for file is removed and
  // the written one takes its place in _path, so that later clean-up deletes the right file.
  if (path != _path) {
    removeRecording();
    _path = path;
  }
  send();
}

// Used by the first attempt and by the retry. A recording that cannot be sent or read is dropped;
// one handed to the controller stays on disk until a note comes, the second attempt fails or the
// dialog is cancelled.
void DictationDialog::send() {
  QFile file(_path);
  if (!_dictation->canSend() || !file.open(QIODevice::ReadOnly)) {
    removeRecording();
    return fail(kFailedText);
  }
  const QByteArray bytes = file.readAll();
  file.close();
  _dictation->send(bytes, QStringLiteral("dictation.") + _format.suffix, _format.mimeType);
}

void DictationDialog::tryAgain() {
  if (_ended || _phase != Phase::error || _path.isEmpty() || _retried) return;
  // Set before send(), so that a failure from here on makes fail() delete the recording instead of
  // offering yet another attempt.
  _retried = true;
  setPhase(Phase::processing);
  send();
}

// The file goes before setPhase(), because build() looks at _path and _retried to decide on "Try
// again". First failed upload: file kept, button shown. Second: file removed, only "Close" is
// left.
void DictationDialog::fail(const QString& text) {
  // One more attempt is kept for a failed upload; after that the recording goes.
  if (_retried) removeRecording();
  _error = text;
  setPhase(Phase::error);
}

void DictationDialog::cancel() {
  if (_ended) return;
  // Set first, so that nothing triggered by the steps below rebuilds the card or starts an upload.
  _ended = true;
  endRecording();
  if (_recorder->isRecording()) {
    // The recorder finishes the file after this dialog may be gone: it outlives the
    // dialog until then and takes the file with it.
    _recorder->setParent(nullptr);
    // The handlers below capture these copies and not the dialog, which may be deleted before they
    // run.
    AudioRecorder* recorder = _recorder;
    const QString path = _path;
    // Both paths are removed, since the written file may differ from the one asked for.
    connect(recorder, &AudioRecorder::finished, recorder, [recorder, path](const QString& written) {
      if (!written.isEmpty()) QFile::remove(written);
      QFile::remove(path);
      recorder->deleteLater();
    });
    // If finished does not come within ten seconds, the file and the recorder go anyway. With the
    // recorder as context, the timer's call is dropped once the recorder has been deleted.
    QTimer::singleShot(10000, recorder, [recorder, path] {
      QFile::remove(path);
      recorder->deleteLater();
    });
    recorder->stop();
  }
  // Covers a recorder that is no longer recording; while one is still finishing its file, the
  // handlers above delete it again later.
  removeRecording();
}

// Runs at the stop and again in cancel(); stopping a stopped timer and cutting a cut connection do
// nothing.
void DictationDialog::endRecording() {
  _tick.stop();
  disconnect(_amplitude);
}

// An empty _path stands for "no recording" in tryAgain() and build(), so it is cleared along with
// the file.
void DictationDialog::removeRecording() {
  if (!_path.isEmpty()) QFile::remove(_path);
  _path.clear();
}

void DictationDialog::setPhase(Phase phase) {
  _phase = phase;
  if (!_ended) build();
}

void DictationDialog::build() {
  const ThemeColors& theme = ThemeColors::current();
  if (_card) {
    // A button of the old card may be the one being clicked: it goes once that is over.
    _card->hide();
    _card->setParent(nullptr);
    _card->deleteLater();
  }
  // Both point into the old card. Nulled, they make the tick and amplitude handlers skip them
  // until a recording card sets them again.
  _ring = nullptr;
  _elapsedLabel = nullptr;
  _card = new DialogCard(QString(), this);
  _card->setCornerRadius(16);
  QVBoxLayout* content = _card->content();
  content->setSpacing(12);
  auto cancelButton = [this] {
    QPushButton* button = _card->addButton(QStringLiteral("Cancel"), false);
    connect(button, &QPushButton::clicked, this, [this] { emit closeRequested(false); });
  };
  switch (_phase) {
    case Phase::requesting:
      _card->setAccessibleName(QStringLiteral("Starting microphone…"));
      content->addWidget(busyRow(QStringLiteral("Starting microphone…"), _card));
      cancelButton();
      break;
    case Phase::recording: {
      _card->setAccessibleName(QStringLiteral("Recording"));
      _ring = new DictationLevelRing(_card);
      _ring->setLevel(_level);
      content->addWidget(_ring, 0, Qt::AlignHCenter);
      _elapsedLabel = centredText(elapsed(), 18, theme.onSurface, _card);
      _elapsedLabel->setObjectName(QStringLiteral("dictationElapsed"));
      _elapsedLabel->setFont(uiFont(18, 600));
      content->addWidget(_elapsedLabel);
      content->addWidget(centredText(
          QStringLiteral("Speak your note. It becomes a clean, filed note when you stop."), 12, theme.muted(), _card));
      cancelButton();
      QPushButton* stop = _card->addButton(QStringLiteral("Stop && save"), true);  // "&&": a plain "&", not a mnemonic
      stop->setIcon(makeIcon(AppIcon::stopFilled, theme.onPrimary, 18));
      connect(stop, &QPushButton::clicked, this, &DictationDialog::stopAndSend);
      break;
    }
    case Phase::processing:
      _card->setAccessibleName(QStringLiteral("Transcribing and cleaning up…"));
      content->addWidget(busyRow(QStringLiteral("Transcribing and cleaning up…"), _card));
      content->addWidget(
          centredText(QStringLiteral("Your exact words are kept in version history."), 12, theme.muted(), _card));
      cancelButton();
      break;
    case Phase::error: {
      _card->setAccessibleName(_error);
      auto* icon = plainLabel(_card);
      icon->setPixmap(iconPixmap(AppIcon::micOff, theme.error, 40, devicePixelRatioF()));
      content->addWidget(icon, 0, Qt::AlignHCenter);
      content->addWidget(centredText(_error, 14, theme.onSurface, _card));
      // Offered while a recording is still on disk and the one retry is unused, the same
      // conditions tryAgain() checks.
      if (!_path.isEmpty() && !_retried) {
        QPushButton* again = _card->addButton(QStringLiteral("Try again"), false);
        connect(again, &QPushButton::clicked, this, &DictationDialog::tryAgain);
      }
      QPushButton* close = _card->addButton(QStringLiteral("Close"), false);
      connect(close, &QPushButton::clicked, this, [this] { emit closeRequested(false); });
      break;
    }
  }
  _card->setMinimumWidth(kContentWidth + 48);
  _card->setMaximumWidth(kContentWidth + 48);
  _column->addWidget(_card);
  _card->show();
  // Focus stays in the dialog, on its last action, when the old card goes.
  const QList<QPushButton*> actions = _card->findChildren<QPushButton*>();
  // The first build runs in the constructor, where the dialog is not visible yet, so no focus is
  // moved then.
  if (!actions.isEmpty() && isVisible()) actions.last()->setFocus();
  updateGeometry();
  emit rebuilt();
}
