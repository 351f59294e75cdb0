#include <QImage>
#include <QPainter>
#include <QtTest>

#include "app/util/app_links.h"
#include "app/util/qr_code.h"

class TestQrCode : public QObject {
  Q_OBJECT
 private slots:
  // The code of a pairing link is a 512 x 512 grey PNG that reads back to the same link.
  void aPairingCodeReadsBackToItsLink() {
    const QString link = buildPairLink(QStringLiteral("https://notes.example:8443"), QStringLiteral("tok+&=ü 1"));
    const std::optional<QByteArray> png = encodeQrPng(link);
    QVERIFY(png);
    QVERIFY(png->startsWith("\x89PNG"));
    QImage image;
    QVERIFY(image.loadFromData(*png, "PNG"));
    QCOMPARE(image.size(), QSize(512, 512));
    QVERIFY(image.isGrayscale());
    QCOMPARE(image.depth(), 8);
    // The quiet zone: the corners are white.
    QCOMPARE(qGray(image.pixel(0, 0)), 255);
    QCOMPARE(qGray(image.pixel(511, 511)), 255);
    QCOMPARE(QrCode::decodeQrImage(image), std::optional<QString>(link));
  }

  // A photo-like copy (scaled, in colour, on a frame) still reads.
  void aScaledColourCopyReads() {
    const QString link = buildPairLink(QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("t"));
    QImage code;
    QVERIFY(code.loadFromData(*encodeQrPng(link), "PNG"));
    QImage frame(900, 700, QImage::Format_RGB32);
    frame.fill(QColor(240, 236, 220));
    QPainter p(&frame);
    p.drawImage(QRect(200, 120, 380, 380), code);
    p.end();
    QCOMPARE(QrCode::decodeQrImage(frame), std::optional<QString>(link));
  }

  void nothingReadsFromNothing() {
    QImage blank(300, 300, QImage::Format_Grayscale8);
    blank.fill(255);
    QCOMPARE(QrCode::decodeQrImage(blank), std::nullopt);
    QCOMPARE(QrCode::decodeQrImage(QImage()), std::nullopt);
  }

  // Past what a QR code holds, the writer fails: no code, no crash.
  void tooLongATextGivesNoCode() { QCOMPARE(encodeQrPng(QString(8000, QLatin1Char('x'))), std::nullopt); }
};

QTEST_GUILESS_MAIN(TestQrCode)
#include "tst_qr_code.moc"
