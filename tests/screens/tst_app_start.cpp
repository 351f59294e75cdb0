// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_app_harness Qt6::WebEngineWidgets
// The start as the application assembles it: what the window shows before the tag counts
// and the editor page have come, and once they have; and a library file that cannot be
// opened.
#include <sqlite3.h>

#include <QLabel>
#include <QPushButton>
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
#include "app/widgets/notice_area.h"
#include "app/widgets/tag_tree.h"
#include "platform/key_value_store.h"
#include "runner/main_window.h"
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

// The library's file made anew with a few notes, closed (its log copied in); its path, or
// "" when the log stayed.
QString libraryWithNotes(const QStringList& bodies) {
  const QString file = Home::databaseFile(KeyValueStore::instance());
  LocalStore::deleteDatabaseFile(file);
  {
    const std::shared_ptr<LocalStore> store = LocalStore::open(file);
    for (const QString& body : bodies) store->upsertNoteLocal(body, {});
    // The check's own connection gone, closing the store copies the log into the file.
    if (!TestWait::until([&] { return store->damageChecked(); }, 10000)) return QString();
  }
  LocalStore::open(QStringLiteral("corvel-test-idle.db"));
  const QString path = QDir(LocalStore::documentsDirectory()).filePath(file);
  return QFile::exists(path + QStringLiteral("-wal")) ? QString() : path;
}

// Overwrites the first page of a table of the file with noise, as a failing disk leaves it.
void overwriteRootPage(const QString& path, const char* table) {
  sqlite3* db = nullptr;
  QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
           SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  QCOMPARE(sqlite3_prepare_v2(db,
                              "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                              "WHERE name = ?1",
                              -1, &stmt, nullptr),
           SQLITE_OK);
  sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
  QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
  const qint64 page = sqlite3_column_int64(stmt, 0);
  const qint64 size = sqlite3_column_int64(stmt, 1);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  QVERIFY(page > 1);
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadWrite));
  QVERIFY(file.seek((page - 1) * size));
  QCOMPARE(file.write(QByteArray(size, '\xA5')), size);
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

  // A library file that cannot be opened: the user is told in plain words what is wrong and
  // what to do, and is offered the ways on. Once the cause is gone Try Again opens the
  // library without a restart; a damaged file gives way to an empty library, its copy kept
  // beside it.
  void aLibraryThatCannotBeOpenedSaysWhyAndOffersAWayOn_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QStringList>("buttons");
    const QStringList retry{QStringLiteral("Try Again")};
    QTest::newRow("locked by another program")
        << "locked"
        << "another program is using its file corvel.db and keeps it locked" << retry;
    QTest::newRow("a folder in its place") << "folder"
                                           << "corvel.db in " << retry;
    QTest::newRow("damaged inside") << "damaged"
                                    << "its file corvel.db is damaged"
                                    << QStringList{QStringLiteral("Start with an Empty Library"),
                                                   QStringLiteral("Try Again")};
  }
  void aLibraryThatCannotBeOpenedSaysWhyAndOffersAWayOn() {
    QFETCH(QString, cause);
    QFETCH(QString, told);
    QFETCH(QStringList, buttons);
    const QString path = libraryWithNotes({QStringLiteral("# Kept\nthe note that was there")});
    QVERIFY(!path.isEmpty());
    QDir dir(LocalStore::documentsDirectory());
    for (const QString& name : dir.entryList({QStringLiteral("corvel.db.damaged-*")}, QDir::Files))
      dir.remove(name);
    sqlite3* other = nullptr;
    QByteArray damaged;
    if (cause == "locked") {
      QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
               SQLITE_OK);
      QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    } else if (cause == "folder") {
      LocalStore::deleteDatabaseFile(QStringLiteral("corvel.db"));
      QVERIFY(dir.mkdir(QStringLiteral("corvel.db")));
    } else {
      overwriteRootPage(path, "meta");
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      damaged = file.readAll();
    }

    AppHarness app;
    QVERIFY(app.launch());
    QWidget* failure = nullptr;
    QVERIFY(TestWait::until(
        [&] { return (failure = app.window()->findChild<QWidget*>(QStringLiteral("startFailure"))); },
        20000));
    const QString text = failure->findChild<QLabel*>(QStringLiteral("startFailureText"))->text();
    QVERIFY2(text.startsWith(QStringLiteral("Corvel cannot open your library: ")) && text.contains(told),
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("database")) && !text.contains(QStringLiteral("SQL")),
             qPrintable(text));
    QStringList shown;
    for (QPushButton* button : failure->findChildren<QPushButton*>()) shown << button->text();
    QCOMPARE(shown, buttons);
    QVERIFY(!app.app());

    if (cause == "locked") {
      QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(other);
    } else if (cause == "folder") {
      QVERIFY(dir.rmdir(QStringLiteral("corvel.db")));
    }
    const char* way = cause == "damaged" ? "startEmptyLibrary" : "startTryAgain";
    failure->findChild<QPushButton*>(QLatin1String(way))->click();
    QVERIFY(TestWait::until([&] { return app.home() != nullptr; }, 20000));
    QVERIFY(!app.window()->findChild<QWidget*>(QStringLiteral("startFailure")));
    const std::shared_ptr<LocalStore> store = app.store();
    QVERIFY(store && store->isOpen());
    if (cause == "locked") {
      QCOMPARE(store->listNotes().size(), 1);
    } else if (cause == "damaged") {
      QVERIFY(store->listNotes().isEmpty());
      const QStringList copies = dir.entryList({QStringLiteral("corvel.db.damaged-*")}, QDir::Files);
      QCOMPARE(copies.size(), 1);
      QFile copy(dir.filePath(copies.first()));
      QVERIFY(copy.open(QIODevice::ReadOnly));
      QVERIFY(copy.readAll() == damaged);
      QTRY_VERIFY(NoticeArea::of(app.home())->current().text.contains(copies.first()));
      dir.remove(copies.first());
    }
    QVERIFY(store->upsertNoteLocal(QStringLiteral("# After"), {}).id.size() > 0);
  }

  // A search index SQLite cannot read is no reason to stop: it is built anew, and the notes
  // are found by search again.
  void anUnreadableSearchIndexIsBuiltAnew() {
    const QString path = libraryWithNotes(
        {QStringLiteral("# Lighthouse\nkeeper of the lamp"), QStringLiteral("# Harbour\nboats at anchor")});
    QVERIFY(!path.isEmpty());
    overwriteRootPage(path, "notes_search_config");
    AppHarness app;
    QVERIFY(app.start());
    const std::shared_ptr<LocalStore> store = app.store();
    QTRY_VERIFY_WITH_TIMEOUT(store->searchIndexReady(), 10000);
    const QList<Note> found = store->searchNoteSummaries(QStringLiteral("lamp"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().title, QStringLiteral("Lighthouse"));
    QCOMPARE(store->searchNoteSummaries(QStringLiteral("anchor")).size(), 1);
    // The file holds no page of the old index: its check finds nothing wrong.
    QTRY_VERIFY(store->damageChecked());
    QVERIFY(!store->damage());
    QVERIFY(store->upsertNoteLocal(QStringLiteral("# Lantern\nanother lamp"), {}).id.size() > 0);
    QCOMPARE(store->searchNoteSummaries(QStringLiteral("lamp")).size(), 2);
  }
};

CORVEL_APP_TEST_MAIN(TestAppStart)
#include "tst_app_start.moc"
