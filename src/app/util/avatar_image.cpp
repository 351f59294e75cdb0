/*
 * Decodes a picked photo, shrinks it and encodes it again in memory. Unreadable bytes, an image
 * within the limit and a failed encode all give the same empty result.
 */
#include "app/util/avatar_image.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

std::optional<AvatarImage::Encoded> AvatarImage::scaled(const QByteArray& bytes, const QString& fileName) {
  const QImage image = QImage::fromData(bytes);
  if (image.isNull() || (image.width() <= kMaxSide && image.height() <= kMaxSide)) return std::nullopt;
  // Keeps the proportions: 2000 by 1000 becomes 512 by 256.
  const QImage small = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const bool alpha = small.hasAlphaChannel();
  Encoded out;
  QBuffer buffer(&out.bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!small.save(&buffer, alpha ? "PNG" : "JPEG", alpha ? -1 : 90)) return std::nullopt;
  out.contentType = alpha ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
  // Drops only the last extension, so "a.b.png" gives "a.b", while ".png" leaves nothing and needs
  // the fallback.
  QString base = QFileInfo(fileName).completeBaseName();
  if (base.isEmpty()) base = QStringLiteral("avatar");
  out.fileName = base + (alpha ? QStringLiteral(".png") : QStringLiteral(".jpg"));
  return out;
}
