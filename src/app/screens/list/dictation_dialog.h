#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "app/models/note.h"
#include "platform/recording_format.h"

class AudioRecorder;
class CorvelClient;
class DialogCard;
class DictationController;
class DictationLevelRing;
class QLabel;
class QVBoxLayout;

// The dictation dialog's content: it records the microphone, shows the level and the
// elapsed time, sends the recording and holds the note the server made of it. The layer
// around it closes it (closeRequested); whatever way it goes, the recording file goes too.
class DictationDialog : public QWidget {
  Q_OBJECT
 public:
  enum class Phase { requesting, recording, processing, error };
  Q_ENUM(Phase)

  // Here a microphone is either missing or refused by the sound server (muted, turned
  // off, held back by the desktop's privacy setting): one text says how to mend both.
  static inline const QString kPermissionText = QStringLiteral(
      "Microphone access is off or no microphone is connected. Connect one or turn it on in "
      "your desktop's sound settings, then try again.");
  static inline const QString kStartFailedText = QStringLiteral("Could not start recording.");
  static inline const QString kFailedText = QStringLiteral("Dictation failed. Check your connection and try again.");

  explicit DictationDialog(CorvelClient* client, QWidget* parent = nullptr);
  ~DictationDialog() override;

  Phase phase() const { return _phase; }
  QString errorText() const { return _error; }
  double level() const { return _level; }
  // The whole seconds since recording started, as "m:ss".
  QString elapsed() const;
  std::optional<Note> note() const { return _note; }

  void start();
  void stopAndSend();
  // Sends the kept recording of a failed dictation once more.
  void tryAgain();
  // Stops recording and deletes the recording; the answer of an upload still running is
  // dropped. Runs once, whatever ends the dialog.
  void cancel();

  // The level a reading of `dbfs` stands for, 0..1.
  static double levelOf(double dbfs);
  // The shown level after a reading: 0.6 of the old one and 0.4 of the new one.
  static double smoothed(double shown, double reading);
  static QString elapsedText(qint64 ms);

 signals:
  // The user is done: with the note (`withNote`), or cancelled.
  void closeRequested(bool withNote);
  // The content was built anew for another phase.
  void rebuilt();

 private:
  void setPhase(Phase phase);
  void fail(const QString& text);
  void recorded(const QString& path);
  void send();
  void endRecording();
  void removeRecording();
  void build();

  DictationController* _dictation;
  AudioRecorder* _recorder;
  Phase _phase = Phase::requesting;
  QString _error;
  std::optional<QDateTime> _startedAt;
  QTimer _tick;
  double _level = 0;
  QMetaObject::Connection _amplitude;

  RecordingFormat _format;
  QString _path;
  bool _retried = false;
  bool _ended = false;
  std::optional<Note> _note;

  QVBoxLayout* _column;
  DialogCard* _card = nullptr;
  DictationLevelRing* _ring = nullptr;
  QLabel* _elapsedLabel = nullptr;
};
