// test-options: WEBENGINE XSERVER LOADED TIMEOUT 300 LIBS corvel_runner corvel_app_harness Qt6::WebEngineWidgets
// One click on the note list's search field, with the caret in the note, gives the field
// the keyboard: what is typed next is the query, and nothing of it reaches the note, even
// while the editor still has a focus request in flight (the tag editor just closed).
#include <QLineEdit>
#include <QtTest>

#include "app/screens/list/note_list_pane.h"
#include "app/screens/shell/wide_shell.h"
#include "app/widgets/tag_editor_dialog.h"
#include "app/widgets/tag_pill_fab.h"
#include "x_app_env.h"

class TestAppSearchClick : public QObject {
  Q_OBJECT

 private slots:
  void oneClickTakesTheQuery_data() {
    QTest::addColumn<bool>("afterTagEditor");
    QTest::newRow("caret in the note") << false;
    QTest::newRow("tag editor just closed with Escape") << true;
  }
  void oneClickTakesTheQuery() {
    QFETCH(bool, afterTagEditor);
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan\n\nThe body stays.")), "the app did not come up in the X server");
    QVERIFY(x.caretInEditor());
    if (afterTagEditor) {
      auto* pill = x.app.editor()->findChild<TagPillFab*>();
      QVERIFY(pill && pill->isVisible());
      x.x.click(pill);
      QTRY_VERIFY(x.layer() && x.layer()->isSettled() && x.layer()->findChild<TagEditorCard*>());
      x.x.key(QStringLiteral("Escape"));
      QTRY_VERIFY(!x.layer());
    }
    QLineEdit* field = x.app.shell()->listPane()->searchField();
    x.x.click(field);
    x.x.key(QStringLiteral("ctrl+a"));
    x.x.type(QStringLiteral("zebra"));
    QTRY_COMPARE(field->text(), QStringLiteral("zebra"));
    QVERIFY(field->hasFocus());
    QVERIFY(!x.app.workspace().editorFocused());
    const QString md = x.markdown();
    QVERIFY2(md.contains(QStringLiteral("The body stays.")) && !md.contains(QStringLiteral("zebra")), qPrintable(md));
  }
};

CORVEL_APP_TEST_MAIN(TestAppSearchClick)
#include "tst_app_search_click.moc"
