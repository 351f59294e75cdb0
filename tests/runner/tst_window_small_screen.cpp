// test-options: XSERVER SCREEN 1280x720 TIMEOUT 120
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/key_value_store.h"
#include "runner/main_window.h"
#include "placed_window.h"
#include "runner/window_placement.h"

// The window as the program makes it, on an X server with a 1280 x 720 screen: all of it
// shows, the first time and when it comes back to a place from a larger screen.
class TestWindowSmallScreen : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QString file() const { return dir.filePath("window.conf"); }

  using Started = PlacedWindow;

  static QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

 private slots:
  // Qt Test calls this before each test function and each data row, so a place saved by one run
  // can't steer the next window.
  void init() { QFile::remove(file()); }

  // On a larger screen the other tests could pass without the window ever having to shrink.
  void theScreenIsSmall() { QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1280, 720)); }

  void firstWindowShowsWhole() {
    Started first(file());
    QVERIFY(QTest::qWaitForWindowExposed(&first.window));
    // Retried because the desktop may add its frame only after the window is exposed, which
    // changes frameGeometry.
    QTRY_VERIFY(screenArea().contains(first.window.frameGeometry()));
    QCOMPARE(first.window.width(), MainWindow::kContentWidth);
    // A height of 840 can't fit in 720, so only the lower bound is checked here, while the width
    // must stay whole.
    QVERIFY(first.window.height() >= MainWindow::kMinHeight);
    QVERIFY(!first.window.isMaximized());
  }

  void aPlaceFromALargerScreenShowsWhole_data() {
    QTest::addColumn<QRect>("saved");
    QTest::newRow("the old first window, its top above the screen") << QRect(20, -61, 1240, 840);
    // Moving is not enough here: 840 is 120 more than the screen's height, so the window must also
    // shrink.
    QTest::newRow("taller than the screen at its top") << QRect(0, 0, 1240, 840);
    // Its right edge would be at 1900 and its bottom at 1200.
    QTest::newRow("off the bottom right") << QRect(900, 500, 1000, 700);
  }

  void aPlaceFromALargerScreenShowsWhole() {
    QFETCH(QRect, saved);
    {
      // Scoped and synced, so the place is in the file before the window starts from it.
      KeyValueStore store(file());
      store.setInt("window/x", saved.x());
      store.setInt("window/y", saved.y());
      store.setInt("window/width", saved.width());
      store.setInt("window/height", saved.height());
      store.setBool("window/maximised", false);
      QVERIFY(store.sync());
    }
    Started started(file());
    QVERIFY(QTest::qWaitForWindowExposed(&started.window));
    QTRY_VERIFY(screenArea().contains(started.window.frameGeometry()));
    QVERIFY(started.window.width() >= MainWindow::kMinWidth && started.window.height() >= MainWindow::kMinHeight);
  }
};

QTEST_MAIN(TestWindowSmallScreen)
#include "tst_window_small_screen.moc"
