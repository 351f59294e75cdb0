/*
 * Samples an input by polling: a timer empties the source's buffer at a fixed interval and turns
 * each batch into one peak value. start() picks the format that read() later decodes with, and
 * stop() brings the object back to its idle state, so every start() begins from there.
 */
#include "platform/audio_level_meter.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <cmath>

AudioLevelMeter::AudioLevelMeter(QObject* parent) : QObject(parent) {
  _timer.setInterval(kIntervalMs);
  connect(&_timer, &QTimer::timeout, this, &AudioLevelMeter::read);
}

AudioLevelMeter::~AudioLevelMeter() { stop(); }

bool AudioLevelMeter::start(const QAudioDevice& device) {
  stop();
  if (device.isNull()) return false;
  QAudioFormat wanted;
  wanted.setSampleRate(44100);
  wanted.setChannelCount(1);
  wanted.setSampleFormat(QAudioFormat::Int16);
  _format = device.isFormatSupported(wanted) ? wanted : device.preferredFormat();
  _source = new QAudioSource(device, _format, this);
  _io = _source->start();
  if (!_io || _source->error() != QAudio::NoError) {
    stop();
    return false;
  }
  _timer.start();
  return true;
}

void AudioLevelMeter::stop() {
  _timer.stop();
  // The device belongs to the source, so this pointer must not outlive it.
  _io = nullptr;
  if (!_source) return;
  _source->stop();
  delete _source;
  _source = nullptr;
}

void AudioLevelMeter::read() {
  if (!_io) return;
  emit level(peakDbfs(_io->readAll(), _format));
}

double AudioLevelMeter::peakDbfs(const QByteArray& pcm, const QAudioFormat& format) {
  const int step = format.bytesPerSample();
  if (step <= 0) return kSilenceDbfs;
  float peak = 0;
  // Channels are not told apart, and a trailing partial sample is skipped.
  for (qsizetype i = 0; i + step <= pcm.size(); i += step)
    peak = std::max(peak, std::abs(format.normalizedSampleValue(pcm.constData() + i)));
  if (peak <= 0) return kSilenceDbfs;
  // A peak of 0.5 gives about -6 dBFS.
  return std::max(kSilenceDbfs, 20.0 * std::log10(double(peak)));
}
