// test-options: WEBENGINE XSERVER LOADED TIMEOUT 300 LIBS corvel_runner corvel_app_harness Qt6::WebEngineWidgets
// A page or picker opened from the note's text and left again, by Escape, by its Back
// button or by a click outside where one closes it, gives the keyboard back to the note's
// caret: what is typed then, at once and a while later, is stored where the caret stood.
#include <QAbstractButton>
#include <QApplication>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/widgets/actions_popup.h"
#include "app/widgets/root_navigator.h"
#include "x_app_env.h"

namespace {
enum class Leave { escape, back, outside };

// Opens the page or picker as the user does, from the note's text.
using Opener = std::function<bool(XApp&)>;

QToolButton* actionsButton(XApp& x) {
  for (QToolButton* b : x.app.editor()->findChildren<QToolButton*>())
    if (b->toolTip() == QLatin1String("Note actions") && b->isVisible()) return b;
  return nullptr;
}

bool openActionsMenu(XApp& x) {
  QToolButton* button = actionsButton(x);
  if (!button) return false;
  x.x.click(button);
  return TestWait::until([&] { return x.layer() && x.layer()->isSettled(); }, 5000);
}

// A row of the note actions menu, clicked; then the page it opens is on top.
Opener actionsRow(const QString& label, const QString& page) {
  return [label, page](XApp& x) {
    if (!openActionsMenu(x)) return false;
    auto* card = qobject_cast<ActionsCard*>(x.layer()->content());
    if (!card) return false;
    for (PopupRow* row : card->rows())
      if (row->action().label == label) x.x.click(row);
    return TestWait::until([&] { return !x.layer() && RootNavigator::root()->top()->objectName() == page; }, 10000);
  };
}

Opener settings() {
  return [](XApp& x) {
    x.x.key(QStringLiteral("ctrl+comma"));
    return TestWait::until([] { return RootNavigator::root()->top()->objectName() == QLatin1String("settingsScreen"); },
                           10000);
  };
}

const QString kBody = QStringLiteral("# Return\n\nThe caret stands here");
}  // namespace
Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(Leave)

class TestKeyboardReturn : public QObject {
  Q_OBJECT

  std::unique_ptr<XApp> _x;

 private slots:
  void initTestCase() {
    _x = std::make_unique<XApp>();
    QVERIFY2(_x->start(kBody), "the app did not come up in the X server");
  }
  void cleanupTestCase() { _x.reset(); }

  void typingLandsInTheNoteAfterLeaving_data() {
    QTest::addColumn<Opener>("open");
    QTest::addColumn<Leave>("leave");
    // The Back button's name, for a page.
    QTest::addColumn<QString>("back");
    QTest::newRow("settings, Escape") << settings() << Leave::escape << QString();
    QTest::newRow("settings, Back") << settings() << Leave::back << QStringLiteral("settingsBack");
    const Opener picker = actionsRow(QStringLiteral("Link to a note…"), QStringLiteral("noteLinkPicker"));
    QTest::newRow("link picker, Escape") << picker << Leave::escape << QString();
    QTest::newRow("link picker, Back") << picker << Leave::back << QStringLiteral("pageBack");
    const Opener backlinks = actionsRow(QStringLiteral("Linked from…"), QStringLiteral("backlinksScreen"));
    QTest::newRow("linked from, Escape") << backlinks << Leave::escape << QString();
    QTest::newRow("linked from, Back") << backlinks << Leave::back << QStringLiteral("pageBack");
    const Opener menu = [](XApp& x) { return openActionsMenu(x); };
    QTest::newRow("note actions, Escape") << menu << Leave::escape << QString();
    QTest::newRow("note actions, click outside") << menu << Leave::outside << QString();
  }
  void typingLandsInTheNoteAfterLeaving() {
    QFETCH(Opener, open);
    QFETCH(Leave, leave);
    QFETCH(QString, back);
    XApp& x = *_x;
    x.noteId = x.app.store()->upsertNoteLocal(kBody, {}).id;
    x.app.workspace().bumpRevision();
    QVERIFY(x.app.openNote(x.noteId));
    QVERIFY(x.caretInEditor());
    x.x.key(QStringLiteral("ctrl+End"));
    QVERIFY(open(x));

    RootNavigator* navigator = RootNavigator::root();
    switch (leave) {
      case Leave::escape:
        x.x.key(QStringLiteral("Escape"));
        break;
      case Leave::back: {
        QWidget* page = navigator->top();
        auto* button = page ? page->findChild<QAbstractButton*>(back) : nullptr;
        QVERIFY(button && button->isVisible());
        x.x.click(button);
        break;
      }
      case Leave::outside:
        x.x.clickAt(x.outside(x.layer()->contentRect()));
        break;
    }
    QTRY_VERIFY(navigator->depth() == 1 && !x.layer());
    x.x.type(QStringLiteral(" at once"));
    // Long enough for whatever the page or the app does late.
    x.x.settle(1500);
    x.x.type(QStringLiteral(" later"));
    QVERIFY(x.app.waitSaved(30000));
    const auto stored = [&] { return x.app.store()->getNote(x.noteId)->body.value_or(QString()); };
    QTRY_COMPARE_WITH_TIMEOUT(stored(), kBody + QStringLiteral(" at once later"), 20000);
  }
};

CORVEL_APP_TEST_MAIN(TestKeyboardReturn)
#include "tst_keyboard_return.moc"
