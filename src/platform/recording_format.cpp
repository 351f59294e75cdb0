#include "platform/recording_format.h"

using Codec = QMediaFormat::AudioCodec;

namespace {
// Nearest first: AAC in either MPEG-4 box, then the other lossy codecs of similar size, then
// lossless ones as the last resort.
const RecordingFormat kPreference[] = {
    {QMediaFormat::Mpeg4Audio, Codec::AAC, QStringLiteral("m4a"), "audio/mp4"},
    {QMediaFormat::MPEG4, Codec::AAC, QStringLiteral("mp4"), "audio/mp4"},
    {QMediaFormat::Ogg, Codec::Opus, QStringLiteral("ogg"), "audio/ogg"},
    {QMediaFormat::WebM, Codec::Opus, QStringLiteral("webm"), "audio/webm"},
    {QMediaFormat::Ogg, Codec::Vorbis, QStringLiteral("ogg"), "audio/ogg"},
    {QMediaFormat::MP3, Codec::MP3, QStringLiteral("mp3"), "audio/mpeg"},
    {QMediaFormat::FLAC, Codec::FLAC, QStringLiteral("flac"), "audio/flac"},
    {QMediaFormat::Wave, Codec::Wave, QStringLiteral("wav"), "audio/wav"},
};
}  // namespace

RecordingFormat RecordingFormat::choose(const CodecsOf& codecsOf) {
  for (const RecordingFormat& f : kPreference)
    if (codecsOf(f.container).contains(f.codec)) return f;
  return kPreference[0];
}

RecordingFormat RecordingFormat::chooseForPlatform() {
  return choose([](QMediaFormat::FileFormat container) {
    return QMediaFormat(container).supportedAudioCodecs(QMediaFormat::Encode);
  });
}
