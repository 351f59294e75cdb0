#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The avatar of the public site as it is uploaded: a picked photo scaled down so that
// its longer side is at most kMaxSide, since the site shows it small.
class AvatarImage {
 public:
  AvatarImage() = delete;

  static constexpr int kMaxSide = 512;

  struct Encoded {
    QByteArray bytes;
    QString contentType;
    QString fileName;
  };

  // The scaled image (PNG when it has transparency, else JPEG), named after `fileName`
  // with the matching extension; none when the bytes are no image Qt can read or the
  // image is small enough already: then the original is uploaded as it is.
  static std::optional<Encoded> scaled(const QByteArray& bytes, const QString& fileName);
};
