// test-options: WEBENGINE XSERVER TIMEOUT 300 LIBS corvel_runner corvel_app_harness Qt6::WebEngineWidgets
// The window's pop-up menus driven by the keyboard alone, through the X server: opened
// from their buttons, the arrows, Home, End and a row's first letter move, Return picks,
// Escape gives the keyboard back to the button; Shift+F10 asks for a row's menu, and a
// right-click or the Menu key on + offers the templates.
#include <QAccessible>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "app/screens/list/note_list_pane.h"
#include "app/screens/shell/wide_shell.h"
#include "app/screens/tags/tag_pane.h"
#include "app/screens/tags/tag_pane_footer.h"
#include "app/state/note_list_core.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/new_note_fab.h"
#include "app/widgets/note_list_view.h"
#include "x_app_env.h"

namespace {
// Starts the assembled app anew in each test, sends it input mostly as X key presses, and reads
// back which row has focus, what the menu's card emitted and what changed in the app. The small
// helpers find the button behind a menu, the card inside the modal layer and the focused row's
// text; openFromButton uses them to hand over a menu that has settled. Input through the X server
// is handled some time after it is sent, so its results are polled for rather than compared at
// once.
QToolButton* actionsButton(EditorPane* pane) {
  for (QToolButton* b : pane->findChildren<QToolButton*>())
    if (b->toolTip() == QLatin1String("Note actions") && b->isVisibleTo(b->window())) return b;
  return nullptr;
}

// Names other than "sort" and "import" fall through to the editor's note actions button, which is
// null while no visible one exists.
QAbstractButton* opener(XApp& x, const QString& which) {
  WideShell* shell = x.app.shell();
  if (which == QLatin1String("sort")) return shell->listPane()->sortButton();
  if (which == QLatin1String("import")) return shell->tagPane()->footer()->importExportButton();
  return actionsButton(x.app.editor());
}

ActionsCard* cardOf(ModalLayer* layer) { return layer ? qobject_cast<ActionsCard*>(layer->content()) : nullptr; }

// The bracketed answers stand in for a row's text, so a failed comparison tells a missing menu
// from a menu in which no row has focus.
QString focusedRow(ModalLayer* layer) {
  ActionsCard* card = cardOf(layer);
  if (!card) return QStringLiteral("(no menu)");
  for (PopupRow* row : card->rows())
    if (row->hasFocus()) return row->text();
  return QStringLiteral("(no row)");
}
}  // namespace

// QtTest runs only the private slots as tests, so openFromButton stays outside them. It returns
// null as soon as one of its waits runs out, and callers must verify the layer before using it.
class TestPopupKeys : public QObject {
  Q_OBJECT

  // The menu of `which`, opened by Space on its focused button.
  static ModalLayer* openFromButton(XApp& x, const QString& which) {
    QAbstractButton* button = opener(x, which);
    if (!button || !TestWait::until([&] { return button->isVisible(); }, 10000)) return nullptr;
    button->setFocus(Qt::TabFocusReason);
    // The key goes to whichever widget has the keyboard, so Space is held back until the button
    // really has it.
    if (!TestWait::until([&] { return button->hasFocus(); }, 5000)) return nullptr;
    x.x.key(QStringLiteral("space"));
    if (!TestWait::until([&] { return cardOf(x.layer()) && x.layer()->isSettled(); }, 10000)) return nullptr;
    return x.layer();
  }

 private slots:
  // Runs after every test function and every data row, once the test's local XApp is gone, so the
  // next start finds no notes left over.
  void cleanup() { LocalStore::deleteDatabaseFile(QStringLiteral("corvel.db")); }

  void downDownReturnPicksTheSecondRow_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("second");
    QTest::newRow("sort") << "sort" << "Date created";
    // "actions" matches neither name that opener() compares, so it takes the fall-through to the
    // note actions button.
    QTest::newRow("note actions") << "actions" << "Canopy";
  }
  void downDownReturnPicksTheSecondRow() {
    QFETCH(QString, which);
    QFETCH(QString, second);
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan")), "the app did not come up in the X server");
    ModalLayer* layer = openFromButton(x, which);
    QVERIFY(layer);
    QSignalSpy chosen(cardOf(layer), &ActionsCard::chosen);
    // The menu opens with no row focused. The first Down therefore lands on row 0 and the second
    // on row 1, which is the index expected from the chosen signal below.
    QCOMPARE(focusedRow(layer), QStringLiteral("(no row)"));
    x.x.key(QStringLiteral("Down"));
    x.x.key(QStringLiteral("Down"));
    QTRY_COMPARE(focusedRow(layer), second);
    x.x.key(QStringLiteral("Return"));
    QTRY_COMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toInt(), 1);
    QTRY_VERIFY(!x.layer());
    if (which == QLatin1String("sort"))
      QTRY_COMPARE(x.app.shell()->listPane()->core()->sort().field, SortField::created);
  }

  // Home, End, Up from the first row, letters stepping through the rows they start, Space.
  void keysMoveThroughTheRows() {
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan")), "the app did not come up in the X server");
    ModalLayer* layer = openFromButton(x, QStringLiteral("sort"));
    QVERIFY(layer);
    // Each step starts from the row the previous one left. Up from the first row wraps to the
    // last, and Down wraps back. From "Date updated", three presses of d go to "Date created",
    // "Due date" and round to "Date updated" again; x starts no row, so "Title" keeps the focus.
    const struct {
      const char* key;
      const char* row;
    } steps[] = {
        {"End", "Hide completed"}, {"Home", "Date updated"}, {"Up", "Hide completed"}, {"Down", "Date updated"},
        {"d", "Date created"},     {"d", "Due date"},        {"d", "Date updated"},    {"t", "Title"},
        {"x", "Title"},            {"H", "Hide completed"},
    };
    for (const auto& step : steps) {
      x.x.key(QString::fromLatin1(step.key));
      QTRY_COMPARE(focusedRow(layer), QString::fromLatin1(step.row));
    }
    // The spy is attached only after the moves, so the single signal it counts comes from Space on
    // row 0.
    QSignalSpy chosen(cardOf(layer), &ActionsCard::chosen);
    x.x.key(QStringLiteral("Home"));
    x.x.key(QStringLiteral("space"));
    QTRY_COMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toInt(), 0);
  }

  void escapeGivesTheKeyboardBackToTheButton_data() {
    QTest::addColumn<QString>("which");
    QTest::newRow("sort") << "sort";
    QTest::newRow("import / export") << "import";
  }
  void escapeGivesTheKeyboardBackToTheButton() {
    QFETCH(QString, which);
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan")), "the app did not come up in the X server");
    ModalLayer* layer = openFromButton(x, which);
    QVERIFY(layer);
    // Focus is moved into a row first, so finding it on the button after Escape shows that it was
    // handed back.
    x.x.key(QStringLiteral("Down"));
    QTRY_VERIFY(focusedRow(layer) != QStringLiteral("(no row)"));
    x.x.key(QStringLiteral("Escape"));
    QTRY_VERIFY(!x.layer());
    QTRY_VERIFY(opener(x, which)->hasFocus());
  }

  void rowsAreMenuItemsToAssistiveTechnology() {
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan")), "the app did not come up in the X server");
    ModalLayer* layer = openFromButton(x, QStringLiteral("sort"));
    QVERIFY(layer);
    PopupRow* row = cardOf(layer)->rows().at(2);
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(row);
    QVERIFY(item);
    QCOMPARE(item->role(), QAccessible::MenuItem);
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Title"));
    QAccessibleActionInterface* actions = item->actionInterface();
    QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Pressing through the accessibility interface involves neither key nor mouse, yet must change
    // the sort just as picking the row does.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(x.app.shell()->listPane()->core()->sort().field, SortField::title);
  }

  void shiftF10OpensTheFocusedRowsMenu() {
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan")), "the app did not come up in the X server");
    NoteListView* list = x.app.shell()->listPane()->listView();
    // Rows may arrive after the start, and index(0, 0) of an empty model would be invalid.
    QTRY_VERIFY(list->model() && list->model()->rowCount() > 0);
    list->setCurrentIndex(list->model()->index(0, 0));
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    x.x.key(QStringLiteral("shift+F10"));
    QTRY_VERIFY(cardOf(x.layer()));
    QCOMPARE(x.layer()->accessibleName(), QStringLiteral("Plan"));
    QCOMPARE(cardOf(x.layer())->rows().first()->text(), QStringLiteral("Open"));
  }

  void theNewNoteButtonOffersTemplatesByRightClickOrMenuKey_data() {
    QTest::addColumn<bool>("rightClick");
    QTest::newRow("right-click") << true;
    QTest::newRow("Menu key") << false;
  }
  void theNewNoteButtonOffersTemplatesByRightClickOrMenuKey() {
    QFETCH(bool, rightClick);
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan")), "the app did not come up in the X server");
    auto* fab = x.app.window()->findChild<NewNoteFab*>(QStringLiteral("newNoteFab"));
    QVERIFY(fab);
    QTRY_VERIFY(fab->isVisible());
    // Taken before the menu is asked for, so a note created by the click, the key or the closing
    // of the menu would show up in the last comparison.
    const QStringList before = x.app.store()->allNoteIds();
    if (rightClick) {
      // Button 3 is the right mouse button in X's numbering.
      x.x.click(fab, QPoint(-1, -1), 3);
    } else {
      fab->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY(fab->hasFocus());
      x.x.key(QStringLiteral("Menu"));
    }
    QTRY_VERIFY(cardOf(x.layer()));
    QCOMPARE(x.layer()->accessibleName(), QStringLiteral("New from template"));
    x.x.key(QStringLiteral("Escape"));
    QTRY_VERIFY(!x.layer());
    // The press action (a new note) did not run as well.
    QCOMPARE(x.app.store()->allNoteIds(), before);
  }
};

QTEST_MAIN(TestPopupKeys)
#include "tst_popup_keys.moc"
