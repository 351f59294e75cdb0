#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "platform/memory_secret_store.h"
#include "runner/main_window.h"
#include "runner/menu_bar.h"
#include "support/recording_messenger.h"
#include "support/test_wait.h"

namespace {
class KeyCounter : public QObject {
 public:
  explicit KeyCounter(int* presses) : _presses(presses) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) ++*_presses;
    return false;
  }

 private:
  int* _presses;
};
}  // namespace

class TestMenuBar : public QObject {
  Q_OBJECT

  QAction* item(MainWindow& w, const QString& menu, const QString& text) {
    for (QAction* top : w.menuBar()->actions()) {
      if (top->text() != menu || !top->menu()) continue;
      for (QAction* a : top->menu()->actions())
        if (a->text() == text) return a;
    }
    return nullptr;
  }

 private slots:
  void shortcutsSendOneCommandEach_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("method");
    QTest::newRow("new note") << QKeySequence(Qt::CTRL | Qt::Key_N) << "newNote";
    QTest::newRow("new to-do") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N) << "newTask";
    QTest::newRow("settings") << QKeySequence(Qt::CTRL | Qt::Key_Comma) << "openSettings";
    QTest::newRow("search") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F) << "focusSearch";
    QTest::newRow("tags") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T) << "toggleTags";
    QTest::newRow("notes") << QKeySequence(Qt::CTRL | Qt::Key_Backslash) << "toggleNotes";
    QTest::newRow("redo sends nothing") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) << "";
    QTest::newRow("full screen sends nothing") << QKeySequence(Qt::Key_F11) << "";
  }
  void shortcutsSendOneCommandEach() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, method);
    RecordingMessenger messenger;
    MemorySecretStore secrets;
    MainWindow window(&messenger, &secrets);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keySequence(&window, keys);
    TestWait::run(30);
    const auto sent = messenger.callsOn(QStringLiteral("corvel/menu"));
    if (method.isEmpty()) {
      QVERIFY(sent.isEmpty());
      return;
    }
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, method);
    QVERIFY(sent[0].args.isUndefined());
  }

  void menusHoldTheStandardItems() {
    RecordingMessenger messenger;
    MemorySecretStore secrets;
    MainWindow window(&messenger, &secrets);
    QAction* focus = item(window, "View", "Focus on Note");
    QVERIFY(focus);
    QVERIFY(focus->shortcut().isEmpty());
    focus->trigger();
    QTRY_COMPARE(messenger.callsOn(QStringLiteral("corvel/menu")).size(), 1);
    QCOMPARE(messenger.callsOn(QStringLiteral("corvel/menu"))[0].method, QStringLiteral("focusNote"));
    QVERIFY(item(window, "Corvel", "Settings…"));
    QVERIFY(item(window, "Corvel", "Quit Corvel"));
    QVERIFY(item(window, "Window", "Bring All to Front"));
    QVERIFY(item(window, "Edit", "Select All"));
    // Hide and Quit stand together, with no item that hides other applications.
    QStringList texts;
    for (QAction* a : window.menuBar()->actions().first()->menu()->actions()) texts << a->text();
    QCOMPARE(texts.indexOf("Quit Corvel"), texts.indexOf("Hide Corvel") + 1);
    QVERIFY(!texts.contains("Hide Others"));
  }

  void editItemsActOnTheFocusedWidget() {
    RecordingMessenger messenger;
    MemorySecretStore secrets;
    MainWindow window(&messenger, &secrets);
    auto* edit = new QLineEdit(window.host());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    edit->setText(QStringLiteral("hello"));
    item(window, "Edit", "Select All")->trigger();
    QCOMPARE(edit->selectedText(), QStringLiteral("hello"));
    QVERIFY(messenger.callsOn(QStringLiteral("corvel/menu")).isEmpty());
  }

  // An edit item with the keyboard on a widget that takes no edit keys (a button): the
  // item comes back, and the key reaches the button at most once; nothing loops.
  void editItemsOnAWidgetWithoutEditing_data() {
    QTest::addColumn<QString>("text");
    for (const char* text : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"}) QTest::newRow(text) << text;
  }
  void editItemsOnAWidgetWithoutEditing() {
    QFETCH(QString, text);
    RecordingMessenger messenger;
    MemorySecretStore secrets;
    MainWindow window(&messenger, &secrets);
    auto* button = new QPushButton(QStringLiteral("Plain"), window.host());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    int presses = 0;
    KeyCounter counter(&presses);
    button->installEventFilter(&counter);
    item(window, "Edit", text)->trigger();
    QVERIFY2(presses <= 1, qPrintable(QString::number(presses)));
  }
};

QTEST_MAIN(TestMenuBar)
#include "tst_menu_bar.moc"
