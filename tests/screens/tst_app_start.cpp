// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_app_harness Qt6::WebEngineWidgets
// The start as the application assembles it: what the window shows before the tag counts
// and the editor page have come, and once they have.
#include <QtTest>

#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/list/note_list_pane.h"
#include "app/screens/shell/home.h"
#include "app/screens/shell/wide_shell.h"
#include "app/screens/tags/tag_pane.h"
#include "app/services/editor_page_bridge.h"
#include "app/state/editor_core.h"
#include "app/state/note_list_model.h"
#include "app/state/tag_tree_model.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/note_list_view.h"
#include "app/widgets/tag_tree.h"
#include "platform/key_value_store.h"
#include "support/app_harness.h"
#include "support/test_wait.h"

namespace {

// The count the tag pane's tree shows beside a tag, or -1 while it shows no such tag.
int shownCount(TagPane* pane, const QString& tag) {
  TagTreeModel& model = *pane->tree()->treeModel();
  const int row = model.findRow(TagTreeModel::Kind::tag, tag);
  if (row < 0) return -1;
  const std::optional<qint64> count = model.row(row).count;
  return count ? int(*count) : -1;
}

int rowOf(NoteListPane* pane, const QString& id) {
  for (int row = 0; row < pane->model()->rowCount(); ++row)
    if (pane->model()->noteAt(row).id == id) return row;
  return -1;
}

}  // namespace

class TestAppStart : public QObject {
  Q_OBJECT

  // A note in the library before the program starts, as an earlier run left it.
  static Note seedNote(const QString& body, const QStringList& tags) {
    const std::shared_ptr<LocalStore> store = LocalStore::open(Home::databaseFile(KeyValueStore::instance()));
    return store->upsertNoteLocal(body, tags);
  }

 private slots:
  // The tags are counted off the window's thread: those of the notes stored before the
  // start and those of a note stored after it both reach the pane.
  void tagsCountedAfterTheStartShowInThePane() {
    seedNote(QStringLiteral("# Beds\nraised"), {QStringLiteral("garden")});
    AppHarness app;
    QVERIFY(app.start());
    app.passWelcome();
    QTRY_VERIFY(app.shell());
    TagPane* pane = app.shell()->tagPane();
    QTRY_COMPARE(shownCount(pane, QStringLiteral("garden")), 1);
    app.store()->upsertNoteLocal(QStringLiteral("# Compost"), {QStringLiteral("garden"), QStringLiteral("soil")});
    app.workspace().bumpRevision();
    QTRY_COMPARE(shownCount(pane, QStringLiteral("garden")), 2);
    QCOMPARE(shownCount(pane, QStringLiteral("soil")), 1);
  }

  // A note clicked in the list while the editor page is still on its way opens once the
  // page is ready, with its text.
  void noteClickedBeforeThePageIsReadyOpensWhenItIs() {
    const Note note = seedNote(QStringLiteral("# Clicked early\nThe text of the early note"), {});
    AppHarness app;
    QVERIFY(app.start());
    app.passWelcome();
    QTRY_VERIFY(app.shell());
    NoteListPane* list = app.shell()->listPane();
    QTRY_VERIFY(rowOf(list, note.id) >= 0);
    NoteListView* view = list->listView();
    const QRect rect = view->visualRect(view->model()->index(rowOf(list, note.id), 0));
    QVERIFY(!rect.isEmpty());
    QVERIFY2(!app.core()->bridge()->pageReady(), "the page was ready before the click");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(app.workspace().selectedNoteId(), std::optional<QString>(note.id));
    QVERIFY(app.waitEditorLoaded());
    QCOMPARE(app.core()->noteId(), std::optional<QString>(note.id));
    QTRY_VERIFY(app.eval(QStringLiteral("document.querySelector('.doc').innerText"))
                    .toString()
                    .contains(QStringLiteral("The text of the early note")));
  }
};

CORVEL_APP_TEST_MAIN(TestAppStart)
#include "tst_app_start.moc"
