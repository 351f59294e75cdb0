// test-options: WEBENGINE LIBS Qt6::WebEngineWidgets
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtTest>

#include "platform/memory_secret_store.h"
#include "runner/main_window.h"
#include "support/recording_messenger.h"
#include "support/test_wait.h"

// Checks which web view a MainWindow takes as its editor and when focusEditor moves the keyboard
// there. Qt's messages are collected in one list, which the tests read to tell a logged failure
// from a silent success. That list is emptied and the handler installed before each test, and the
// default handler comes back after it. Tests that expect focus to move first wait for the window
// to become active.
class TestFocusHandOff : public QObject {
  Q_OBJECT

  QStringList lines;
  static TestFocusHandOff* self;
  // A Qt message handler is a plain function pointer with no object, so it reaches the list
  // through self, which init() sets before installing it.
  static void capture(QtMsgType, const QMessageLogContext&, const QString& msg) { self->lines << msg; }

 private slots:
  void init() {
    self = this;
    lines.clear();
    qInstallMessageHandler(capture);
    qunsetenv("CORVEL_FOCUS_DEBUG");
  }
  void cleanup() { qInstallMessageHandler(nullptr); }

  void visibilityRules() {
    QWidget root;
    root.resize(200, 200);
    auto* hiddenParent = new QWidget(&root);
    hiddenParent->resize(100, 100);
    auto* inHidden = new QWebEngineView(hiddenParent);
    inHidden->resize(50, 50);
    // An explicit hide outlasts root.show(), so this branch stays hidden although its sizes would
    // pass.
    hiddenParent->hide();
    auto* flat = new QWidget(&root);
    // The view inside is 50 x 50, so only its parent's height of 1 can rule it out.
    flat->resize(100, 1);
    auto* inFlat = new QWebEngineView(flat);
    inFlat->resize(50, 50);
    auto* tiny = new QWidget(&root);
    tiny->resize(2, 2);
    auto* visible = new QWebEngineView(tiny);
    visible->resize(2, 2);
    root.show();
    QVERIFY(!MainWindow::isEffectivelyVisible(inHidden));
    QVERIFY(!MainWindow::isEffectivelyVisible(inFlat));
    QVERIFY(MainWindow::isEffectivelyVisible(visible));  // exactly 2 x 2 passes
    // The two rejected views were created first, so the search has to pass over them.
    QCOMPARE(MainWindow::findWebView(&root), visible);
  }

  void handOffLogsOnlyFailuresWithoutTheSwitch() {
    RecordingMessenger messenger;
    MemorySecretStore secrets;
    MainWindow window(&messenger, &secrets);
    window.show();
    window.focusEditor();
    QCOMPARE(lines.filter("focusEditor").size(), 1);
    QVERIFY(lines.filter("focusEditor")[0].contains("NO webview found"));
    // Drops the failure logged above, so the last check sees only the second call.
    lines.clear();

    auto* layout = new QVBoxLayout(window.host());
    auto* view = new QWebEngineView(window.host());
    layout->addWidget(view);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.focusEditor();
    // The engine may give focus to a widget inside the view, so either holder counts.
    QVERIFY(view->hasFocus() || view->isAncestorOf(window.focusWidget()));
    QVERIFY(lines.filter("focusEditor").isEmpty());
  }

  // A hand-off request travels a turn of the loop: a click that lands meanwhile keeps the
  // keyboard where it put it; a request asked after the click is obeyed.
  void aClickAfterTheRequestWins() {
    RecordingMessenger messenger;
    MemorySecretStore secrets;
    MainWindow window(&messenger, &secrets);
    auto* layout = new QVBoxLayout(window.host());
    auto* field = new QLineEdit(window.host());
    auto* view = new QWebEngineView(window.host());
    layout->addWidget(field);
    layout->addWidget(view);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Taken before the click, so the click is the later of the two and the field keeps the
    // keyboard.
    const qint64 asked = MainWindow::steadyNow();
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->hasFocus());
    window.focusEditor(asked);
    QVERIFY(field->hasFocus());
    window.focusEditor(MainWindow::steadyNow());
    QVERIFY(view->isAncestorOf(window.focusWidget()) || view->hasFocus());
  }

  void debugSwitchDumpsTheTree() {
    // Set but empty: being present is enough to turn the dump on.
    qputenv("CORVEL_FOCUS_DEBUG", "");
    RecordingMessenger messenger;
    MemorySecretStore secrets;
    MainWindow window(&messenger, &secrets);
    window.show();
    window.focusEditor();
    QVERIFY(lines.first().contains("NO webview"));
    QVERIFY(lines.size() > 3);
    QVERIFY(lines[1].startsWith("MainWindow frame="));
    QVERIFY(lines[2].startsWith("  "));
    // A failed check returns before this line; init() unsets the variable again for the next test.
    qunsetenv("CORVEL_FOCUS_DEBUG");
  }
};
TestFocusHandOff* TestFocusHandOff::self = nullptr;

// The GL contexts are shared without asking: the engine, linked here, asks for it before
// the application object exists.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TestFocusHandOff test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_focus_hand_off.moc"
