#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <optional>

class BusySpinner;
class QLabel;
class QSlider;
class QToolButton;
class ReadAloud;

// The transport of the note being read aloud: shown while the player prepares or plays
// this bar's note, with skip, pause or resume, a position slider and a stop button.
// Everything it shows comes from the player's observables.
class ReadAloudBar : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kSliderWidth = 160;
  static constexpr qint64 kSkipMs = 10000;

  explicit ReadAloudBar(ReadAloud& player, QWidget* parent = nullptr);

  // The note this bar belongs to; none for an unsaved note.
  void setNoteId(const std::optional<QString>& noteId);

  // Whole minutes, ":" and the seconds of the minute in two digits: 0:05, 3:41, 75:00.
  static QString formatTime(qint64 ms);

 signals:
  // Shown, hidden or resized: the pane places it anew.
  void layoutChanged();

 private:
  void _sync();
  void _syncTime();

  QPointer<ReadAloud> _player;
  std::optional<QString> _noteId;
  QWidget* _loadingRow = nullptr;
  BusySpinner* _ring = nullptr;
  QWidget* _transportRow = nullptr;
  QToolButton* _pauseResume = nullptr;
  QLabel* _position = nullptr;
  QSlider* _slider = nullptr;
  QLabel* _duration = nullptr;
};
