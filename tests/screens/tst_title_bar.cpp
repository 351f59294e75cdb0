/*
 * Checks the window's title bar and the small widgets around it: live dot, wordmark, file-drop
 * veil and theme colours. The bar reports window gestures through a messenger, and a
 * RecordingMessenger stands in for the platform side, so a test reads back the method names sent
 * on "corvel/window". Column toggles take another path: the bar runs the callback it was given and
 * shows a new state once setColumns() tells it. The version text lives in the process-wide
 * AppInfo, so tests that depend on it set it before making their widgets.
 */
#include <QtTest>

#include "app/models/builtin_appearances.h"
#include "app/screens/shell/mac_title_bar.h"
#include "app/util/app_info.h"
#include "app/util/theme_data.h"
#include "app/widgets/corvel_wordmark.h"
#include "app/widgets/file_drop_veil.h"
#include "app/widgets/live_dot.h"
#include "support/recording_messenger.h"
#include "support/shell_screenshots.h"
#include "support/test_wait.h"

class TestTitleBar : public QObject {
  Q_OBJECT

  static QStringList windowCalls(const RecordingMessenger& m) {
    // Keeps just the method names, in the order sent, so a comparison covers both which calls were
    // made and their sequence.
    QStringList out;
    for (const auto& c : m.callsOn(QStringLiteral("corvel/window"))) out << c.method;
    return out;
  }

 private slots:
  void heightFollowsTheTextScale_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("height");
    // The base height is 38 and the scale multiplies it: 38 * 1.5 = 57. Scales outside 1.0 to 1.5
    // are held at the nearer end, so 0.8 gives 38 and 2.0 gives 57.
    QTest::newRow("1.0") << 1.0 << 38;
    QTest::newRow("1.5") << 1.5 << 57;
    QTest::newRow("below clamps to 1.0") << 0.8 << 38;
    QTest::newRow("above clamps to 1.5") << 2.0 << 57;
  }
  void heightFollowsTheTextScale() {
    QFETCH(double, scale);
    QFETCH(int, height);
    RecordingMessenger messenger;
    MacTitleBar bar(&messenger);
    bar.setTextScale(scale);
    QCOMPARE(bar.height(), height);
  }

  void singleColumnHasNoTogglesAndTheDotKeeps14FromTheRight() {
    RecordingMessenger messenger;
    MacTitleBar bar(&messenger);
    bar.resize(900, 38);
    bar.setMultiColumn(false);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(!bar.tagToggle()->isVisible());
    QVERIFY(!bar.notesToggle()->isVisible());
    // right() is the last pixel inside the dot, hence the extra 1: in a bar 900 wide it must be
    // 885, which leaves 14 pixels free.
    QCOMPARE(bar.width() - bar.liveDot()->geometry().right() - 1, 14);
    QCOMPARE(bar.wordmark()->geometry().left(), 14);
  }

  void togglesSwitchLookAndTooltip() {
    RecordingMessenger messenger;
    MacTitleBar bar(&messenger);
    bool tagsShown = false;
    bool notesShown = true;
    bar.setColumns(tagsShown, notesShown);
    // The bar does not flip its own state on a click. The owner changes the flag and hands both
    // flags back through setColumns(); a callback that left this out would leave icon and tooltip
    // as they were.
    bar.setToggleActions(
        [&] {
          tagsShown = !tagsShown;
          bar.setColumns(tagsShown, notesShown);
        },
        [&] {
          notesShown = !notesShown;
          bar.setColumns(tagsShown, notesShown);
        });
    bar.setMultiColumn(true);
    bar.resize(900, 38);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(bar.tagToggle()->isVisible());
    QCOMPARE(bar.tagToggle()->toolTip(), QStringLiteral("Show tags (Ctrl+Alt+T)"));
    // Icon and tooltip describe opposite things: the filled icon goes with a hidden tag column,
    // while the tooltip names what the next click does.
    QCOMPARE(bar.tagToggle()->icon(), AppIcon::sidebarFilled);
    QVERIFY(!bar.tagToggle()->isActive());
    QCOMPARE(bar.notesToggle()->toolTip(), QStringLiteral("Hide notes list (Ctrl+\\)"));
    QCOMPARE(bar.notesToggle()->icon(), AppIcon::splitViewOutlined);

    QTest::mouseClick(bar.tagToggle(), Qt::LeftButton);
    QVERIFY(tagsShown);
    QCOMPARE(bar.tagToggle()->toolTip(), QStringLiteral("Hide tags (Ctrl+Alt+T)"));
    QCOMPARE(bar.tagToggle()->icon(), AppIcon::sidebarOutlined);
    QVERIFY(bar.tagToggle()->isActive());
    QTest::mouseClick(bar.notesToggle(), Qt::LeftButton);
    QCOMPARE(bar.notesToggle()->toolTip(), QStringLiteral("Show notes list (Ctrl+\\)"));
    // A press on a button is the button's: nothing goes to the window.
    QVERIFY(windowCalls(messenger).isEmpty());
  }

  void dragMovesAndDoubleClickZooms() {
    RecordingMessenger messenger;
    MacTitleBar bar(&messenger);
    bar.resize(900, 38);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QPoint middle(450, 19);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, middle);
    QVERIFY(windowCalls(messenger).isEmpty());  // a click is no pan
    QTest::mousePress(&bar, Qt::LeftButton, {}, middle);
    // Built by hand to control both button fields. In a move event button() is NoButton, and
    // buttons() carries the left button still held, which is what makes this a drag and not a
    // hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(30, 0)), bar.mapToGlobal(QPointF(middle + QPoint(30, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    // The second move checks that one press starts one drag: a bar that called startDrag on each
    // move would record it twice.
    QApplication::sendEvent(&bar, &move);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, middle + QPoint(30, 0));
    QCOMPARE(windowCalls(messenger), QStringList{QStringLiteral("startDrag")});
    // The presses inside a double-click must not start a drag either, so the list grows by "zoom"
    // alone.
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, middle);
    QCOMPARE(windowCalls(messenger), (QStringList{QStringLiteral("startDrag"), QStringLiteral("zoom")}));
  }

  void liveDotTellsTheStatesApart_data() {
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("syncing");
    QTest::addColumn<bool>("unauthorized");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("name");
    // Columns: configured, syncing, unauthorized, failed. Without a server the dot says "Not
    // connected" although no error flag is set, so it cannot be read as synced.
    QTest::newRow("syncing") << true << true << false << false << "Syncing";
    QTest::newRow("synced") << true << false << false << false << "Synced";
    QTest::newRow("no server") << false << false << false << false << "Not connected";
    QTest::newRow("refused token") << true << false << true << false << "Not signed in";
    QTest::newRow("failed run") << true << false << false << true << "Sync failed";
  }
  void liveDotTellsTheStatesApart() {
    QFETCH(bool, configured);
    QFETCH(bool, syncing);
    QFETCH(bool, unauthorized);
    QFETCH(bool, failed);
    QFETCH(QString, name);
    LiveDot dot;
    LiveSyncState s;
    s.configured = configured;
    s.syncing = syncing;
    s.unauthorized = unauthorized;
    s.lastRunFailed = failed;
    // The error text is set in each row, even for "Synced". A dot that judged by lastError instead
    // of lastRunFailed would fail there.
    s.lastError = QStringLiteral("The server did not answer.");
    dot.setState(s);
    QCOMPARE(dot.accessibleName(), name);
    if (failed) QCOMPARE(dot.toolTip(), QStringLiteral("Sync failed: The server did not answer."));
  }

  void wordmarkVersionSpan() {
    // Cleared first because an earlier test may have left a version in AppInfo.
    AppInfo::setVersion(QString());
    CorvelWordmark bare(18, 14);
    QCOMPARE(bare.versionSpan(), QString());
    const int bareWidth = bare.sizeHint().width();
    AppInfo::setVersion(QStringLiteral("1.4.2"));
    CorvelWordmark versioned(18, 14);
    // The two leading spaces belong to the span: they are the gap between the name and the
    // version.
    QCOMPARE(versioned.versionSpan(), QStringLiteral("  v1.4.2"));
    QVERIFY(versioned.sizeHint().width() > bareWidth);
  }

  void veilCoversThePaneAndLetsTheDragThrough() {
    QWidget pane;
    pane.resize(400, 300);
    // The pane is the parent and deletes the veil. The veil must fill it from construction, before
    // any resize event, and then follow later resizes.
    auto* veil = new FileDropVeil(QStringLiteral("Drop to create notes"), &pane);
    QCOMPARE(veil->geometry(), pane.rect());
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.resize(500, 320);
    QTRY_COMPARE(veil->geometry(), pane.rect());
    // With this attribute Qt passes mouse events to the widgets beneath, so the veil covers the
    // pane without taking its input.
    QVERIFY(veil->testAttribute(Qt::WA_TransparentForMouseEvents));
    inBothThemes([&](const QString& theme) { saveScreenshot(&pane, QStringLiteral("file-drop-veil-") + theme); });
  }

  void themeRolesComeFromTheAppearance() {
    // Exact values are pinned here, so changing a built-in colour on purpose means changing these
    // lines too.
    const ThemeColors paper = ThemeColors::defaultLight();
    QVERIFY(!paper.dark);
    QCOMPARE(paper.primary, QColor(0x2F, 0x7A, 0x4A));
    // QCOMPARE needs both sides to be of one type, hence the QColor around the Qt::white constant.
    QCOMPARE(paper.surface, QColor(Qt::white));
    QCOMPARE(paper.muted(), QColor(0x5C, 0x5F, 0x62));
    QCOMPARE(paper.surfaceContainerHighest, QColor(0xEC, 0xEC, 0xEE));
    const ThemeColors charcoal = ThemeColors::defaultDark();
    QVERIFY(charcoal.dark);
    QCOMPARE(charcoal.outline, QColor(0x2B, 0x2B, 0x30));
    QVERIFY(charcoal.error.isValid() && charcoal.onError.isValid());
  }

  void screenshots() {
    AppInfo::setVersion(QStringLiteral("0.1.0"));
    // Saves an image for each layout in each theme the helper passes, with layout and theme in the
    // file name so that none overwrites another. A failing QVERIFY in here returns from the
    // lambda, not from the test function.
    inBothThemes([&](const QString& theme) {
      for (const bool multi : {true, false}) {
        RecordingMessenger messenger;
        MacTitleBar bar(&messenger);
        bar.resize(900, 38);
        bar.setMultiColumn(multi);
        bar.setColumns(true, false);
        LiveSyncState s;
        // Configured with no other flag set is the "Synced" state of the live dot test.
        s.configured = true;
        bar.setLiveState(s);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        saveScreenshot(&bar, QStringLiteral("title-bar-%1-%2").arg(multi ? "multi" : "single", theme));
      }
    });
  }
};

QTEST_MAIN(TestTitleBar)
#include "tst_title_bar.moc"
