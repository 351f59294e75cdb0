#pragma once

#include <QByteArray>
#include <QList>
#include <QMediaFormat>
#include <QString>
#include <functional>

#include "platform/platform_export.h"

// The container and codec of a voice recording, with the file suffix and the content type
// that name it. AAC-LC in MPEG-4 audio (".m4a", "audio/mp4") where the encoder offers it;
// otherwise the nearest pair that the platform encodes.
struct CORVEL_PLATFORM_EXPORT RecordingFormat {
  QMediaFormat::FileFormat container = QMediaFormat::Mpeg4Audio;
  QMediaFormat::AudioCodec codec = QMediaFormat::AudioCodec::AAC;
  QString suffix = QStringLiteral("m4a");
  QByteArray mimeType = "audio/mp4";

  using CodecsOf = std::function<QList<QMediaFormat::AudioCodec>(QMediaFormat::FileFormat)>;
  // The first pair of the preference list that `codecsOf` offers; the preferred format
  // when none is offered (recording then fails as it would have).
  static RecordingFormat choose(const CodecsOf& codecsOf);
  // From the encoders of the running platform.
  static RecordingFormat chooseForPlatform();
};
