#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>
#include <QStringListModel>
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

  // A label as it reads, without its mnemonic mark.
  static QString plain(QString text) { return text.remove(QLatin1Char('&')); }

  QAction* item(MainWindow& w, const QString& menu, const QString& text) {
    for (QAction* top : w.menuBar()->actions()) {
      if (plain(top->text()) != menu || !top->menu()) continue;
      for (QAction* a : top->menu()->actions())
        if (plain(a->text()) == text) return a;
    }
    return nullptr;
  }

 private slots:
  // As the program sets it.
  void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7")); }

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
    QTest::newRow("ctrl+h is not bound") << QKeySequence(Qt::CTRL | Qt::Key_H) << "";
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
    QVERIFY(item(window, "Edit", "Select All"));
    // Laid out as Linux programs lay them out: no menu named after the program, Quit last
    // in File, Settings last in Edit, Help at the end.
    QStringList menus;
    for (QAction* top : window.menuBar()->actions()) menus << plain(top->text());
    QCOMPARE(menus, (QStringList{"File", "Edit", "View", "Window", "Help"}));
    const auto lastOf = [&](const QString& menu) {
      for (QAction* top : window.menuBar()->actions())
        if (plain(top->text()) == menu) return top->menu()->actions().last();
      return static_cast<QAction*>(nullptr);
    };
    QCOMPARE(plain(lastOf("File")->text()), QStringLiteral("Quit"));
    QCOMPARE(lastOf("File")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(plain(lastOf("Edit")->text()), QStringLiteral("Settings…"));
    QCOMPARE(lastOf("Edit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QVERIFY(item(window, "Help", "Keyboard Shortcuts"));
    QVERIFY(item(window, "Help", "About Corvel"));
    // Linux has no services to list, no hiding, no zoom nor bringing all to the front, and
    // minimises from the Window menu, with one key.
    QStringList texts;
    for (QAction* top : window.menuBar()->actions())
      for (QAction* a : top->menu()->actions()) texts << plain(a->text());
    for (const char* gone : {"Services", "Hide Corvel", "Hide Others", "Zoom", "Bring All to Front", "Quit Corvel"})
      QVERIFY2(!texts.contains(gone), gone);
    QAction* minimize = item(window, "Window", "Minimize");
    QVERIFY(minimize);
    QCOMPARE(minimize->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    int minimizes = 0;
    for (QAction* top : window.menuBar()->actions())
      for (QAction* a : top->menu()->actions()) minimizes += plain(a->text()) == "Minimize";
    QCOMPARE(minimizes, 1);
  }

  // About shows the icon, the summary, the version, the licence and the site; Keyboard
  // Shortcuts lists every item with a key, with its keys.
  void helpWindowsSayWhatTheyShould() {
    RecordingMessenger messenger;
    MemorySecretStore secrets;
    MainWindow window(&messenger, &secrets);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    item(window, "Help", "About Corvel")->trigger();
    QMessageBox* about = nullptr;
    QVERIFY(TestWait::until([&] { return (about = window.findChild<QMessageBox*>("aboutDialog")) && about->isVisible(); }));
    const QString text = about->text() + about->informativeText();
    for (const QString& part : {QCoreApplication::applicationVersion(), QString::fromLatin1(MenuBar::kSummary),
                                QString::fromLatin1(MenuBar::kLicence), QString::fromLatin1(MenuBar::kSite)})
      QVERIFY2(!part.isEmpty() && text.contains(part), qPrintable(part));
    QVERIFY(!about->iconPixmap().isNull());
    about->close();

    item(window, "Help", "Keyboard Shortcuts")->trigger();
    QTreeWidget* table = nullptr;
    QVERIFY(TestWait::until([&] { return (table = window.findChild<QTreeWidget*>("shortcutsTable")) && table->isVisible(); }));
    QHash<QString, QString> listed;
    for (int i = 0; i < table->topLevelItemCount(); ++i)
      listed.insert(table->topLevelItem(i)->text(0).trimmed(), table->topLevelItem(i)->text(1));
    for (QAction* top : window.menuBar()->actions())
      for (QAction* a : top->menu()->actions())
        if (!a->shortcut().isEmpty())
          QCOMPARE(listed.value(plain(a->text())), a->shortcut().toString(QKeySequence::NativeText));
    QCOMPARE(listed.value("Open the menu bar"), QStringLiteral("F10"));
  }

  // Each menu and each item has a mnemonic of its own within its menu, and each item
  // with a key is held by the window, so the key works while the bar hides.
  void menusHaveMnemonicsAndTheirKeys() {
    RecordingMessenger messenger;
    MemorySecretStore secrets;
    MainWindow window(&messenger, &secrets);
    const auto mnemonicOf = [](const QString& text) {
      const qsizetype at = text.indexOf(QLatin1Char('&'));
      return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
    };
    QSet<QChar> menuMarks;
    for (QAction* top : window.menuBar()->actions()) {
      QVERIFY(top->menu());
      const QChar mark = mnemonicOf(top->text());
      QVERIFY2(!mark.isNull() && !menuMarks.contains(mark), qPrintable(top->text()));
      menuMarks << mark;
      QSet<QChar> itemMarks;
      for (QAction* a : top->menu()->actions()) {
        if (a->isSeparator()) continue;
        const QChar itemMark = mnemonicOf(a->text());
        QVERIFY2(!itemMark.isNull() && !itemMarks.contains(itemMark), qPrintable(a->text()));
        itemMarks << itemMark;
        QCOMPARE(a->text().count(QLatin1Char('&')), 1);
        if (!a->shortcut().isEmpty()) QVERIFY2(window.actions().contains(a), qPrintable(a->text()));
      }
    }
  }

  // The edit keys on a widget that has no use for them (a list) leave it as it was: the
  // key sent on to the widget does not come back to the menu's own shortcut.
  void editKeysWhereTheyMeanNothing_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("undo") << QKeySequence(Qt::CTRL | Qt::Key_Z);
    QTest::newRow("redo") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QTest::newRow("cut") << QKeySequence(Qt::CTRL | Qt::Key_X);
    QTest::newRow("copy") << QKeySequence(Qt::CTRL | Qt::Key_C);
    QTest::newRow("paste") << QKeySequence(Qt::CTRL | Qt::Key_V);
    QTest::newRow("select all") << QKeySequence(Qt::CTRL | Qt::Key_A);
  }
  void editKeysWhereTheyMeanNothing() {
    QFETCH(QKeySequence, keys);
    RecordingMessenger messenger;
    MemorySecretStore secrets;
    MainWindow window(&messenger, &secrets);
    QStringListModel rows({QStringLiteral("one"), QStringLiteral("two")});
    auto* list = new QListView(window.host());
    list->setModel(&rows);
    list->setCurrentIndex(rows.index(0));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    list->setFocus();
    QTest::keySequence(list, keys);
    TestWait::run(30);
    QCOMPARE(rows.stringList(), (QStringList{"one", "two"}));
    QVERIFY(list->hasFocus());
    // Once the bar holds the keyboard, the key is for the widget it took it from.
    window.menuBar()->show();
    window.menuBar()->setFocus(Qt::MenuBarFocusReason);
    QTest::keySequence(window.menuBar(), keys);
    TestWait::run(30);
    QCOMPARE(rows.stringList(), (QStringList{"one", "two"}));
    QVERIFY(messenger.callsOn(QStringLiteral("corvel/menu")).isEmpty());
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
    // Also through the bar: the key goes to the field the bar took the keyboard from.
    edit->deselect();
    window.menuBar()->show();
    window.menuBar()->setFocus(Qt::MenuBarFocusReason);
    item(window, "Edit", "Select All")->trigger();
    QCOMPARE(edit->selectedText(), QStringLiteral("hello"));
    QVERIFY(edit->hasFocus());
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
