// test-options: XSERVER TIMEOUT 120
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/key_value_store.h"
#include "runner/main_window.h"
#include "placed_window.h"
#include "runner/window_placement.h"
#include "support/test_wait.h"
#include "support/x_input.h"

// The window comes back where it closed: a window on the X server of the test, closed as
// the desktop's close button closes it, and a new window made as the program makes it.
class TestWindowPlacement : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QString file() const { return dir.filePath("window.conf"); }

  using Started = PlacedWindow;

  // Closed as a person closes it: the desktop's close button, through the X server.
  static void closeByClick(XInput& x, MainWindow& window) {
    QTRY_VERIFY(window.isVisible());
    x.closeWindow(&window);
    QTRY_VERIFY(!window.isVisible());
  }

  // Maximised and back as the window's top strip does on a double-click.
  static void zoom(MainWindow& window) {
    MethodChannel(window.messenger(), QStringLiteral("corvel/window")).invokeMethod(QStringLiteral("zoom"));
  }

  static QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

 private slots:
  void init() { QFile::remove(file()); }

  void fits_data() {
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("placed");
    const QMargins none, framed(4, 30, 4, 4);
    QTest::newRow("on a screen") << QRect(100, 50, 1000, 700) << none << QRect(100, 50, 1000, 700);
    QTest::newRow("on the second screen") << QRect(1700, 40, 1000, 700) << none << QRect(1700, 40, 1000, 700);
    QTest::newRow("hanging off the bottom right") << QRect(1400, 900, 1000, 700) << none << QRect(600, 300, 1000, 700);
    QTest::newRow("on a screen gone") << QRect(3000, 100, 1000, 700) << none << QRect(300, 150, 1000, 700);
    QTest::newRow("above every screen") << QRect(100, -500, 1000, 700) << none << QRect(300, 150, 1000, 700);
    QTest::newRow("larger than its screen") << QRect(1700, 0, 2000, 1200) << none << QRect(1600, 0, 1280, 800);
    QTest::newRow("smaller than the minimum") << QRect(10, 10, 200, 100) << none << QRect(10, 10, 960, 640);
    // The desktop's frame is what must show: its title strip above the window, its edges round it.
    QTest::newRow("framed, on a screen") << QRect(100, 50, 1000, 700) << framed << QRect(100, 50, 1000, 700);
    QTest::newRow("framed, its title above the screen") << QRect(100, 10, 1000, 700) << framed
                                                        << QRect(100, 30, 1000, 700);
    QTest::newRow("framed, as tall as the screen") << QRect(0, 0, 1240, 1000) << framed << QRect(4, 30, 1240, 966);
    QTest::newRow("framed, taller than its screen") << QRect(1620, 20, 1240, 840) << framed
                                                    << QRect(1620, 30, 1240, 766);
    QTest::newRow("framed, as large as its screen") << QRect(1600, 0, 1280, 800) << framed
                                                    << QRect(1604, 30, 1272, 766);
    QTest::newRow("framed, its title on no screen") << QRect(20, -61, 1240, 840) << framed
                                                    << QRect(180, 93, 1240, 840);
  }

  void fits() {
    QFETCH(QRect, saved);
    QFETCH(QMargins, frame);
    QFETCH(QRect, placed);
    const QList<QRect> screens{QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 800)};
    QCOMPARE(WindowPlacement::fit(saved, screens, screens.first(), QSize(960, 640), frame), placed);
    for (const QRect& screen : screens)
      if (screen.intersects(placed)) QVERIFY(screen.contains(placed.marginsAdded(frame)));
  }

  // The first window on screens of many sizes (their free areas; a panel takes the top of
  // one): its own size where its frame fits, else as much as fits, never below the
  // smallest window unless the screen itself is smaller; centred, its frame on the screen.
  void firstPlace_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    const QMargins none, framed(4, 30, 4, 4);
    const QSize least(960, 640);
    QTest::newRow("1600x1000") << QRect(0, 0, 1600, 1000) << none << QSize(1240, 840) << least;
    QTest::newRow("1600x1000 framed") << QRect(0, 0, 1600, 1000) << framed << QSize(1240, 840) << least;
    QTest::newRow("1280x720") << QRect(0, 0, 1280, 720) << none << QSize(1240, 720) << least;
    QTest::newRow("1280x720 framed") << QRect(0, 0, 1280, 720) << framed << QSize(1240, 686) << least;
    QTest::newRow("1366x768 under a panel") << QRect(0, 27, 1366, 741) << framed << QSize(1240, 707) << least;
    QTest::newRow("2560x1600 at twice the scale") << QRect(0, 0, 1280, 800) << framed << QSize(1240, 766) << least;
    QTest::newRow("1920x1080 on the right") << QRect(1600, 0, 1920, 1040) << framed << QSize(1240, 840) << least;
    QTest::newRow("1024x600") << QRect(0, 0, 1024, 600) << framed << QSize(1016, 566) << QSize(960, 566);
    QTest::newRow("800x600") << QRect(0, 0, 800, 600) << none << QSize(800, 600) << QSize(800, 600);
  }

  void firstPlace() {
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    const WindowPlacement::First first =
        WindowPlacement::firstPlace(available, QSize(1240, 840), QSize(960, 640), frame);
    QCOMPARE(first.geometry.size(), size);
    QCOMPARE(first.minimum, minimum);
    const QRect outer = first.geometry.marginsAdded(frame);
    QVERIFY2(available.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(outer.x()).arg(outer.y())
                                                       .arg(outer.width()).arg(outer.height())));
    QVERIFY((outer.center() - available.center()).manhattanLength() <= 1);
  }

  void firstStartIsCentredAtItsOwnSize() {
    Started first(file());
    QVERIFY(QTest::qWaitForWindowExposed(&first.window));
    QCOMPARE(first.window.size(), QSize(MainWindow::kContentWidth, MainWindow::kContentHeight));
    QVERIFY((first.window.geometry().center() - screenArea().center()).manhattanLength() <= 2);
    QVERIFY(!first.window.isMaximized());
  }

  void sizeAndPositionComeBack() {
    XInput x;
    QVERIFY(x.ok());
    const QRect moved(120, 60, 1100, 720);
    {
      Started first(file());
      QVERIFY(QTest::qWaitForWindowExposed(&first.window));
      first.window.setGeometry(moved);
      QTRY_COMPARE(first.window.geometry(), moved);
      closeByClick(x, first.window);
    }
    Started second(file());
    QVERIFY(QTest::qWaitForWindowExposed(&second.window));
    QTRY_COMPARE(second.window.geometry(), moved);
    QVERIFY(!second.window.isMaximized());
  }

  void maximisedComesBackWithItsNormalPlace() {
    XInput x;
    QVERIFY(x.ok());
    const QRect normal(200, 100, 1000, 700);
    {
      Started first(file());
      QVERIFY(QTest::qWaitForWindowExposed(&first.window));
      first.window.setGeometry(normal);
      QTRY_COMPARE(first.window.geometry(), normal);
      zoom(first.window);
      QTRY_VERIFY(first.window.isMaximized());
      closeByClick(x, first.window);
    }
    {
      Started second(file());
      QVERIFY(QTest::qWaitForWindowExposed(&second.window));
      QVERIFY(second.window.isMaximized());
      // Un-maximised, it goes back to where it stood before.
      zoom(second.window);
      QTRY_VERIFY(!second.window.isMaximized());
      QTRY_COMPARE(second.window.geometry(), normal);
      closeByClick(x, second.window);
    }
    Started third(file());
    QVERIFY(QTest::qWaitForWindowExposed(&third.window));
    QVERIFY(!third.window.isMaximized());
    QTRY_COMPARE(third.window.geometry(), normal);
  }

  // A place saved on a screen that is no longer attached: the window comes up on this one.
  void aPlaceOffTheScreensComesBackOnOne() {
    {
      KeyValueStore store(file());
      store.setInt("window/x", screenArea().right() + 2000);
      store.setInt("window/y", 100);
      store.setInt("window/width", 1000);
      store.setInt("window/height", 700);
      store.setBool("window/maximised", false);
      QVERIFY(store.sync());
    }
    Started started(file());
    QVERIFY(QTest::qWaitForWindowExposed(&started.window));
    QCOMPARE(started.window.size(), QSize(1000, 700));
    QVERIFY(screenArea().contains(started.window.geometry()));
  }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
