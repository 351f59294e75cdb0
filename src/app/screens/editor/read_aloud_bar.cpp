/*
 * Mirrors a ReadAloud player in a small bar and turns clicks and slider moves into calls on it.
 * The bar keeps no playback state of its own: a button only calls the player, and the display
 * changes when the player's observables report back. _sync follows which note is loading or
 * playing and whether it is paused, and picks the preparing row or the transport row; _syncTime
 * follows position and duration. The slider works in both directions, so its signals are blocked
 * while _syncTime writes to it.
 */
#include "app/screens/editor/read_aloud_bar.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <limits>

#include "app/services/read_aloud.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/icon_tool_button.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {

// The reserved width is a minimum for five characters; from 100:00 on the label grows with its
// text.
QLabel* timeLabel(const QString& objectName, QWidget* parent) {
  auto* label = plainLabel(QStringLiteral("0:00"), parent);
  label->setObjectName(objectName);
  label->setFont(uiFont(11.5));
  // Wide enough for long notes, so that the row does not jump while the time runs.
  label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(QStringLiteral("00:00")));
  label->setAlignment(Qt::AlignCenter);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, ThemeColors::current().muted());
  label->setPalette(pal);
  return label;
}

}  // namespace

ReadAloudBar::ReadAloudBar(ReadAloud& player, QWidget* parent) : QFrame(parent), _player(&player) {
  const ThemeColors& theme = ThemeColors::current();
  setObjectName(QStringLiteral("readAloudBar"));
  // A theme may leave surfaceContainerHighest unset, which shows as an invalid colour; the plain
  // surface stands in for it.
  const QColor panel = withAlpha(theme.surfaceContainerHighest.isValid() ? theme.surfaceContainerHighest : theme.surface, 0.97);
  setStyleSheet(QStringLiteral("#readAloudBar { background: %1; border-radius: 14px; }").arg(panel.name(QColor::HexArgb)));
  setCursor(Qt::ArrowCursor);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(12);
  shadow->setOffset(0, 2);
  shadow->setColor(QColor(0, 0, 0, 64));
  setGraphicsEffect(shadow);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(10, 6, 10, 6);
  outer->setSpacing(0);
  // Ties the bar's size to what its layout asks for, so that it follows when _sync swaps the two
  // rows.
  outer->setSizeConstraint(QLayout::SetFixedSize);

  _loadingRow = new QWidget(this);
  auto* loading = new QHBoxLayout(_loadingRow);
  loading->setContentsMargins(4, 4, 4, 4);
  loading->setSpacing(10);
  _ring = new BusySpinner(18, 2, _loadingRow);
  loading->addWidget(_ring);
  auto* preparing = plainLabel(QStringLiteral("Preparing audio…"), _loadingRow);
  preparing->setObjectName(QStringLiteral("readAloudPreparing"));
  preparing->setFont(uiFont(13));
  QPalette mutedText = preparing->palette();
  mutedText.setColor(QPalette::WindowText, theme.muted());
  preparing->setPalette(mutedText);
  loading->addWidget(preparing);
  outer->addWidget(_loadingRow);

  _transportRow = new QWidget(this);
  auto* row = new QHBoxLayout(_transportRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The handlers hold the player weakly, so a click after the player has gone does nothing.
  QPointer<ReadAloud> p(_player);
  QToolButton* back = iconToolButton(_transportRow, AppIcon::replay10, theme.onSurface, QStringLiteral("Back 10 seconds"),
                                     QStringLiteral("readAloudBack"), 20, 30);
  connect(back, &QToolButton::clicked, this, [p] {
    if (p) p->seekBy(-kSkipMs);
  });
  row->addWidget(back);
  _pauseResume = iconToolButton(_transportRow, AppIcon::pause, theme.onSurface, QStringLiteral("Pause"),
                                QStringLiteral("readAloudPauseResume"), 26, 34);
  connect(_pauseResume, &QToolButton::clicked, this, [p] {
    if (p) p->pauseResume();
  });
  row->addWidget(_pauseResume);
  QToolButton* forward = iconToolButton(_transportRow, AppIcon::forward10, theme.onSurface,
                                        QStringLiteral("Forward 10 seconds"), QStringLiteral("readAloudForward"), 20, 30);
  connect(forward, &QToolButton::clicked, this, [p] {
    if (p) p->seekBy(kSkipMs);
  });
  row->addWidget(forward);
  row->addSpacing(2);

  _position = timeLabel(QStringLiteral("readAloudPosition"), _transportRow);
  row->addWidget(_position);
  _slider = new QSlider(Qt::Horizontal, _transportRow);
  _slider->setObjectName(QStringLiteral("readAloudSlider"));
  _slider->setAccessibleName(QStringLiteral("Position"));
  _slider->setFixedWidth(kSliderWidth);
  // Arrow keys move a second, a click beside the thumb or Page keys a skip.
  _slider->setSingleStep(1000);
  _slider->setPageStep(int(kSkipMs));
  _slider->setStyleSheet(QStringLiteral("QSlider::groove:horizontal { height: 3px; background: %1; border-radius: 1px; }"
                                        "QSlider::sub-page:horizontal { background: %2; border-radius: 1px; }"
                                        "QSlider::handle:horizontal { width: 12px; height: 12px; margin: -5px 0;"
                                        " border-radius: 6px; background: %2; }"
                                        "QSlider::handle:horizontal:disabled { background: %1; }")
                             .arg(withAlpha(theme.outline, 0.5).name(QColor::HexArgb), theme.primary.name(QColor::HexArgb)));
  // Fires for keys, groove clicks and drags alike, and during a drag at each change of value,
  // since a QSlider tracks by default. The slider counts in milliseconds, so its value goes to
  // seekTo unconverted.
  connect(_slider, &QSlider::valueChanged, this, [p](int ms) {
    if (p) p->seekTo(ms);
  });
  row->addWidget(_slider);
  _duration = timeLabel(QStringLiteral("readAloudDuration"), _transportRow);
  row->addWidget(_duration);

  QToolButton* stop = iconToolButton(_transportRow, AppIcon::close, theme.onSurface, QStringLiteral("Stop reading"),
                                     QStringLiteral("readAloudStop"), 18, 28);
  connect(stop, &QToolButton::clicked, this, [p] {
    if (p) p->stop();
  });
  row->addWidget(stop);
  outer->addWidget(_transportRow);

  // The casts give the observables one pointer type, which the list needs. These three decide
  // which row shows and how the pause button looks; the time reports below come separately and
  // skip that work.
  for (ObservableBase* shown : {static_cast<ObservableBase*>(&player.loadingNoteId),
                                static_cast<ObservableBase*>(&player.playingNoteId),
                                static_cast<ObservableBase*>(&player.paused)})
    connect(shown, &ObservableBase::changed, this, &ReadAloudBar::_sync);
  connect(&player.position, &ObservableBase::changed, this, &ReadAloudBar::_syncTime);
  connect(&player.duration, &ObservableBase::changed, this, &ReadAloudBar::_syncTime);
  // The signals tell only of later changes, so the state the player is already in is read here.
  _sync();
}

void ReadAloudBar::setNoteId(const std::optional<QString>& noteId) {
  // Returning early for the same note saves a layoutChanged that would have the bar placed again
  // for nothing.
  if (noteId == _noteId) return;
  _noteId = noteId;
  _sync();
}

QString ReadAloudBar::formatTime(qint64 ms) {
  // Negative times count as zero, and a begun second is dropped, not rounded up: 65900 ms gives 65
  // s, shown as 1:05.
  const qint64 seconds = std::max<qint64>(0, ms) / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void ReadAloudBar::_sync() {
  // A bar without a note counts as neither loading nor playing, whatever the player holds, and so
  // does a bar whose player has been deleted.
  const bool loading = _player && _noteId && _player->loadingNoteId.value() == _noteId;
  const bool playing = _player && _noteId && _player->playingNoteId.value() == _noteId;
  const bool shown = loading || playing;
  _loadingRow->setVisible(loading);
  // Loading wins if the player names this note as both loading and playing, so the two rows never
  // show together.
  _transportRow->setVisible(shown && !loading);
  if (shown && !loading) {
    const bool paused = _player->paused.value();
    const QString tip = paused ? QStringLiteral("Resume") : QStringLiteral("Pause");
    // The button shows the action a click will take, not the current state: a paused player gets
    // Resume and the play arrow. The accessible name changes with the tooltip, so that screen
    // readers hear the same.
    _pauseResume->setToolTip(tip);
    _pauseResume->setAccessibleName(tip);
    _pauseResume->setIcon(makeIcon(paused ? AppIcon::playArrow : AppIcon::pause, ThemeColors::current().onSurface, 26));
    _syncTime();
  }
  if (shown == isHidden()) setVisible(shown);
  // The size is settled before the signal goes out, so that a listener placing the bar reads the
  // new size.
  adjustSize();
  emit layoutChanged();
}

void ReadAloudBar::_syncTime() {
  // The time reports are followed even while the transport row is hidden; _sync calls this again
  // when it shows the row.
  if (!_player) return;
  const qint64 duration = _player->duration.value();
  const qint64 position = std::max<qint64>(0, _player->position.value());
  _position->setText(formatTime(position));
  _duration->setText(formatTime(duration));
  // The player's reports move the slider; only the user's moves seek.
  const QSignalBlocker quiet(_slider);
  // Without a positive duration there is nothing to seek in: the thumb rests at the start,
  // disabled, until a later report brings a length.
  if (duration <= 0) {
    _slider->setRange(0, 1);
    _slider->setValue(0);
    _slider->setEnabled(false);
    return;
  }
  _slider->setEnabled(true);
  // The range is set before the value, because a QSlider clamps a value to the range it has:
  // coming from 0 to 1, a position of 30000 set first would end up as 1. QSlider counts in int,
  // hence the upper limit on the duration.
  _slider->setRange(0, int(std::min<qint64>(duration, std::numeric_limits<int>::max())));
  // While the user holds the thumb, the player's reports update only the labels and the range and
  // do not pull it away. A position past the duration is shown at the end.
  if (!_slider->isSliderDown()) _slider->setValue(int(std::min(position, duration)));
}
