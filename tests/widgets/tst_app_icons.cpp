/*
 * Draws icons into images and inspects the pixels, to show that each one leaves visible ink and
 * takes the requested colour and opacity.
 */
#include <QImage>
#include <QtTest>

#include "app/widgets/icon_painter.h"

// Every icon is drawn from its file, in the colour asked for, its alpha included.
class TestAppIcons : public QObject {
  Q_OBJECT

  static QImage draw(AppIcon icon, const QColor& color) {
    // ARGB32 is not premultiplied, so the channels read from a pixel can be compared directly with
    // the requested colour.
    return iconPixmap(icon, color, 24, 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
  }

 private slots:
  void everyIconDrawsInItsColour() {
    const QColor color(20, 90, 200);
    // The loop relies on the enumerators being contiguous and ending at tune; an icon added after
    // it would not be drawn here.
    for (int i = 0; i <= int(AppIcon::tune); ++i) {
      const QImage image = draw(AppIcon(i), color);
      int inked = 0;
      QRgb strongest = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QRgb pixel = image.pixel(x, y);
          if (qAlpha(pixel) > 0) ++inked;
          // Smoothed edges are partly transparent, so the colour is judged at the most opaque
          // pixel.
          if (qAlpha(pixel) > qAlpha(strongest)) strongest = pixel;
        }
      QVERIFY2(inked > 20, qPrintable(QStringLiteral("icon %1 draws nothing").arg(i)));
      QCOMPARE(qAlpha(strongest), 255);
      // Premultiplied pixels round each channel by one at most.
      QVERIFY(std::abs(qRed(strongest) - color.red()) <= 1 && std::abs(qGreen(strongest) - color.green()) <= 1 &&
              std::abs(qBlue(strongest) - color.blue()) <= 1);
    }
  }

  void translucentColourStaysTranslucent() {
    const QImage image = draw(AppIcon::remove, QColor(0, 0, 0, 100));
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
    QVERIFY(strongest > 80);
    // The limit is one above the requested alpha of 100, which leaves room for rounding but not
    // for an opaque icon.
    QVERIFY(strongest <= 101);
  }
};

QTEST_MAIN(TestAppIcons)
#include "tst_app_icons.moc"
