#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// Pairing codes as pictures: a QR code of a text as a 512 x 512 grey PNG (margin 8,
// error correction level M), and the text of the QR code found in a picture.
namespace QrCode {
inline constexpr int kSide = 512;
inline constexpr int kMargin = 8;

// None when the text cannot be encoded or the PNG not written.
std::optional<QByteArray> encodeQrPng(const QString& text);
// The text of the first QR code in the image; none when the image holds no readable one.
std::optional<QString> decodeQrImage(const QImage& image);
}  // namespace QrCode

using QrCode::encodeQrPng;
