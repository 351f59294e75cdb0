/*
 * Checks which handler a key press reaches when KeyBindings objects sit on nested widgets, compete
 * with a QAction shortcut, or lie behind a modal layer. Handlers append to a list or raise a
 * counter, and the tests compare these records after each key. Windows are shown and exposed
 * before focus is set and keys are sent.
 */
#include <QAction>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include "app/widgets/key_bindings.h"
#include "app/widgets/modal_layer.h"
#include "support/test_wait.h"

class TestKeyBindings : public QObject {
  Q_OBJECT

 private slots:
  void nearestBindingFirstThenOutwards() {
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* pane = new QWidget(&root);
    auto* paneLayout = new QVBoxLayout(pane);
    auto* field = new QLineEdit(pane);
    paneLayout->addWidget(field);
    auto* other = new QLineEdit(&root);
    layout->addWidget(pane);
    layout->addWidget(other);
    QStringList ran;
    bool paneEnabled = true;
    KeyBindings outer(&root);
    // Control is not named here, yet the test presses Ctrl+Alt+T: desktopActivator brings in
    // Control itself and .alt adds Alt to it.
    outer.add(desktopActivator(Qt::Key_T, {.alt = true}), [&] { ran << "root"; });
    outer.add(plainActivator(Qt::Key_Escape), [&] { ran << "root-escape"; });
    KeyBindings inner(pane);
    // The last argument is asked when a key arrives, not when the binding is added, so changing
    // paneEnabled later takes effect without adding it again.
    inner.add(desktopActivator(Qt::Key_T, {.alt = true}), [&] { ran << "pane"; }, [&] { return paneEnabled; });
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));

    field->setFocus();
    QTest::keyClick(field, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    // The root binds the same keys, but the nearest enabled match ends the search and its handler
    // is not run as well.
    QCOMPARE(ran, QStringList{"pane"});
    // A disabled inner binding lets the key through to the outer one.
    paneEnabled = false;
    QTest::keyClick(field, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(ran, (QStringList{"pane", "root"}));
    // Focus outside the pane: only the root binding is active.
    paneEnabled = true;
    other->setFocus();
    QTest::keyClick(other, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(ran.last(), QStringLiteral("root"));
    // Wrong modifiers match nothing; the field keeps the key.
    ran.clear();
    // Modifiers have to match exactly: Meta on top of Ctrl+Alt, or Shift on top of Escape, makes
    // it another key.
    QTest::keyClick(other, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    QTest::keyClick(other, Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(ran.isEmpty());
    QTest::keyClick(other, Qt::Key_Escape);
    QCOMPARE(ran, QStringList{"root-escape"});
  }

  void bindingWinsOverAMenuShortcut() {
    QWidget root;
    auto* field = new QLineEdit(&root);
    int menu = 0;
    int binding = 0;
    auto* action = new QAction(&root);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backslash));
    root.addAction(action);
    connect(action, &QAction::triggered, &root, [&] { ++menu; });
    KeyBindings bindings(&root);
    // Both the action and this binding claim Ctrl+Backslash. A single press may run just one of
    // them, and it has to be the binding.
    bindings.add(desktopActivator(Qt::Key_Backslash), [&] { ++binding; });
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Backslash, Qt::ControlModifier);
    QCOMPARE(binding, 1);
    QCOMPARE(menu, 0);
  }

  void aModalLayerTakesEscapeAndBlocksTheWindow() {
    QWidget root;
    root.resize(400, 300);
    int rootEscapes = 0;
    int rootToggles = 0;
    KeyBindings bindings(&root);
    bindings.add(plainActivator(Qt::Key_Escape), [&] { ++rootEscapes; });
    bindings.add(desktopActivator(Qt::Key_T, {.alt = true}), [&] { ++rootToggles; });
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    bool dismissed = false;
    // The lambda sets dismissed only for an empty optional, so a layer closed with an int result
    // would fail the check below.
    ModalLayer* layer = ModalLayer::open(&root, new QLineEdit, ModalLayer::Style{},
                                         [](const QSize&, const QSize&) { return QRect(10, 10, 200, 30); },
                                         [&](std::optional<int> r) { dismissed = !r; });
    layer->content()->setFocus();
    // Root binds both keys sent here, and neither may reach it while the layer is open. Escape
    // comes second because it ends the layer.
    QTest::keyClick(layer->content(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(rootToggles, 0);
    QTest::keyClick(layer->content(), Qt::Key_Escape);
    QVERIFY(dismissed);
    QCOMPARE(rootEscapes, 0);
  }

  void repeatsFireEachTime() {
    QWidget root;
    int steps = 0;
    KeyBindings bindings(&root);
    bindings.add(desktopActivator(Qt::Key_Down, {.alt = true}), [&] { ++steps; });
    root.setFocusPolicy(Qt::StrongFocus);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    root.setFocus();
    for (int i = 0; i < 3; ++i) {
      // Pass 0 is a fresh press and passes 1 and 2 carry the auto-repeat flag, with no release
      // between them, as when a key is held down. All three must count as steps.
      QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier, QString(), i > 0);
      QApplication::sendEvent(&root, &repeat);
    }
    QCOMPARE(steps, 3);
  }
};

QTEST_MAIN(TestKeyBindings)
#include "tst_key_bindings.moc"
