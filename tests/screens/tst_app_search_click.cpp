// test-options: WEBENGINE XSERVER LOADED TIMEOUT 300 LIBS corvel_runner corvel_app_harness Qt6::WebEngineWidgets
// One click on the note list's search field, or its key, with the caret in the note, gives
// the field the keyboard: what is typed next is the query, and nothing of it reaches the
// note, even while the editor still has a focus request in flight (the tag editor just
// closed), answered only after the keyboard moved on.
#include <QLineEdit>
#include <QThread>
#include <QtTest>

#include "app/screens/covers/notes_graph_pane.h"
#include "app/screens/list/note_list_pane.h"
#include "app/screens/shell/wide_shell.h"
#include "app/widgets/tag_editor_dialog.h"
#include "app/widgets/tag_pill_fab.h"
#include "x_app_env.h"

class TestAppSearchClick : public QObject {
  Q_OBJECT

  // What is typed is the field's query, and none of it reaches the note.
  static void typeTheQuery(XApp& x, QLineEdit* field) {
    x.x.type(QStringLiteral("zebra"));
    QTRY_COMPARE(field->text(), QStringLiteral("zebra"));
    QVERIFY(field->hasFocus());
    QVERIFY(!x.app.workspace().editorFocused());
    const QString md = x.markdown();
    QVERIFY2(md.contains(QStringLiteral("The body stays.")) && !md.contains(QStringLiteral("zebra")), qPrintable(md));
  }

 private slots:
  void oneClickTakesTheQuery_data() {
    QTest::addColumn<bool>("afterTagEditor");
    QTest::addColumn<bool>("byKey");
    // The graph cover shown and closed first: the key is the list's again.
    QTest::addColumn<bool>("afterGraph");
    QTest::newRow("caret in the note") << false << false << false;
    QTest::newRow("tag editor just closed with Escape") << true << false << false;
    QTest::newRow("search key, caret in the note") << false << true << false;
    QTest::newRow("search key at once after Escape closed the tag editor") << true << true << false;
    QTest::newRow("search key after the graph cover came and went") << false << true << true;
  }
  void oneClickTakesTheQuery() {
    QFETCH(bool, afterTagEditor);
    QFETCH(bool, byKey);
    QFETCH(bool, afterGraph);
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan\n\nThe body stays.")), "the app did not come up in the X server");
    QVERIFY(x.caretInEditor());
    if (afterGraph) {
      x.app.workspace().setCover(CoverKind::graph);
      QTRY_VERIFY(x.app.shell()->graphPane() && x.app.shell()->graphPane()->isVisible());
      x.app.workspace().setCover(std::nullopt);
      QTRY_VERIFY(!x.app.shell()->graphPane()->isVisible() && x.app.shell()->listPane()->isVisible());
    }
    if (afterTagEditor) {
      auto* pill = x.app.editor()->findChild<TagPillFab*>();
      QVERIFY(pill && pill->isVisible());
      x.x.click(pill);
      QTRY_VERIFY(x.layer() && x.layer()->isSettled() && x.layer()->findChild<TagEditorCard*>());
      // The keyboard goes back to the page as the editor closes, and the page's word that
      // it has it again comes later: the search key pressed meanwhile is the last word.
      x.x.key(QStringLiteral("Escape"), byKey ? 0 : 60);
      if (!byKey) QTRY_VERIFY(!x.layer());
    }
    QLineEdit* field = x.app.shell()->listPane()->searchField();
    if (byKey) x.x.key(QStringLiteral("ctrl+shift+f"));
    else x.x.click(field);
    x.x.key(QStringLiteral("ctrl+a"));
    typeTheQuery(x, field);
  }

  // The window's thread busy as the tag editor closes (a loaded machine): the editor asks
  // the page for the keyboard back, and the page's answer is read only after the keyboard
  // went on to the search field. The field keeps it.
  void thePagesLateAnswerLeavesTheKeyboardWhereItWent() {
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan\n\nThe body stays.")), "the app did not come up in the X server");
    QVERIFY(x.caretInEditor());
    auto* pill = x.app.editor()->findChild<TagPillFab*>();
    QVERIFY(pill && pill->isVisible());
    x.x.click(pill);
    QTRY_VERIFY(x.layer() && x.layer()->isSettled() && x.layer()->findChild<TagEditorCard*>());
    x.layer()->finish(std::nullopt);
    // The page runs meanwhile and answers; nothing of this thread reads its answer yet.
    QThread::msleep(XInput::underLoad() ? 1500 : 500);
    QLineEdit* field = x.app.shell()->listPane()->searchField();
    field->setFocus(Qt::ShortcutFocusReason);
    typeTheQuery(x, field);
  }
};

CORVEL_APP_TEST_MAIN(TestAppSearchClick)
#include "tst_app_search_click.moc"
