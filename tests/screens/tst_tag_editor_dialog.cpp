/*
 * Drives the tag editor through key and mouse events in a shown window, and checks both what it
 * displays and what it reports. open() shows the dialog with callbacks that append "add …" or
 * "remove …" to _calls, so a test can compare the order and number of reports. init() empties that
 * log and makes a new window before a test, and cleanup() destroys the window.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/widgets/modal_layer.h"
#include "app/widgets/tag_editor_dialog.h"
#include "support/test_wait.h"

class TestTagEditorDialog : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> _window;
  QStringList _calls;

  // closed may be null; otherwise the closing callback writes through it, so the bool has to live
  // as long as the dialog can close.
  TagEditorCard* open(const QStringList& tags, const QStringList& suggestions, bool* closed = nullptr) {
    ModalLayer* layer = showTagEditor(
        _window.get(), [this](const QString& t) { _calls << "add " + t; },
        [this](const QString& t) { _calls << "remove " + t; }, tags, suggestions, [closed] {
          if (closed) *closed = true;
        });
    return layer->findChild<TagEditorCard*>();
  }
  static QStringList lineTexts(TagEditorCard* card) {
    QStringList out;
    for (QPushButton* b : card->lines()) out << b->text();
    return out;
  }

 private slots:
  void init() {
    _calls.clear();
    _window = std::make_unique<QWidget>();
    _window->resize(900, 700);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
  }
  void cleanup() { _window.reset(); }

  void addsRemovesAndSuggests() {
    bool closed = false;
    TagEditorCard* card = open({"Work", "WORK"}, {"reading", "work", "Recipes"}, &closed);
    ModalLayer* layer = ModalLayer::topmost(_window.get());
    QCOMPARE(layer->accessibleName(), QStringLiteral("Tags"));
    // At the bottom right, 16 px in and 76 px up.
    QCOMPARE(layer->contentRect().right() + 1, 900 - 16);
    // QRect::right() and bottom() name the last pixel inside, hence the + 1: here they are 883 and
    // 623.
    QCOMPARE(layer->contentRect().bottom() + 1, 700 - 76);
    QVERIFY(layer->contentRect().width() <= 300);
    QTRY_VERIFY(card->field()->hasFocus());
    // "work" is not offered: without regard to case, the note has it already.
    QCOMPARE(lineTexts(card), (QStringList{"#reading", "#Recipes"}));

    QTest::keyClicks(card->field(), QStringLiteral(" #  Project   plan/ "));
    QCOMPARE(lineTexts(card), (QStringList{"Create ##  Project   plan/"}));  // the input as typed
    // Return cleans the input: the leading #, the trailing slash and the outer spaces go, and
    // inner runs of spaces shrink to one.
    QTest::keyClick(card->field(), Qt::Key_Return);
    QCOMPARE(_calls, QStringList{"add Project plan"});
    QCOMPARE(card->field()->text(), QString());
    QCOMPARE(card->state().tags(), (QStringList{"Work", "WORK", "Project plan"}));

    QTest::keyClicks(card->field(), QStringLiteral("re"));
    QTest::mouseClick(card->lines().first(), Qt::LeftButton);
    QCOMPARE(_calls.last(), QStringLiteral("add reading"));

    // One close button removes both spellings, with one call.
    QTest::mouseClick(card->chipCloseButtons().first(), Qt::LeftButton);
    QTRY_COMPARE(card->state().tags(), (QStringList{"Project plan", "reading"}));
    QCOMPARE(_calls.last(), QStringLiteral("remove Work"));
    // Two adds and one remove, although the remove took two tags.
    QCOMPARE(_calls.size(), 3);
    QTRY_COMPARE(card->chipCloseButtons().size(), 2);

    QTest::keyClick(card->field(), Qt::Key_Escape);
    QVERIFY(closed);
  }

  void emptyNote() {
    TagEditorCard* card = open({}, {});
    QStringList texts;
    for (QLabel* l : card->findChildren<QLabel*>())
      if (l->isVisibleTo(card)) texts << l->text();
    QVERIFY(texts.contains("No tags yet."));
    QVERIFY(card->lines().isEmpty());
  }
};

QTEST_MAIN(TestTagEditorDialog)
#include "tst_tag_editor_dialog.moc"
