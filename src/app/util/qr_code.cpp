/*
 * Turns a text into a QR code picture and reads the text back out of one, leaving the coding and
 * the finding to ZXing. Both directions go through 8-bit grey pixels and share no state, so either
 * can be used alone. Exceptions derived from std::exception end here as an empty optional, the
 * same answer as the other failures.
 */
#include "app/util/qr_code.h"

#include <QBuffer>
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
#include <exception>

namespace QrCode {

std::optional<QByteArray> encodeQrPng(const QString& text) {
  try {
    // Level M of the writer's 0-8 scale (L, M, Q, H at 1, 4, 6, 8).
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setEncoding(ZXing::CharacterSet::UTF8)
                                        .setEccLevel(4)
                                        .setMargin(kMargin)
                                        .encode(text.toStdString(), kSide, kSide);
    // The loop below reads the matrix at every x and y under kSide, so one of another size is
    // refused.
    if (matrix.width() != kSide || matrix.height() != kSide) return std::nullopt;
    QImage image(kSide, kSide, QImage::Format_Grayscale8);
    if (image.isNull()) return std::nullopt;
    for (int y = 0; y < kSide; ++y) {
      uchar* row = image.scanLine(y);
      for (int x = 0; x < kSide; ++x) row[x] = matrix.get(x, y) ? 0 : 255;
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty()) return std::nullopt;
    return png;
  } catch (const std::exception&) {
    // Too long a text, or a writer failure: no code.
    return std::nullopt;
  }
}

std::optional<QString> decodeQrImage(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  try {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // The view borrows the pixels of `grey`, which must outlive the read. QImage pads rows to four
    // bytes, hence the explicit stride: 510 pixels take 512 bytes.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return std::nullopt;
    return QString::fromStdString(result.text());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace QrCode
