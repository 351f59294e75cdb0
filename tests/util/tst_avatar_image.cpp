/*
 * Checks AvatarImage::scaled on pictures made in memory, with no files on disk. encoded() fills an
 * image with one colour and packs it as JPEG or PNG bytes. The tests then look at whether a result
 * came back and, if so, at its pixel size, content type and file name.
 */
#include <QBuffer>
#include <QImage>
#include <QtTest>

#include "app/util/avatar_image.h"

namespace {
QByteArray encoded(int width, int height, bool alpha, const char* format) {
  QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  image.fill(alpha ? QColor(10, 120, 200, 100) : QColor(10, 120, 200));
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return out;
}
}  // namespace

class TestAvatarImage : public QObject {
  Q_OBJECT
 private slots:
  void largePhotosAreScaledToTheLongerSide() {
    const auto out = AvatarImage::scaled(encoded(2000, 1000, false, "JPEG"), QStringLiteral("holiday.jpeg"));
    QVERIFY(out);
    const QImage image = QImage::fromData(out->bytes);
    QCOMPARE(image.size(), QSize(512, 256));
    QCOMPARE(out->contentType, QStringLiteral("image/jpeg"));
    QCOMPARE(out->fileName, QStringLiteral("holiday.jpg"));
  }
  void transparencyStaysInAPng() {
    const auto out = AvatarImage::scaled(encoded(600, 900, true, "PNG"), QStringLiteral("me.webp"));
    QVERIFY(out);
    const QImage image = QImage::fromData(out->bytes, "PNG");
    // The longer side becomes 512 and the other follows in whole pixels: 600 * 512 / 900 = 341.3,
    // so 341.
    QCOMPARE(image.size(), QSize(341, 512));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(out->contentType, QStringLiteral("image/png"));
    QCOMPARE(out->fileName, QStringLiteral("me.png"));
  }
  void smallImagesAndOtherBytesAreLeftAsTheyAre() {
    // A longer side of exactly 512 already fits, so the result is empty, just as for bytes that do
    // not decode.
    QVERIFY(!AvatarImage::scaled(encoded(512, 300, false, "PNG"), QStringLiteral("a.png")));
    QVERIFY(!AvatarImage::scaled(QByteArray("not an image"), QStringLiteral("a.png")));
  }
  void aNamelessFileIsCalledAvatar() {
    // Opaque PNG input comes out as .jpg: the alpha channel decides the output format, not the
    // format that came in.
    const auto out = AvatarImage::scaled(encoded(1024, 1024, false, "PNG"), QString());
    QVERIFY(out);
    QCOMPARE(out->fileName, QStringLiteral("avatar.jpg"));
  }
};

QTEST_GUILESS_MAIN(TestAvatarImage)
#include "tst_avatar_image.moc"
