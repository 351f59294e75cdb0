/*
 * Lets tests record audio without a device. While a FakeAudioRecorders lives, its factory hands
 * the app recorders preset from its fields and remembers them, so a test sets the fields first,
 * lets the app record, then reaches the recorder through last().
 */
#pragma once

#include <QFile>
#include <QList>
#include <QMetaObject>
#include <QPointer>

#include "platform/audio_recorder.h"
#include "platform/stand_ins.h"

// A recorder without a microphone: it writes `bytes` into the file when it starts and
// reports the levels a test gives it.
class FakeAudioRecorder : public AudioRecorder {
  Q_OBJECT
 public:
  using AudioRecorder::AudioRecorder;

  bool hasPermission() override { return permitted; }
  RecordingFormat format() const override { return chosen; }
  bool start(const QString& filePath) override {
    if (!startable) return false;
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The file closes when start() returns, so the bytes are on disk before stop() is ever called.
    file.write(bytes);
    path = filePath;
    recording = true;
    return true;
  }
  void stop() override {
    // Clears the flag and keeps its old value, so a stop without a running recording reports an
    // empty path, as does givesPath = false.
    const bool was = std::exchange(recording, false);
    const QString written = was && givesPath ? path : QString();
    // Queued, so finished arrives from the event loop after stop() has returned, and not at all if
    // the recorder is destroyed first.
    QMetaObject::invokeMethod(this, [this, written] { emit finished(written); }, Qt::QueuedConnection);
  }
  bool isRecording() const override { return recording; }

  void reportLevel(double dbfs) { emit amplitude(dbfs); }

  bool permitted = true;
  bool startable = true;
  bool givesPath = true;
  RecordingFormat chosen;
  QByteArray bytes;
  QString path;
  bool recording = false;
};

// While it lives, every recorder the app makes is a FakeAudioRecorder set up as this says.
struct FakeAudioRecorders {
  bool permitted = true;
  bool startable = true;
  bool givesPath = true;
  RecordingFormat chosen;
  // The literal is split because a hex escape takes in every hex digit after it, and the "f" of
  // "ftyp" is one.
  QByteArray bytes = QByteArrayLiteral("\0\0\0\x18" "ftypM4A fake recording");
  // The recorders are created with the app's parent object, so QPointer turns null when one is
  // deleted; last() can then be null too.
  QList<QPointer<FakeAudioRecorder>> made;

  FakeAudioRecorders() {
    StandIns::setAudioRecorderFactory([this](QObject* parent) -> AudioRecorder* {
      // The settings are copied here, so later changes to the fields reach only recorders made
      // afterwards.
      auto* recorder = new FakeAudioRecorder(parent);
      recorder->permitted = permitted;
      recorder->startable = startable;
      recorder->givesPath = givesPath;
      recorder->chosen = chosen;
      recorder->bytes = bytes;
      made.append(recorder);
      return recorder;
    });
  }
  // The factory holds this object's address, so it must be gone before the object is.
  ~FakeAudioRecorders() { StandIns::setAudioRecorderFactory({}); }
  FakeAudioRecorders(const FakeAudioRecorders&) = delete;
  FakeAudioRecorders& operator=(const FakeAudioRecorders&) = delete;

  FakeAudioRecorder* last() const { return made.isEmpty() ? nullptr : made.last().data(); }
};
