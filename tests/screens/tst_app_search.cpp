// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_app_harness Qt6::WebEngineWidgets
// The note list's search as the application assembles it: typed into the real window's
// search field, answered by the device (no server), shown in the list.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/screens/list/note_list_pane.h"
#include "app/screens/shell/wide_shell.h"
#include "app/state/note_list_core.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/note_list_frame.h"
#include "support/app_harness.h"

namespace {

QStringList shownIds(NoteListPane* pane) {
  QStringList ids;
  for (int row = 0; row < pane->model()->rowCount(); ++row) ids << pane->model()->noteAt(row).id;
  return ids;
}

}  // namespace

class TestAppSearch : public QObject {
  Q_OBJECT

 private slots:
  // The hits are exactly the substring rule's (ASCII letters in either case, other letters
  // exact; title or body), in the list's order; clearing the field brings the list back.
  void typedSearchShowsExactlyTheHits() {
    AppHarness app;
    QVERIFY(app.start());
    app.passWelcome();
    QTRY_VERIFY(app.shell() && app.shell()->listPane());
    NoteListPane* pane = app.shell()->listPane();
    LocalStore& store = *app.store();
    const QString inTitle = store.upsertNoteLocal(QStringLiteral("# Meeting notes\nagenda"), {}).id;
    const QString inBody = store.upsertNoteLocal(QStringLiteral("# Tuesday\nThe weekly MEETING moved"), {}).id;
    const QString accented = store.upsertNoteLocal(QStringLiteral("# Café\nmeeting au café"), {}).id;
    store.upsertNoteLocal(QStringLiteral("# Meet\nwe met in the meet-up"), {});
    store.upsertNoteLocal(QStringLiteral("# CAFÉ\nin capitals"), {});
    app.workspace().bumpRevision();
    const QStringList all = [&] {
      QStringList ids;
      for (const Note& note : store.listNoteSummaries()) ids << note.id;
      return ids;
    }();
    QTRY_COMPARE(shownIds(pane), all);

    QLineEdit* field = pane->searchField();
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("meeting"));
    // The newest first, as the list orders them.
    QTRY_COMPARE(shownIds(pane), (QStringList{accented, inBody, inTitle}));

    // Letters beyond ASCII match exactly: "café" is not "CAFÉ".
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("café"));
    QTRY_COMPARE(shownIds(pane), QStringList{accented});

    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("nothing like it"));
    QTRY_VERIFY(shownIds(pane).isEmpty());
    QTRY_COMPARE(pane->listFrame()->emptyLine()->text(), QStringLiteral("No matches for \"nothing like it\"."));
    QVERIFY(pane->listFrame()->emptyLine()->isVisible());

    QTest::keyClick(field, Qt::Key_Escape);
    QTRY_COMPARE(shownIds(pane), all);
    QCOMPARE(field->text(), QString());
  }
};

CORVEL_APP_TEST_MAIN(TestAppSearch)
#include "tst_app_search.moc"
