// test-options: XSERVER TIMEOUT 120
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "platform/messenger.h"
#include "runner/main_window.h"
#include "runner/window_placement.h"
#include "support/test_wait.h"
#include "support/x_input.h"

// The window comes back where it closed: a window on the X server of the test, closed with
// a click on its close button, and a new window made as the program makes it.
class TestWindowPlacement : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QString file() const { return dir.filePath("window.conf"); }

  struct Started {
    Messenger messenger;
    MemorySecretStore secrets;
    MainWindow window{&messenger, &secrets};
    WindowPlacement placement;
    explicit Started(const QString& path) : placement(&window, path) {
      placement.restore();
      window.show();
    }
  };

  // Closed as a person closes it: a click on the window's own close button.
  static void closeByClick(XInput& x, MainWindow& window) {
    auto* close = window.findChild<QToolButton*>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QTRY_VERIFY(close->isVisible());
    x.click(close);
    QTRY_VERIFY(!window.isVisible());
  }

  static QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

 private slots:
  void init() { QFile::remove(file()); }

  void fits_data() {
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("on a screen") << QRect(100, 50, 1000, 700) << QRect(100, 50, 1000, 700);
    QTest::newRow("on the second screen") << QRect(1700, 40, 1000, 700) << QRect(1700, 40, 1000, 700);
    QTest::newRow("hanging off the bottom right") << QRect(1400, 900, 1000, 700) << QRect(600, 300, 1000, 700);
    QTest::newRow("on a screen gone") << QRect(3000, 100, 1000, 700) << QRect(300, 150, 1000, 700);
    QTest::newRow("above every screen") << QRect(100, -500, 1000, 700) << QRect(300, 150, 1000, 700);
    QTest::newRow("larger than its screen") << QRect(1700, 0, 2000, 1200) << QRect(1600, 0, 1280, 800);
    QTest::newRow("smaller than the minimum") << QRect(10, 10, 200, 100) << QRect(10, 10, 960, 640);
  }

  void fits() {
    QFETCH(QRect, saved);
    QFETCH(QRect, placed);
    const QList<QRect> screens{QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 800)};
    QCOMPARE(WindowPlacement::fit(saved, screens, screens.first(), QSize(960, 640)), placed);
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
      auto* zoom = first.window.findChild<QToolButton*>(QStringLiteral("zoomButton"));
      QVERIFY(zoom);
      x.click(zoom);
      QTRY_VERIFY(first.window.isMaximized());
      closeByClick(x, first.window);
    }
    {
      Started second(file());
      QVERIFY(QTest::qWaitForWindowExposed(&second.window));
      QVERIFY(second.window.isMaximized());
      // Un-maximised, it goes back to where it stood before.
      auto* zoom = second.window.findChild<QToolButton*>(QStringLiteral("zoomButton"));
      x.click(zoom);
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
