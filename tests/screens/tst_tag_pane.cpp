/*
 * Tests the tag pane in a shown window, with a store fixture, a test API server and fake pickers
 * behind it. init() builds that chain from the store up and ends with makePane(); cleanup() takes
 * it down from the window. The tests change the store, bump the workspace revision so that the
 * pane reads its tags again, then tap rows, send drops or open popups, and compare the outcome in
 * the model, workspace, store and notice area. Tag reads, popups and requests finish later, so
 * their results are awaited with the QTRY macros; a plain compare could see the old state.
 */
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/api/sync_engine.h"
#include "app/screens/settings/settings_screen.h"
#include "app/screens/shell/shell_routes.h"
#include "app/screens/tags/tag_pane.h"
#include "app/screens/tags/tag_pane_footer.h"
#include "app/services/app_prefs.h"
#include "app/state/pinned_tags_store.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/tag_tree.h"
#include "platform/stand_ins.h"
#include "support/api_test_env.h"
#include "support/fake_pickers.h"
#include "support/store_fixture.h"
#include "support/test_wait.h"

// A shell's drawer, as the pane finds it.
class Drawer : public QWidget {
  Q_OBJECT
 public:
  int closed = 0;
  // Q_INVOKABLE enters the method in the meta-object, which makes it callable by name without
  // knowing this class.
  Q_INVOKABLE void closeDrawer() { ++closed; }
};

class TestTagPane : public QObject {
  Q_OBJECT

  std::unique_ptr<StoreFixture> _fx;
  std::unique_ptr<ApiTestEnv> _api;
  std::unique_ptr<SyncEngine> _engine;
  std::unique_ptr<WorkspaceController> _workspace;
  std::unique_ptr<QWidget> _window;
  // Owned by its parent widget, the window or a drawer inside it, hence a raw pointer.
  TagPane* _pane = nullptr;
  FakePickers _pickers;

  TagTreeModel& model() { return *_pane->tree()->treeModel(); }
  // Labels of one group in row order, with "*" after a selected one, so that a single compare
  // covers order and selection: "Map*" is the open cover.
  QStringList entries(TagTreeModel::Group group) {
    QStringList out;
    for (const auto& r : model().rows())
      if (r.kind == TagTreeModel::Kind::entry && r.group == group) out << r.label + (r.selected ? "*" : "");
    return out;
  }
  int entryRow(const QString& label) { return model().findRow(TagTreeModel::Kind::entry, label); }
  // An empty string stands for no notice showing, which lets tests check that nothing was
  // reported.
  QString notice() {
    NoticeArea* area = NoticeArea::of(_window.get());
    return area->isShowingNotice() ? area->current().text : QString();
  }
  // Plays a drag by sending enter, move and drop straight to the viewport, aimed at the middle of
  // the row. sendEvent() returns after delivery, so the mime data can live on the stack. The
  // result tells whether the drop was accepted. The row has to exist, as its rectangle gives the
  // position.
  bool dropText(int row, const QString& text) {
    QMimeData mime;
    mime.setText(text);
    QWidget* vp = _pane->tree()->viewport();
    const QPoint at = _pane->tree()->visualRect(model().index(row)).center();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &drop);
    return drop.isAccepted();
  }
  ModalLayer* topLayer() { return ModalLayer::topmost(_window.get()); }
  // Needs an open layer; the list stays empty when the top layer holds something other than an
  // actions card.
  QStringList popupLabels() {
    QStringList out;
    if (auto* card = qobject_cast<ActionsCard*>(topLayer()->content()))
      for (PopupRow* row : card->rows()) out << row->action().label;
    return out;
  }
  // QVERIFY and QFAIL record the failure but return from this helper alone, so the calling test
  // runs on after a missing row.
  void choose(const QString& label) {
    auto* card = qobject_cast<ActionsCard*>(topLayer()->content());
    QVERIFY(card);
    for (PopupRow* row : card->rows())
      if (row->action().label == label) return QTest::mouseClick(row, Qt::LeftButton);
    QFAIL(qPrintable("no row " + label));
  }
  void answerDialog(const QString& text) {
    ModalLayer* layer = topLayer();
    QVERIFY(layer);
    auto* field = layer->findChild<QLineEdit*>(QStringLiteral("tagField"));
    QVERIFY(field);
    // The field may come prefilled; selecting it all makes the typed text replace it, so "old"
    // becomes "new" and not "oldnew".
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  void makePane(bool compact = false) {
    // Lets a test call this again after changing the configuration. On the first call _pane is
    // null, and deleting null does nothing.
    delete _pane;
    _pane = new TagPane({&_api->client, _fx->store, _engine.get(), _workspace.get(), {}, compact, {}, {}}, _window.get());
    _pane->setGeometry(0, 0, 280, 760);
    _pane->show();
  }

 private slots:
  // The store fixture gives each test its own documents folder, which test mode would not.
  // The settings open as the shell provides them.
  void initTestCase() { ShellRoutes::install(); }
  void init() {
    _fx = std::make_unique<StoreFixture>();
    _api = std::make_unique<ApiTestEnv>();
    AppPrefs::load(_api->prefs);
    PinnedTagsStore::instance().loadLocal(_api->prefs);
    _api->server.routeJson("PUT", "/api/canopy", "{}");
    _engine = std::make_unique<SyncEngine>(&_api->client, _fx->store, nullptr);
    _engine->setTiming({3600 * 1000, 3600 * 1000});
    _workspace = std::make_unique<WorkspaceController>();
    _window = std::make_unique<QWidget>();
    _window->resize(1000, 800);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    // The expanded set is static and the pickers belong to the test object, so both outlast a
    // single test. Without clearing them, open rows and recorded titles would carry over into the
    // next one.
    TagTreeModel::expanded().clear();
    _pickers.titles.clear();
    StandIns::setPickers(&_pickers);
    makePane();
  }
  void cleanup() {
    StandIns::setPickers(nullptr);
    // The window goes first because it deletes the pane, which was given pointers to the client,
    // store, engine and workspace. The engine in turn was built on the client and the store, so it
    // goes before them. _pane is then dangling and is just set to null.
    _window.reset();
    _pane = nullptr;
    _workspace.reset();
    _engine.reset();
    _api.reset();
    _fx.reset();
  }

  void filterRows_data() {
    QTest::addColumn<bool>("server");
    // The scope travels as an int, which QTest can store without a registered metatype;
    // filterRows() casts it back.
    QTest::addColumn<int>("scope");
    QTest::addColumn<QStringList>("filters");
    QTest::newRow("all") << true << int(NoteScope::all)
                         << QStringList{"Canopy", "Today", "Untagged", "Published", "Trash"};
    // The notes deleted on the device are in the trash also without a server.
    QTest::newRow("all, no server") << false << int(NoteScope::all)
                                    << QStringList{"Canopy", "Today", "Untagged", "Published", "Trash"};
    QTest::newRow("notes") << true << int(NoteScope::notes) << QStringList{"Canopy", "Untagged", "Published", "Trash"};
    QTest::newRow("tasks") << true << int(NoteScope::tasks) << QStringList{"Canopy", "Inbox", "Today", "Trash"};
  }
  void filterRows() {
    QFETCH(bool, server);
    QFETCH(int, scope);
    QFETCH(QStringList, filters);
    if (!server) {
      QVERIFY(finish(_api->client.saveConfig(QString(), QString())));
      // Built anew so that the pane starts out with the changed configuration.
      makePane();
    }
    _workspace->selectScope(NoteScope::Value(scope));
    QCOMPARE(entries(TagTreeModel::Group::filter), filters);
  }

  void scopeAndCoverRows() {
    QCOMPARE(entries(TagTreeModel::Group::scope), (QStringList{"All Knowledge*", "Notes", "Tasks"}));
    QCOMPARE(entries(TagTreeModel::Group::cover), (QStringList{"Map", "Graph"}));
    model().tap(entryRow("Map"));
    QVERIFY(_workspace->mapView());
    // With a cover shown no scope is selected; a scope closes the cover.
    QCOMPARE(entries(TagTreeModel::Group::scope), (QStringList{"All Knowledge", "Notes", "Tasks"}));
    QCOMPARE(entries(TagTreeModel::Group::cover), (QStringList{"Map*", "Graph"}));
    model().tap(entryRow("Map"));
    QVERIFY(!_workspace->mapView());
    // The second tap closed the map, so this third one opens it again for the scope row to close.
    model().tap(entryRow("Map"));
    model().tap(entryRow("Tasks"));
    QVERIFY(!_workspace->activeCover());
    QCOMPARE(_workspace->activeScope(), NoteScope::tasks);
    // The active filter tapped again clears it.
    model().tap(entryRow("Inbox"));
    QCOMPARE(_workspace->activeFilter(), std::optional<QuickFilter>(QuickFilter::inbox));
    model().tap(entryRow("Inbox"));
    QCOMPARE(_workspace->activeFilter(), std::nullopt);
  }

  // The tags are read off the GUI thread: until the first read has come the tree claims
  // no "No tags yet."; a move of the revision reads them again.
  void tagsReloadWithTheRevision() {
    QVERIFY(_pane->readingTags());
    QCOMPARE(model().findRow(TagTreeModel::Kind::emptyLine, "No tags yet."), -1);
    // Spins the event loop until the first read has come in. The two checks above have to stay
    // before it, while that read is still pending.
    QTRY_VERIFY(model().findRow(TagTreeModel::Kind::emptyLine, "No tags yet.") >= 0);
    _fx->store->upsertNoteLocal(QStringLiteral("n"), {"work"});
    _workspace->selectTag(QStringLiteral("x"));  // no new revision: nothing read
    QVERIFY(!_pane->readingTags());
    // The store holds "work" by now, so zero tags shows that the pane still has the result of its
    // earlier read.
    QCOMPARE(_pane->tags().size(), 0);
    _workspace->bumpRevision();
    QTRY_COMPARE(_pane->tags(), (QList<Tag>{{"work", 1}}));
    QCOMPARE(_pane->loadedRevision(), _workspace->dataRevision());
    QVERIFY(model().findRow(TagTreeModel::Kind::tag, "work") >= 0);
  }

  // Two changes in a row: the read of the first, when it ends after the second was asked
  // for, is not shown over the second's. (On a loaded machine the first read can also end
  // before the second is asked for; it is then shown, and the second after it.)
  void onlyTheNewestReadShows() {
    // Waits out the read begun in init(), so that its signal is not counted in shown.
    QTRY_VERIFY(!_pane->readingTags());
    QList<qsizetype> shown;
    const auto connection = connect(_pane, &TagPane::tagsLoaded, this, [&] { shown << _pane->tags().size(); });
    _fx->store->upsertNoteLocal(QStringLiteral("n"), {"first"});
    _workspace->bumpRevision();
    _fx->store->upsertNoteLocal(QStringLiteral("m"), {"second"});
    _workspace->bumpRevision();
    QTRY_VERIFY(!_pane->readingTags());
    // The lambda holds shown by reference, so it is disconnected before the list goes out of
    // scope.
    disconnect(connection);
    // One load or two are accepted: {2} when the first read is dropped, {1, 2} when it still
    // shows. The first size is merely bounded by the last, since the second note may already be
    // stored when the first read looks.
    QVERIFY(!shown.isEmpty() && shown.size() <= 2);
    QCOMPARE(shown.last(), qsizetype(2));
    QCOMPARE(shown.first() <= shown.last(), true);
    QCOMPARE(_pane->tags().size(), 2);
    QVERIFY(model().findRow(TagTreeModel::Kind::tag, "second") >= 0);
  }

  void dropsOnRows() {
    const QString id = _fx->store->upsertNoteLocal(QStringLiteral("n"), {"work"}).id;
    _fx->store->upsertNoteLocal(QStringLiteral("m"), {"home"});
    _workspace->bumpRevision();
    QTRY_VERIFY(!_pane->readingTags());
    const int before = _workspace->dataRevision();
    // The dropped text tells what is dragged: a bare id is a note, while "tag:home" further down
    // is a tag.
    QVERIFY(dropText(model().findRow(TagTreeModel::Kind::tag, "home"), id));
    QCOMPARE(_fx->store->getNote(id)->tags, (QStringList{"work", "home"}));
    QCOMPARE(notice(), QStringLiteral("Tagged #home"));
    QVERIFY(dropText(entryRow("Today"), id));
    QCOMPARE(_fx->store->getNote(id)->status, std::optional<QString>("todo"));
    QCOMPARE(notice(), QStringLiteral("Due today"));
    // The two accepted drops move the revision by one each.
    QCOMPARE(_workspace->dataRevision(), before + 2);
    // The tree reloaded: both tags now count two and one notes.
    QTRY_VERIFY(!_pane->readingTags());
    QCOMPARE(*model().row(model().findRow(TagTreeModel::Kind::tag, "home")).count, 2);
    // A tag dropped on itself is refused.
    QVERIFY(!dropText(model().findRow(TagTreeModel::Kind::tag, "home"), "tag:home"));
  }

  void tagMenuPinsAndRenames() {
    _fx->store->upsertNoteLocal(QStringLiteral("n"), {"work/old"});
    _workspace->bumpRevision();
    _pane->tagActions(QStringLiteral("work/old"), _window->mapToGlobal(QPoint(100, 100)));
    QCOMPARE(popupLabels(), (QStringList{"New sub-tag…", "Add to Canopy", "Rename tag", "Move to…", "Export…",
                                         "Delete tag"}));
    QCOMPARE(topLayer()->accessibleName(), QStringLiteral("#work/old"));
    QTRY_VERIFY(topLayer()->isSettled());
    choose("Add to Canopy");
    QVERIFY(PinnedTagsStore::instance().contains("work/old"));
    QVERIFY(model().findRow(TagTreeModel::Kind::pinned, "work/old") >= 0);  // the tree follows the pins
    // The old popup must be gone before the next opens, so that topLayer() finds the new one.
    QTRY_VERIFY(!topLayer());
    _pane->tagActions(QStringLiteral("work/old"), _window->mapToGlobal(QPoint(100, 100)));
    QCOMPARE(popupLabels()[1], QStringLiteral("Remove from Canopy"));
    QTRY_VERIFY(topLayer()->isSettled());
    choose("Rename tag");
    // Renaming offers the last part of the path alone. The parent is kept, so "new" turns work/old
    // into work/new.
    QCOMPARE(topLayer()->findChild<QLineEdit*>(QStringLiteral("tagField"))->text(), QStringLiteral("old"));
    answerDialog(QStringLiteral("new"));
    QTRY_COMPARE(notice(), QStringLiteral("Renamed in 1 note"));
    QCOMPARE(_fx->store->allTags(), (QList<Tag>{{"work/new", 1}}));
    // The rename changes the notes, while the pin keeps the old path.
    QCOMPARE(PinnedTagsStore::instance().value(), QStringList{"work/old"});
    // The pins live in one instance shared by the whole process, so the test takes its pin out
    // again.
    PinnedTagsStore::instance().toggle("work/old", _api->client);
  }

  void tagMenuMovesAndDeletes() {
    _fx->store->upsertNoteLocal(QStringLiteral("n"), {"work/alpha"});
    _fx->store->upsertNoteLocal(QStringLiteral("m"), {"work/alpha/x"});
    _workspace->bumpRevision();
    _pane->tagActions(QStringLiteral("work/alpha"), QPoint(50, 50));
    QTRY_VERIFY(topLayer()->isSettled());
    choose("Move to…");
    // Moving is prefilled with the parent path, "work" for work/alpha, where renaming offers the
    // last part.
    QCOMPARE(topLayer()->findChild<QLineEdit*>(QStringLiteral("tagField"))->text(), QStringLiteral("work"));
    answerDialog(QStringLiteral("home/"));  // no mirror row: the notes carry the move
    // Tags below the moved one go along: work/alpha and work/alpha/x sit on one note each, which
    // makes two.
    QTRY_COMPARE(notice(), QStringLiteral("Moved in 2 notes"));
    QTRY_VERIFY(!topLayer());
    // Both notes now have their tag at or below home, so deleting home reaches both and leaves no
    // tag in the store.
    _pane->tagActions(QStringLiteral("home"), QPoint(50, 50));
    QTRY_VERIFY(topLayer()->isSettled());
    choose("Delete tag");
    // For a moment the top layer may still be the popup or nothing, so this waits until a dialog
    // card is on top before looking for its button.
    QTRY_VERIFY(topLayer() && qobject_cast<DialogCard*>(topLayer()->content()));
    QPushButton* yes = nullptr;
    for (auto* b : topLayer()->findChildren<QPushButton*>())
      if (b->text() == "Delete") yes = b;
    QTest::mouseClick(yes, Qt::LeftButton);
    QTRY_COMPARE(notice(), QStringLiteral("Removed from 2 notes"));
    QVERIFY(_fx->store->allTags().isEmpty());
  }

  void createFromBlankSecondaryClick() {
    _api->server.routeJson("POST", "/api/tags/new", R"({"path":"ideas"})");
    _api->server.routeJson("GET", "/api/tags/tree", R"([{"id":"t1","name":"ideas","path":"ideas"}])");
    // Emits the tree's signal directly, which spares the test from finding a blank spot to click.
    emit _pane->tree()->unclaimedSecondaryClick(QPoint(5, 5));
    QVERIFY(topLayer());
    QCOMPARE(topLayer()->accessibleName(), QStringLiteral("New tag"));
    answerDialog(QStringLiteral("/Ideas/"));
    // The request carries "Ideas", with the outer slashes cut from the typed text, but the server
    // answers "ideas". The workspace selects the server's spelling.
    QTRY_COMPARE(_workspace->activeTag(), std::optional<QString>("ideas"));
    QCOMPARE(_api->server.requestsTo("/api/tags/new")[0].body, QByteArray(R"({"path":"Ideas"})"));
    QTRY_COMPARE(_pane->tags(), (QList<Tag>{{"ideas", 0}}));  // known through the mirror
    QVERIFY(notice().isEmpty());
  }

  void createWithoutServer() {
    QVERIFY(finish(_api->client.saveConfig(QString(), QString())));
    // The argument is the parent of the new tag, as the dialog's name shows.
    _pane->createTag(QStringLiteral("work"));
    QCOMPARE(topLayer()->accessibleName(), QStringLiteral("New tag in #work"));
    answerDialog(QStringLiteral("plans"));
    QTRY_COMPARE(notice(), QStringLiteral("Could not create the tag."));
  }

  void footer() {
    // Dismissing the menu does nothing; choosing after the pane has gone does nothing.
    QTest::mouseClick(_pane->footer()->importExportButton(), Qt::LeftButton);
    QCOMPARE(popupLabels(), (QStringList{"Import Markdown folder…", "Import files as notes…", "Export everything…"}));
    QTest::keyClick(topLayer(), Qt::Key_Escape);
    QTRY_VERIFY(!topLayer());
    QVERIFY(notice().isEmpty());
    // An entry runs the folder operation with the pane as its screen.
    QTest::mouseClick(_pane->footer()->importExportButton(), Qt::LeftButton);
    QTRY_VERIFY(topLayer()->isSettled());
    choose("Export everything…");
    // The fake picker records the title it is asked with, so a title here shows that the export
    // got as far as asking for a folder.
    QTRY_COMPARE(_pickers.titles, QStringList{"Choose a folder to export your library into"});
    // Chosen after the pane has gone from view: nothing.
    QTRY_VERIFY(!topLayer());
    QTest::mouseClick(_pane->footer()->importExportButton(), Qt::LeftButton);
    QTRY_VERIFY(topLayer()->isSettled());
    // The popup lies on the window and not in the pane, so its rows can still be clicked once the
    // pane is hidden.
    _pane->hide();
    choose("Import Markdown folder…");
    // That nothing happens cannot be awaited with QTRY, so a late picker gets a short while to
    // appear. The count then still stands at one, from the export above.
    TestWait::run(20);
    QCOMPARE(_pickers.titles.size(), 1);
    _pane->show();
    QTRY_VERIFY(!topLayer());
    // A tag's export is scoped to the tag.
    _pane->tagActions(QStringLiteral("work"), QPoint(40, 40));
    QTRY_VERIFY(topLayer()->isSettled());
    choose("Export…");
    QTRY_COMPARE(_pickers.titles.last(), QStringLiteral("Choose a folder to export #work into"));
    QTRY_VERIFY(!topLayer());
    QTest::mouseClick(_pane->footer()->settingsButton(), Qt::LeftButton);
    auto* settings = _window->findChild<SettingsScreen*>();
    QVERIFY(settings && settings->isVisible());
    // The settings cover the whole window, not just the 280 px wide pane whose button opened them.
    QCOMPARE(settings->geometry(), _window->rect());
  }

  void compactPaneClosesTheDrawer() {
    // The drawer is found by name on an ancestor.
    auto* drawer = new Drawer;
    drawer->setParent(_window.get());
    drawer->setGeometry(0, 0, 300, 780);
    drawer->show();
    // makePane() would parent the pane to the window, so it is built by hand here, compact and
    // inside the drawer. The window owns the drawer, and cleanup() thereby deletes both.
    delete _pane;
    _pane = new TagPane({&_api->client, _fx->store, _engine.get(), _workspace.get(), {}, true, {}, {}}, drawer);
    _pane->show();
    model().tap(entryRow("Notes"));
    QCOMPARE(drawer->closed, 1);
  }
};

QTEST_MAIN(TestTagPane)
#include "tst_tag_pane.moc"
