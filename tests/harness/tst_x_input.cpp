// test-options: XSERVER LIBS Qt6::Widgets
// The input the X tests send arrives as a person's would: every character in order,
// shifted ones and those the keymap lacks included, chords as shortcuts, clicks where they were aimed.
#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include "support/test_wait.h"
#include "support/x_input.h"

class TestXInput : public QObject {
  Q_OBJECT

 private slots:
  void typesClicksAndChords() {
    XInput x;
    QVERIFY2(x.ok(), "no X server with XTest");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    int shortcuts = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), &window);
    connect(shortcut, &QShortcut::activated, &window, [&] { ++shortcuts; });
    window.resize(400, 120);
    QVERIFY(x.activate(&window));

    x.click(second);
    QTRY_VERIFY(second->hasFocus());
    const QString text = QStringLiteral("Hello, World! - [ ] #tag (x) \"q\" 1+2=3 ~`_*");
    x.type(text, 5);
    QTRY_COMPARE(second->text(), text);
    QVERIFY(first->text().isEmpty());

    x.key(QStringLiteral("ctrl+shift+k"));
    QTRY_COMPARE(shortcuts, 1);
    x.key(QStringLiteral("ctrl+a"));
    x.type(QStringLiteral("z"), 5);
    QTRY_COMPARE(second->text(), QStringLiteral("z"));

    // Characters the keymap lacks, outside the Basic Multilingual Plane among them.
    x.click(first);
    QTRY_VERIFY(first->hasFocus());
    const QString unmapped = QStringLiteral("smile \U0001F642 ok \u00E9\u20AC \U0002000B \U0001D465");
    x.type(unmapped, 5);
    QTRY_COMPARE(first->text(), unmapped);
  }
};

QTEST_MAIN(TestXInput)
#include "tst_x_input.moc"
