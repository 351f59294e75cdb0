/*
 * Drives a note list pane with synthetic mouse, key, wheel and drop events, then reads the result
 * from its rows, its notices, the workspace's selection, the local store and the requests that
 * reached a test server. Cases that need a pane build their own PaneEnv, so notes and selection do
 * not carry over, while preferences are shared by the whole process and are reset in init(). Notes
 * are put in the store before open(), or are followed by a revision bump that makes the pane load
 * again. Events are delivered synchronously, so direct effects are compared right after them;
 * server answers, other threads' work and animations are polled with the QTRY macros. The cases
 * for long lists run two panes side by side, one holding its notes whole and one by place, and use
 * the first as the measure for the second.
 */
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <algorithm>

#include "app/screens/list/note_list_pane.h"
#include "app/screens/list/server_trash_view.h"
#include "app/services/app_prefs.h"
#include "app/services/attachment_cache.h"
#include "app/state/note_list_core.h"
#include "app/state/store_row_source.h"
#include "app/util/note_row_text.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/note_list_frame.h"
#include "app/widgets/note_row_delegate.h"
#include "app/widgets/note_thumbnails.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/widgets_layout.h"
#include "platform/key_value_store.h"
#include "support/note_list_test_env.h"
#include "support/private_config_dir.h"
#include "support/shell_screenshots.h"
#include "support/sqlite_fixture.h"
#include "support/test_images.h"
#include "support/test_wait.h"

using Response = TestHttpServer::Response;

namespace {
// A note as the server would send it. The body repeats the title as its heading, so a title
// derived from the body and the one in the JSON agree.
QByteArray serverNote(const QString& id, const QString& title) {
  return serverNoteJson(id, title, "# " + title + "\nText");
}

// Delivers one mouse event straight to the widget; its handlers have run when this returns.
// `button` is the one that changed and `buttons` the ones still down, so a move passes NoButton
// with the left button held, and a release passes the left button with none held.
void sendMouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A drag across a row from its centre, in a few steps.
void swipe(NoteListView* view, int row, int dx) {
  QWidget* vp = view->viewport();
  // The start is taken once, before the press: the row may slide under the pointer during the
  // drag, and later positions must stay relative to where the press was.
  const QPoint start = view->visualRect(view->model()->index(row, 0)).center();
  sendMouse(vp, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  // Six equal steps: 300 gives moves at 50, 100, 150, 200, 250 and 300 pixels. A drag arriving in
  // one jump would not exercise the row following the pointer. The y offset of 1 keeps the
  // movement clearly horizontal.
  for (int i = 1; i <= 6; ++i)
    sendMouse(vp, QEvent::MouseMove, start + QPoint(dx * i / 6, 1), Qt::NoButton, Qt::LeftButton);
  sendMouse(vp, QEvent::MouseButtonRelease, start + QPoint(dx, 1), Qt::LeftButton, Qt::NoButton);
}

// Looks only in the topmost layer, and for the exact text. Null when no layer is open or no button
// matches, so callers that are not sure of the dialog check the result before clicking.
QPushButton* dialogButton(QWidget* window, const QString& text) {
  ModalLayer* layer = ModalLayer::topmost(window);
  if (!layer) return nullptr;
  for (QPushButton* b : layer->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}


// The labels of the open actions popup, top to bottom. Without a layer, or with one whose content
// is another kind of card, the list is empty, so a comparison with the expected labels fails
// instead of dereferencing null.
QStringList popupLabels(QWidget* window) {
  QStringList out;
  if (ModalLayer* layer = ModalLayer::topmost(window))
    if (auto* card = qobject_cast<ActionsCard*>(layer->content()))
      for (PopupRow* row : card->rows()) out << row->action().label;
  return out;
}

// Clicks the first row with this label. The QVERIFY and QFAIL macros return from the function they
// stand in: a failure here marks the test as failed but leaves only this helper, and the calling
// test runs on.
void choosePopupRow(QWidget* window, const QString& label) {
  ModalLayer* layer = ModalLayer::topmost(window);
  QVERIFY(layer);
  auto* card = qobject_cast<ActionsCard*>(layer->content());
  QVERIFY(card);
  for (PopupRow* row : card->rows())
    if (row->action().label == label) return row->click();
  QFAIL("no such row");
}
}  // namespace

// A window with a note list pane over the test environment.
struct PaneEnv : NoteListTestEnv {
  // The window is a member and the pane is created with it as parent, so the pane goes with the
  // window. Derived members are destroyed before the base, which means the pane is gone before the
  // inherited store, client, engine and workspace it was given pointers to.
  QWidget window;
  NoteListPane* pane = nullptr;

  // Creates and shows the pane, then waits until its first load is over, so a test can read the
  // rows straight afterwards. Notes meant for that first load have to be in the store before this
  // call.
  void open(QSize size = QSize(420, 760), NoteListPane::Options options = {}) {
    window.resize(size);
    pane = new NoteListPane(&api.client, fx.store, &engine, &ws, std::move(options), &window);
    pane->setGeometry(window.rect());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!pane->core()->loading());
  }
  NoteListView* view() const { return pane->listView(); }
  // The text of the notice on show, or an empty string when there is none; comparing with
  // QString() therefore checks that nothing was announced. The const_cast is there because this
  // method is const and the lookup takes a mutable widget.
  QString notice() const {
    NoticeArea* area = NoticeArea::of(const_cast<QWidget*>(&window));
    return area->isShowingNotice() ? area->current().text : QString();
  }
  int rowOf(const QString& id) const { return pane->model()->rowOf(id); }
};

// 400 notes a second apart, every ninth a task: a list longer than a window, in a known order.
const QDateTime kListStart(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
// The ids run from N0000 to N0399 and a higher number is newer, so by update time N0399 is row 0
// and N0000 the last row. Tasks are the indexes 4, 13, 22 and so on up to 391: 44 of them, which
// leaves 356 plain notes.
QList<Note> longList() {
  QList<Note> many;
  for (int i = 0; i < 400; ++i) {
    Note n;
    n.id = QStringLiteral("N%1").arg(i, 4, 10, QChar('0'));
    n.title = QStringLiteral("Row %1").arg(i);
    n.updatedAtIso = isoFromInstant(kListStart.addSecs(i));
    if (i % 9 == 4) n.status = QStringLiteral("todo");
    many << n;
  }
  return many;
}

// The same notes in a pane that holds them whole and in one that holds them by place; with
// `notesOnly` both show the plain notes alone (rules other than the store's order). The count shown.
int openWholeAndByPlace(PaneEnv& whole, PaneEnv& byPlace, const QList<Note>& notes, bool notesOnly = false) {
  whole.store().mergeRemoteNotesBatch(notes);
  whole.open();
  byPlace.store().mergeRemoteNotesBatch(notes);
  NoteListPane::Options options;
  // With the limit at 100, the 400 notes are too many to be held whole, so this pane reads its
  // rows by place. The other pane keeps the default options.
  options.heldWholeMax = 100;
  byPlace.open(QSize(420, 760), options);
  const int count = notesOnly ? int(std::count_if(notes.begin(), notes.end(), [](const Note& n) { return !n.status; }))
                              : int(notes.size());
  // The QTRY macros contain a bare `return;`, which does not compile in a function returning int,
  // so they run inside a lambda returning void. A failure leaves only the lambda; callers ask
  // QTest::currentTestFailed() before they go on.
  [&] { QTRY_VERIFY(byPlace.pane->core()->shownRows()); }();
  if (notesOnly) {
    whole.ws.selectScope(NoteScope::notes);
    byPlace.ws.selectScope(NoteScope::notes);
  }
  // Waits for the final count in both panes, as the scope change above starts a new load. With
  // `notesOnly` the 400 notes come down to 356.
  [&] {
    QTRY_VERIFY(byPlace.pane->core()->shownRows() && byPlace.pane->model()->rowCount() == count);
    QTRY_COMPARE(whole.pane->model()->rowCount(), count);
  }();
  return count;
}

// Every private slot is a test case, except initTestCase and init, which prepare, and those ending
// in _data, which supply the rows for the case of the same name.
class TestNoteListPane : public QObject {
  Q_OBJECT

 private slots:
  // A function-local static lives until the process ends, so the private config directory stays in
  // place for all the cases and not just for this call.
  void initTestCase() { static PrivateConfigDir config; }
  // Runs before every case and every data row. These settings outlive a PaneEnv: sortMenu leaves a
  // stored sort order behind, swipeLeftTrashesAfterTheQuestion leaves the question switched on and
  // contextMenu leaves another reschedule target. Without the reset, results would depend on the
  // order of the cases.
  void init() {
    KeyValueStore::instance().remove("corvel.noteSort");
    KeyValueStore::instance().remove("corvel.hideCompleted");
    AppPrefs::setConfirmTrash(false);
    AppPrefs::setRescheduleTarget(RescheduleTarget::tomorrow);
  }

  // The line that stands in for an empty list changes with the cause: no notes, an unused tag, or
  // a query without hits. The tag takes effect at once and is compared directly, while the query
  // has to wait for the typing pause and the server's empty answer.
  void emptyStates() {
    PaneEnv env;
    env.api.server.routeJson("GET", "/api/notes/search", "[]");
    env.open();
    QLabel* line = env.pane->listFrame()->emptyLine();
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), QStringLiteral("No notes yet. Click \uFF0B to write one."));
    QCOMPARE(line->y(), WidgetsLayout::kListEmptyLineTop);
    env.ws.selectTag("work");
    QCOMPARE(line->text(), QStringLiteral("No notes tagged \"work\"."));
    QVERIFY(env.pane->tagBanner()->isVisible());
    env.ws.selectTag(std::nullopt);
    QTest::keyClicks(env.pane->searchField(), "zebra");
    QTRY_COMPARE(line->text(), QStringLiteral("No matches for \"zebra\"."));
  }

  // Typing with a tag active: the clear button shows at once, one server search follows
  // the pause, and the banner goes with the tag.
  void searchFromTheField() {
    PaneEnv env;
    env.add("Local plan", {"work"});
    // The route's handler holds a reference to this variable, so changing it later in the test
    // changes how the server answers from then on.
    int status = 200;
    env.api.server.route("GET", "/api/notes/search", [&status](const TestHttpServer::Request&) {
      return status == 200 ? Response::json("[" + serverNote("S1", "Server plan") + "]")
                           : Response::json(QByteArray("{}"), status);
    });
    env.open();
    env.ws.selectTag("work");
    QVERIFY(env.pane->tagBanner()->isVisible());
    QLineEdit* field = env.pane->searchField();
    field->setFocus();
    QTest::keyClicks(field, "plan");
    QVERIFY(env.pane->clearAction()->isVisible());
    // Checked right after the last key, before the event loop has had time to end the typing
    // pause. The four letters must then lead to one request for "plan", not four.
    QVERIFY(env.api.server.requestsTo("/api/notes/search").isEmpty());
    QTRY_COMPARE(env.pane->model()->rowCount(), 1);
    // Local plan already made one row before the search, so it is the id S1 that shows the
    // server's answer has replaced the list.
    QTRY_COMPARE(env.pane->model()->noteAt(0).id, QStringLiteral("S1"));
    const auto searches = env.api.server.requestsTo("/api/notes/search");
    QCOMPARE(searches.size(), 1);
    QCOMPARE(searches[0].rawQuery, QByteArray("q=plan&mode=hybrid"));
    QVERIFY(!env.pane->tagBanner()->isVisible());
    QVERIFY(!env.pane->offlineMarker()->isVisible());

    // The server fails: the device answers and the marker says so.
    status = 500;
    // The space typed and taken back leaves the text at "plan" again, so the same query is seen
    // with a working and with a failing server.
    QTest::keyClicks(field, " ");
    QTest::keyClick(field, Qt::Key_Backspace);
    env.ws.bumpRevision();
    QTRY_VERIFY(env.pane->offlineMarker()->isVisible());
    QCOMPARE(env.pane->offlineMarker()->toolTip(), QStringLiteral("Offline — showing this device's results"));
    // After the text: the marker, then the clear button.
    auto buttonOf = [&](QAction* action) -> QWidget* {
      for (QToolButton* b : field->findChildren<QToolButton*>())
        if (b->defaultAction() == action) return b;
      return nullptr;
    };
    QVERIFY(buttonOf(env.pane->offlineMarker()) && buttonOf(env.pane->clearAction()));
    QTRY_VERIFY(buttonOf(env.pane->offlineMarker())->x() < buttonOf(env.pane->clearAction())->x());
    QCOMPARE(env.pane->model()->noteAt(0).title, QStringLiteral("Local plan"));

    // Escape clears the text first, then leaves the field.
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(field->text(), QString());
    QVERIFY(!env.pane->offlineMarker()->isVisible());
    QVERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!field->hasFocus());
  }

  // A library from before the search index: it is built after the open, the field tells
  // how far, and the device's search answers all along.
  void searchWhileTheIndexIsBuilt() {
    PaneEnv env;
    QVERIFY(finish(env.api.client.saveConfig(QString(), QString())));
    // One transaction around the 3000 inserts instead of one per note, which would make SQLite
    // commit each of them separately.
    env.store().transaction([&] {
      for (int i = 0; i < 3000; ++i) env.add(QStringLiteral("Filler %1").arg(i));
    });
    const Note wanted = env.add("The Zebra plan");
    {
      // Removes the search table, its triggers and the mark of how far the index reached, which
      // leaves the notes without an index. The enclosing block ends the raw connection before the
      // store is opened again.
      SqliteFixture raw = env.fx.raw();
      raw.exec("DROP TRIGGER notes_search_insert; DROP TRIGGER notes_search_delete; DROP TRIGGER notes_search_update;"
               "DROP TABLE notes_search; DELETE FROM meta WHERE key = 'search_index_upto'");
    }
    // The store is opened again after the change, by way of another database, and the check that
    // follows confirms that the new one reports no finished index.
    LocalStore::open(QStringLiteral("other.db"));
    env.fx.store = LocalStore::open();
    QVERIFY(!env.store().searchIndexReady());
    // Built by hand instead of with open(), which runs the event loop while it waits: the build
    // could then be past 0 % before the placeholder is read.
    env.pane = new NoteListPane(&env.api.client, env.fx.store, &env.engine, &env.ws, {}, &env.window);
    QLineEdit* field = env.pane->searchField();
    // The build's end reaches the pane through the event loop, which has not run yet.
    QCOMPARE(field->placeholderText(), QStringLiteral("Search notes (indexing, 0 %)"));
    env.pane->setGeometry(env.window.rect());
    env.window.show();
    QTest::keyClicks(field, "zebra");
    // One row out of 3001 notes, so the hit is the search's own and not the unfiltered list.
    QTRY_COMPARE(env.pane->model()->rowCount(), 1);
    QCOMPARE(env.pane->model()->noteAt(0).id, wanted.id);
    QTRY_COMPARE(field->placeholderText(), QStringLiteral("Search notes"));
    QVERIFY(env.store().searchIndexReady());
    // Through the index now: the same hit.
    field->clear();
    QTest::keyClicks(field, "ZEBRA");
    QTRY_COMPARE(env.pane->model()->rowCount(), 1);
    QCOMPARE(env.pane->model()->noteAt(0).id, wanted.id);
  }

  // The top cards of the list and of a search come with their notes from the reader's
  // thread; every card shows the preview of its body as stored, those and the ones below.
  void cardsShowTheStoredBodies() {
    PaneEnv env;
    QVERIFY(finish(env.api.client.saveConfig(QString(), QString())));
    env.store().transaction([&] {
      for (int i = 0; i < 200; ++i) {
        QString body = QStringLiteral("# Note %1\n\n").arg(i);
        // Every third body has 120 times 14, that is 1680 characters of filler ahead of the
        // searched words. Its preview for a query can only be right if the text that far down was
        // available.
        if (i % 3 == 0) body += QStringLiteral("Filler words, ").repeated(120);
        body += i % 2 ? QStringLiteral("A **plan** for été, step %1.\n- [ ] item").arg(i)
                      : QStringLiteral("Nothing planned %1 — ÉTÉ").arg(i);
        env.add(body);
      }
    });
    env.open();
    NoteListCore* core = env.pane->core();
    // No typing pause, as the queries are given to the core directly and each is waited for below.
    core->setSearchDebounceMs(0);
    QTRY_COMPARE(core->loadedNotes().size(), 200);
    for (const QString& query : {QStringLiteral("plan"), QStringLiteral("ÉTÉ"), QString()}) {
      // The expected number of hits comes from the store's own search. "plan" also occurs in the
      // even notes, inside "planned", and the odd notes spell "été" in lower case where the even
      // ones have capitals.
      const qsizetype hits = query.isEmpty() ? 200 : env.store().searchNoteSummaries(query).size();
      // The loop below reads rows 0 to 39, so every query must have at least that many hits.
      QVERIFY(hits > 40);
      if (query.isEmpty())
        core->clearSearch();
      else
        core->onSearchChanged(query);
      // The count alone is not enough, since two queries in a row may have equally many hits; the
      // model's query shows that the rows belong to this one.
      QTRY_VERIFY(env.pane->model()->query() == query && env.pane->model()->rowCount() == hits);
      for (int row = 0; row < 40; ++row) {
        // The expected preview is computed from the complete note in the store with the same
        // function, so a card made from a shortened body would differ wherever the missing part
        // matters.
        const Note stored = *env.store().getNote(env.pane->model()->noteAt(row).id);
        QCOMPARE(env.pane->model()->texts(row).preview, noteRowPreview(stored, query));
      }
    }
  }

  // Delete acts on the selected note only while the list has the keyboard. The row goes at once
  // and the workspace turns to composing a new note, as the open one is gone; the deletion waits
  // in the store as a dirty payload and reaches the server with the next push.
  void deleteKeyTrashesTheSelectedNote() {
    PaneEnv env;
    const Note keep = env.add("Keep");
    const Note gone = env.add("Gone");
    // Clears whatever adding the two notes left to be pushed, so that the deletion is the single
    // payload counted below.
    env.store().markNotesClean(env.store().dirtyNotePayloads());
    env.open();
    env.ws.selectNote(gone.id);

    // Not while the search field holds the keys.
    env.pane->searchField()->setFocus();
    QTest::keyClick(env.pane->searchField(), Qt::Key_Delete);
    QVERIFY(!env.store().getNote(gone.id)->id.isEmpty());
    QCOMPARE(env.pane->model()->rowCount(), 2);

    env.view()->setFocus();
    QTest::keyClick(env.view(), Qt::Key_Delete);
    QCOMPARE(env.pane->model()->rowCount(), 1);
    QCOMPARE(env.notice(), QStringLiteral("Moved to Trash"));
    QVERIFY(env.ws.composingNew());
    QCOMPARE(env.store().dirtyNotePayloads().size(), size_t(1));
    QCOMPARE(QString::fromStdString(env.store().dirtyNotePayloads()[0].value("id", "")), gone.id);
    QCOMPARE(env.store().dirtyNotePayloads()[0].value("deleted", false), true);
    QTRY_COMPARE(env.feed.pushes.size(), 1);
    QCOMPARE(env.feed.pushes[0].value("notes").toArray()[0].toObject().value("deleted").toBool(), true);
    QCOMPARE(env.pane->model()->noteAt(0).id, keep.id);
  }

  // B was written last and is therefore row 0. With nothing selected the first press takes the top
  // row, and the second moves on to A.
  void ctrlAltDownWalksTheList() {
    PaneEnv env;
    const Note a = env.add("A");
    const Note b = env.add("B");
    env.open();
    env.view()->setFocus();
    QTest::keyClick(env.view(), Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(b.id));
    QTest::keyClick(env.view(), Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(a.id));
    QVERIFY(env.pane->model()->data(env.pane->model()->index(1), NoteListModel::SelectedRole).toBool());
  }

  // A list held by place shows what the same list held whole shows: the rows, the scroll
  // bar's range, the cards at the bottom; the pane holds no more than a few pages of rows
  // however far it is scrolled, and the keys walk it from either end.
  void longListByPlaceShowsTheSame_data() {
    QTest::addColumn<bool>("notesOnly");
    QTest::newRow("every note") << false;
    QTest::newRow("plain notes only") << true;
  }
  void longListByPlaceShowsTheSame() {
    QFETCH(bool, notesOnly);
    const QList<Note> many = longList();
    PaneEnv whole, byPlace;
    const int count = openWholeAndByPlace(whole, byPlace, many, notesOnly);
    if (QTest::currentTestFailed()) return;
    NoteListModel* model = byPlace.pane->model();
    // A row source in the model and no loaded notes in the core are the signs of a list held by
    // place; without this check the comparison could be between two lists held whole.
    QVERIFY(model->source());
    QCOMPARE(model->rowCount(), count);
    QVERIFY(byPlace.pane->core()->loadedNotes().isEmpty());

    QScrollBar* wholeBar = whole.view()->verticalScrollBar();
    QScrollBar* bar = byPlace.view()->verticalScrollBar();
    // Once the view's batched layout has reached the last row.
    QTRY_COMPARE(bar->maximum(), wholeBar->maximum());
    // The most rows that may be in memory: twice the model's own limit plus the source's pages
    // times their size. It does not depend on the length of the list.
    const qsizetype bound = NoteListModel::kHeldRows * 2 + StoreRowSource::kPage * StoreRowSource::kHeldPages;
    auto topId = [](PaneEnv& env) {
      return env.view()->indexAt(QPoint(10, 4)).data(NoteListModel::NoteIdRole).toString();
    };
    // Half a page per step, so neighbouring positions overlap and no row is passed over. The lower
    // limit of 1 keeps the loop moving when pageStep() is below 2.
    for (int value = 0; value <= bar->maximum(); value += std::max(1, bar->pageStep() / 2)) {
      bar->setValue(value);
      wholeBar->setValue(value);
      // repaint() draws immediately, unlike update(), so the held rows are counted with this
      // position already drawn.
      byPlace.view()->viewport()->repaint();
      QCOMPARE(topId(byPlace), topId(whole));
      const auto* rows = static_cast<const StoreRowSource*>(model->source().get());
      QVERIFY(model->heldRowContents() + rows->heldNotes() <= bound);
    }
    QCOMPARE(model->data(model->index(count - 1), Qt::DisplayRole).toString(), QStringLiteral("Row 0"));

    // A note written moves to the top; the view keeps its place, as the whole list's does.
    for (PaneEnv* env : {&whole, &byPlace}) {
      env->view()->verticalScrollBar()->setValue(bar->maximum() / 2);
      // N0100 is a plain note (100 % 9 is 1), so both data rows list it. Among all 400 it stood at
      // row 299, below the middle, and its move to the top pushes the rows on view down by one.
      env->store().upsertNoteLocal("Written now", {}, {.id = QStringLiteral("N0100")});
      env->ws.bumpRevision();
    }
    QTRY_COMPARE(byPlace.pane->core()->shownRows()->idAt(0), QStringLiteral("N0100"));
    QTRY_COMPARE(whole.pane->model()->data(whole.pane->model()->index(0), NoteListModel::NoteIdRole).toString(),
                 QStringLiteral("N0100"));
    // Gives a late layout or scroll correction time to happen before the scroll bars are read.
    TestWait::run(100);
    QCOMPARE(wholeBar->value(), bar->maximum() / 2);
    QCOMPARE(bar->value(), wholeBar->value());
    QCOMPARE(topId(byPlace), topId(whole));

    byPlace.view()->setFocus();
    // With nothing selected, the upward key starts at the last row, the oldest note N0000, and
    // then goes to N0001. Neither is a task, so the ids hold for both data rows.
    QTest::keyClick(byPlace.view(), Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(byPlace.ws.selectedNoteId(), std::optional<QString>(QStringLiteral("N0000")));
    QVERIFY(model->data(model->index(count - 1), NoteListModel::SelectedRole).toBool());
    QTest::keyClick(byPlace.view(), Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(byPlace.ws.selectedNoteId(), std::optional<QString>(QStringLiteral("N0001")));
    QVERIFY(byPlace.pane->listFrame()->emptyLine()->isHidden());
  }

  // A sync that writes more notes than are moved one by one brings the list read again
  // whole; held by place or whole, the note at the top of the view stays where it was.
  void syncOfManyNotesKeepsTheTopNote_data() { longListByPlaceShowsTheSame_data(); }
  void syncOfManyNotesKeepsTheTopNote() {
    QFETCH(bool, notesOnly);
    const QList<Note> many = longList();
    PaneEnv whole, byPlace;
    const int count = openWholeAndByPlace(whole, byPlace, many, notesOnly);
    if (QTest::currentTestFailed()) return;
    QTRY_COMPARE(byPlace.pane->model()->rowCount(), count);
    TestWait::run(100);

    // The note at the top edge together with the pixel position of its row: the same id alone
    // would miss a shift within the row.
    auto top = [](PaneEnv& env) {
      const QModelIndex index = env.view()->indexAt(QPoint(10, 0));
      return std::pair(index.data(NoteListModel::NoteIdRole).toString(), env.view()->visualRect(index).top());
    };
    for (PaneEnv* env : {&whole, &byPlace}) {
      QScrollBar* bar = env->view()->verticalScrollBar();
      // Between two rows' tops, so that the top row's offset counts too.
      bar->setValue(bar->maximum() / 2 + 7);
      const auto before = top(*env);
      QVERIFY(!before.first.isEmpty());
      // Every fifth note, scattered over the list and not the top one, comes newer.
      const int shownAt = before.first.mid(1).toInt();
      QList<Note> newer;
      // The start is chosen so that the top note is not among those changed. With N0200 on top it
      // is 201 % 5 = 1, giving 1, 6, 11 up to 396: 80 notes, and 200 is not one of them.
      for (int i = (shownAt + 1) % 5; i < 400; i += 5) {
        Note n = many[i];
        n.title += QStringLiteral(" (synced)");
        // A day later than the start, while the old times span less than seven minutes: every
        // changed note sorts above every unchanged one and the changed ones keep their order among
        // themselves.
        n.updatedAtIso = isoFromInstant(kListStart.addDays(1).addSecs(i));
        newer << n;
      }
      // Up to kFewWritten changed notes are moved one at a time; the 80 here must exceed that for
      // the list to be read again whole.
      QVERIFY(newer.size() > StoreRowSource::kFewWritten);
      env->store().mergeRemoteNotesBatch(newer);
      env->ws.bumpRevision();
      QTRY_VERIFY(env->pane->model()->data(env->pane->model()->index(0), Qt::DisplayRole).toString().endsWith(
          QStringLiteral("(synced)")));
      TestWait::run(200);
      QCOMPARE(env->pane->model()->rowCount(), count);
      // Changed notes from below the view now stand above it, so the scroll value has to grow for
      // the same row to stay at the same pixel.
      QCOMPARE(top(*env), before);
    }
    QCOMPARE(byPlace.view()->verticalScrollBar()->value(), whole.view()->verticalScrollBar()->value());
  }

  void swipeRightReschedulesATaskWithUndo() {
    PaneEnv env;
    const Note n = env.add("Task");
    env.store().setNoteTaskLocal(n.id, "inbox", "2024-12-01T10:00:00.000Z", "2024-12-01T09:00:00.000Z", 1);
    env.open();
    swipe(env.view(), 0, 300);
    const Note moved = *env.store().getNote(n.id);
    QCOMPARE(moved.status, std::optional<QString>("todo"));
    QCOMPARE(moved.dueAt()->date(), currentUtc().toLocalTime().date().addDays(1));
    QCOMPARE(moved.dueAt()->time(), QTime(23, 59, 59));
    QCOMPARE(env.notice(), QStringLiteral("Rescheduled to tomorrow"));
    QCOMPARE(env.rowOf(n.id), 0);  // the row stays
    QTRY_COMPARE(env.view()->swipeOffsetFor(n.id), 0.0);

    QPushButton* undo = NoticeArea::of(&env.window)->actionButton();
    QVERIFY(undo->isVisible());
    QCOMPARE(undo->text(), QStringLiteral("Undo"));
    undo->click();
    const Note back = *env.store().getNote(n.id);
    QCOMPARE(back.status, std::optional<QString>("inbox"));
    QCOMPARE(back.dueAtIso, std::optional<QString>("2024-12-01T10:00:00.000Z"));
    QCOMPARE(back.reminderAtIso, std::optional<QString>("2024-12-01T09:00:00.000Z"));
    QCOMPARE(env.notice(), QString());
  }

  // First is the older note and so starts at row 1. Pinning lifts it to row 0, which shows that
  // pinned notes come before newer ones; unlike the other swipes this one gives no notice.
  void swipeRightPinsANote() {
    PaneEnv env;
    const Note first = env.add("First");
    env.add("Second");
    env.open();
    QCOMPARE(env.rowOf(first.id), 1);
    swipe(env.view(), 1, 300);
    QVERIFY(env.store().getNote(first.id)->pinned);
    QCOMPARE(env.rowOf(first.id), 0);
    QCOMPARE(env.notice(), QString());
  }

  void swipeLeftTrashesAfterTheQuestion() {
    PaneEnv env;
    AppPrefs::setConfirmTrash(true);
    const Note n = env.add("Doomed");
    env.open();
    swipe(env.view(), 0, -300);
    QPushButton* cancel = dialogButton(&env.window, "Cancel");
    QVERIFY(cancel);
    cancel->click();
    QTRY_COMPARE(env.view()->swipeOffsetFor(n.id), 0.0);
    QCOMPARE(env.rowOf(n.id), 0);
    // The closing dialog must be gone before the next swipe, or dialogButton() could look into the
    // old layer instead of the new one.
    QTRY_VERIFY(!ModalLayer::topmost(&env.window));

    swipe(env.view(), 0, -300);
    QPushButton* move = dialogButton(&env.window, "Move to Trash");
    QVERIFY(move);
    move->click();
    // rowOf() gives -1 for a note that is no longer listed.
    QCOMPARE(env.rowOf(n.id), -1);
    QCOMPARE(env.notice(), QStringLiteral("Moved to Trash"));
    QVERIFY(env.store().listNotes().isEmpty());
  }

  // A short drag slides back and changes nothing; a tap opens the note.
  void shortSwipeAndTap() {
    PaneEnv env;
    const Note n = env.add("Note");
    env.open();
    swipe(env.view(), 0, 60);
    QTRY_COMPARE(env.view()->swipeOffsetFor(n.id), 0.0);
    QVERIFY(!env.store().getNote(n.id)->pinned);
    // The release of a drag that was too short does not count as a tap either, so nothing has been
    // opened yet.
    QVERIFY(!env.ws.selectedNoteId());
    QTest::mouseClick(env.view()->viewport(), Qt::LeftButton, {}, env.view()->visualRect(env.pane->model()->index(0)).center());
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(n.id));
  }

  // A task has one entry more than a plain note, "Reschedule", placed before "Move to Trash". Its
  // index 2 is what the subtitle check below relies on.
  void contextMenu_data() {
    QTest::addColumn<bool>("task");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("note") << false << QStringList{"Open", "Add to Canopy", "Move to Trash"};
    QTest::newRow("task") << true << QStringList{"Open", "Add to Canopy", "Reschedule", "Move to Trash"};
  }
  void contextMenu() {
    QFETCH(bool, task);
    QFETCH(QStringList, labels);
    PaneEnv env;
    AppPrefs::setRescheduleTarget(RescheduleTarget::inWeek);
    const Note n = env.add("Menu note");
    if (task) env.store().setNoteTaskLocal(n.id, "todo");
    env.open();
    // Set by hand, as there is no editor in this window. Opening a note from the list must take
    // the flag away again.
    env.ws.setEditorFocused(true);
    const QPoint at = env.view()->visualRect(env.pane->model()->index(0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, env.view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(env.view()->viewport(), &event);
    QCOMPARE(popupLabels(&env.window), labels);
    if (task) {
      auto* card = qobject_cast<ActionsCard*>(ModalLayer::topmost(&env.window)->content());
      QCOMPARE(card->rows()[2]->action().subtitle, std::optional<QString>("Due in 1 week"));
    }
    choosePopupRow(&env.window, "Open");
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(n.id));
    QVERIFY(!env.ws.editorFocused());
  }

  void sortMenu() {
    PaneEnv env;
    env.add("Banana");
    env.add("Apple");
    env.open();
    env.pane->sortButton()->click();
    QCOMPARE(popupLabels(&env.window), (QStringList{"Date updated", "Date created", "Title", "Due date", "Hide completed"}));
    choosePopupRow(&env.window, "Title");
    QCOMPARE(env.pane->model()->noteAt(0).title, QStringLiteral("Apple"));
    // The chosen order is also stored, under the key that init() removes so that each case starts
    // with the default order.
    QCOMPARE(KeyValueStore::instance().getInt("corvel.noteSort"), std::optional<qint64>(5));
  }

  // A long list held whole is sorted off the GUI thread: its rows stay as they were until the
  // new order comes, then the rows are that order.
  void sortMenuOnALongList() {
    PaneEnv env;
    QList<Note> notes;
    // Just above the largest list that is sorted on the GUI thread, so the sort goes to another
    // one.
    const int count = int(NoteListCore::kOrderedHereMax) + 100;
    for (int i = 0; i < count; ++i) {
      Note n;
      n.id = QStringLiteral("S%1").arg(i, 5, 10, QChar('0'));
      // 7919 is prime, so unless count is a multiple of it the products modulo count give every
      // number from 0 to count - 1 once, in scrambled order. Padding to five digits makes the
      // alphabetical order the numeric one. Title 00000 belongs to the oldest note, which starts
      // out as the last row.
      n.title = QStringLiteral("Title %1").arg((i * 7919) % count, 5, 10, QChar('0'));
      n.updatedAtIso = isoFromInstant(kListStart.addSecs(i));
      notes << n;
    }
    env.store().mergeRemoteNotesBatch(notes);
    env.open();
    QTRY_COMPARE(env.pane->model()->rowCount(), count);
    QCOMPARE(env.pane->model()->noteAt(0).id, notes.last().id);
    env.pane->sortButton()->click();
    choosePopupRow(&env.window, "Title");
    // Both this and the old first row are read before the event loop runs again; the new order
    // cannot have been put in place yet.
    QVERIFY(env.pane->core()->reordering());
    QCOMPARE(env.pane->model()->noteAt(0).id, notes.last().id);
    QTRY_COMPARE(env.pane->model()->noteAt(0).title, QStringLiteral("Title 00000"));
    QCOMPARE(env.pane->model()->rowCount(), count);
    QCOMPARE(env.pane->model()->noteAt(count - 1).title, QStringLiteral("Title %1").arg(count - 1, 5, 10, QChar('0')));
  }

  // The wheel past the top and F5 both sync and load again.
  void pullToRefresh() {
    PaneEnv env;
    env.open();
    // Put on the server only after the pane has loaded, so that nothing but a new sync can bring
    // it into the list.
    env.feed.putNote("R1", serverNote("R1", "From the server"));
    QWidget* vp = env.view()->viewport();
    // Two notches of 120 units, upward, with the list already at its top.
    for (int i = 0; i < 2; ++i) {
      QWheelEvent wheel(QPointF(100, 100), vp->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(vp, &wheel);
    }
    QTRY_COMPARE(env.pane->model()->rowCount(), 1);
    QCOMPARE(env.pane->model()->noteAt(0).id, QStringLiteral("R1"));
    // The first refresh has to be over before F5, so that R2 comes from a run of its own.
    QTRY_VERIFY(!env.view()->refreshing());

    env.feed.putNote("R2", serverNote("R2", "Another"));
    env.view()->setFocus();
    QTest::keyClick(env.view(), Qt::Key_F5);
    QTRY_COMPARE(env.pane->model()->rowCount(), 2);
  }

  // A row is read out as one button whose name joins title, status, pin and age. Its further
  // actions follow the note's state: a pinned note offers "Remove from Canopy", and a task offers
  // "Reschedule" as well.
  void rowAccessibility() {
    PaneEnv env;
    const Note n = env.add("Plan");
    env.store().setNoteTaskLocal(n.id, "todo");
    env.store().setNotePinnedLocal(n.id, true);
    env.open();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(env.view());
    QVERIFY(list);
    QCOMPARE(list->childCount(), 1);
    QAccessibleInterface* row = list->child(0);
    QCOMPARE(row->role(), QAccessible::Button);
    QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Plan, To-do, in Canopy, just now"));
    QAccessibleActionInterface* actions = row->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), "Remove from Canopy",
                                                   "Reschedule", "Move to Trash"}));
    actions->doAction("Remove from Canopy");
    QVERIFY(!env.store().getNote(n.id)->pinned);
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(env.ws.selectedNoteId(), std::optional<QString>(n.id));
  }

  void textSizeStep_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("title");
    QTest::addColumn<double>("preview");
    // The rows are named after the shorter side of the window. At 599 both fonts are half a pixel
    // larger than at 600: 15.0 against 14.5 for the title and 13.0 against 12.5 for the preview.
    QTest::newRow("599") << QSize(599, 800) << 0.5 << 15.0 << 13.0;
    QTest::newRow("600") << QSize(800, 600) << 0.0 << 14.5 << 12.5;
  }
  void textSizeStep() {
    QFETCH(QSize, window);
    QFETCH(double, step);
    QFETCH(double, title);
    QFETCH(double, preview);
    PaneEnv env;
    env.open(window);
    QCOMPARE(env.view()->textStep(), step);
    // Fonts carry points while the expected sizes are pixels. At 96 dots per inch, for example,
    // 10.875 points times 96 / 72 is 14.5 pixels. Comparing tenths as whole numbers avoids
    // floating-point noise.
    auto pixels = [](const QFont& f) {
      return f.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 72.0;
    };
    QCOMPARE(qRound(pixels(NoteRowDelegate::titleFont(step)) * 10), qRound(title * 10));
    QCOMPARE(qRound(pixels(NoteRowDelegate::previewFont(step)) * 10), qRound(preview * 10));
  }

  // Image 0 is full size at the right. Each one after it starts 9 pixels further left and 3 lower
  // and is 6 smaller, which keeps it centred in the height of 54. Three images are thus 54 + 2 * 9
  // = 72 wide.
  void thumbStackGeometry() {
    QCOMPARE(NoteRowDelegate::thumbStackSize(1), QSize(54, 54));
    QCOMPARE(NoteRowDelegate::thumbRect(0, 1), QRect(0, 0, 54, 54));
    QCOMPARE(NoteRowDelegate::thumbStackSize(3), QSize(72, 54));
    QCOMPARE(NoteRowDelegate::thumbRect(0, 3), QRect(18, 0, 54, 54));
    QCOMPARE(NoteRowDelegate::thumbRect(1, 3), QRect(9, 3, 48, 48));
    QCOMPARE(NoteRowDelegate::thumbRect(2, 3), QRect(0, 6, 42, 42));
  }

  // The trash filter shows the server's trash: swipes restore and purge, a tap only hints.
  void trashView() {
    PaneEnv env;
    // Read by the purge route through a reference, so the test can switch between refusal and
    // success.
    bool purgeFails = false;
    env.api.server.route("GET", "/api/notes/trash", [](const TestHttpServer::Request&) {
      // T2 comes without a title, so the question before deleting has to call it "This note".
      return Response::json("[" + serverNote("T1", "Old") + "," + serverNote("T2", "") + "]");
    });
    env.api.server.route("POST", "/api/notes/T1/restore",
                         [](const TestHttpServer::Request&) { return Response::json(serverNote("T1", "Old")); });
    env.api.server.route("DELETE", "/api/notes/T2/purge", [&purgeFails](const TestHttpServer::Request&) {
      return purgeFails ? Response::json(QByteArray(R"({"error":"no"})"), 500) : Response::json(QByteArray("{}"));
    });
    env.open();
    env.ws.selectFilter(QuickFilter::trash);
    ServerTrashView* trash = env.pane->trashView();
    QVERIFY(trash->isVisible());
    QTRY_COMPARE(trash->model()->rowCount(), 2);
    NoteListView* view = trash->listView();

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(trash->model()->index(0)).center());
    QCOMPARE(env.notice(), QStringLiteral("Drag right to restore, left to delete forever"));
    QCOMPARE(NoticeArea::of(&env.window)->current().durationMs, 2000);
    QVERIFY(!env.ws.selectedNoteId());

    // Left, answered Cancel: the row slides back.
    swipe(view, 1, -300);
    QStringList texts;
    for (QLabel* l : ModalLayer::topmost(&env.window)->findChildren<QLabel*>()) texts << l->text();
    QVERIFY(texts.contains("Delete forever?"));
    QVERIFY(texts.contains("\"This note\" will be permanently deleted. This cannot be undone."));
    dialogButton(&env.window, "Cancel")->click();
    QTRY_COMPARE(view->swipeOffsetFor("T2"), 0.0);
    QCOMPARE(trash->model()->rowCount(), 2);
    QTRY_VERIFY(!ModalLayer::topmost(&env.window));

    // Right restores at once; the sync run follows.
    swipe(view, 0, 300);
    // The row goes before the server has answered; only the notice afterwards has to be waited
    // for.
    QCOMPARE(trash->model()->rowOf("T1"), -1);
    QTRY_COMPARE(env.notice(), QStringLiteral("Note restored"));
    QCOMPARE(env.api.server.requestsTo("/api/notes/T1/restore").size(), 1);
    QTRY_VERIFY(!env.api.server.requestsTo("/sync/head").isEmpty());
    // The revision moved: the trash loaded again (the test server still lists T1).
    QTRY_COMPARE(env.api.server.requestsTo("/api/notes/trash").size(), 2);

    // Left again, answered yes, refused by the server: the row comes back with the failure.
    purgeFails = true;
    // After the reload T1 is listed again, so T2 is back at row 1, where the checks below expect
    // it.
    QTRY_COMPARE(trash->model()->rowCount(), 2);
    swipe(view, trash->model()->rowOf("T2"), -300);
    dialogButton(&env.window, "Delete forever")->click();
    QTRY_COMPARE(env.notice(), QStringLiteral("Could not delete the note."));
    QCOMPARE(trash->model()->rowOf("T2"), 1);

    // The accessibility action asks the same question.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(view)->child(1);
    QCOMPARE(row->actionInterface()->actionNames(),
             (QStringList{QAccessibleActionInterface::pressAction(), "Restore", "Delete forever"}));
    purgeFails = false;
    // The dialog answered before has the same button text, so it must have closed before the next
    // one is looked up.
    QTRY_VERIFY(!ModalLayer::topmost(&env.window));
    row->actionInterface()->doAction("Delete forever");
    QVERIFY(dialogButton(&env.window, "Delete forever"));
    dialogButton(&env.window, "Delete forever")->click();
    QCOMPARE(trash->model()->rowOf("T2"), -1);
    // Two purge requests in all: the refused one and this one.
    QTRY_COMPARE(env.api.server.requestsTo("/api/notes/T2/purge").size(), 2);
    saveScreenshot(&env.window, "note_list_trash");
  }

  // A trash that could not be loaded looks like an empty one: the server's 503 leads to the plain
  // line and not to a notice.
  void emptyTrash() {
    PaneEnv env;
    env.api.server.route("GET", "/api/notes/trash", [](const TestHttpServer::Request&) {
      return Response::json(QByteArray(R"({"error":"down"})"), 503);
    });
    env.open();
    env.ws.selectFilter(QuickFilter::trash);
    QLabel* line = env.pane->trashView()->frame()->emptyLine();
    QTRY_VERIFY(line->isVisible());
    QCOMPARE(line->text(), QStringLiteral("Trash is empty."));
    QCOMPARE(env.notice(), QString());
  }

  // One picture per theme, with a new environment each time and the theme in the file name. The
  // notes cover the kinds of card: a task with a due date, a pinned note, a preview too long for
  // its two lines, and a note without text.
  void screenshots() {
    inBothThemes([](const QString& look) {
      PaneEnv env;
      const Note task = env.add("# Quarterly plan\nReview the **budget** and the roadmap with the team.");
      env.store().setNoteTaskLocal(task.id, "doing", isoFromInstant(currentUtc().addDays(1)));
      const Note pinned = env.add("# Reading list\n- A book\n- Another book");
      env.store().setNotePinnedLocal(pinned.id, true);
      env.add("# Untitled thoughts\nA long paragraph that goes on and on so that the preview needs two lines "
              "and is cut with an ellipsis at the end of the second one.");
      env.add("");
      env.open(QSize(420, 520));
      env.ws.selectNote(pinned.id);
      saveScreenshot(&env.window, "note_list_" + look);
    });
  }

  // Dropped files become notes under the active tag, and the first one opens.
  void dropFiles() {
    PaneEnv env;
    QList<QJsonObject> created;
    // Keeps each request's body and numbers the answers by arrival, so N1 is the note made from
    // the first file.
    env.api.server.route("POST", "/api/notes", [&created](const TestHttpServer::Request& r) {
      created << r.json().toObject();
      const QString id = QStringLiteral("N%1").arg(created.size());
      return Response::json(serverNoteJson(id, id, created.last().value("body").toString()));
    });
    env.open();
    env.ws.selectTag("work");
    QTemporaryDir dir;
    // The file object is destroyed when the lambda returns, which flushes and closes it, so the
    // content is on disk before the drop reads it.
    auto write = [&](const QString& name, const QByteArray& bytes) {
      QFile f(dir.filePath(name));
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
      return QUrl::fromLocalFile(f.fileName());
    };
    // Sends the enter event and then the drop, and checks that the hover state lasts just between
    // the two. The mime data lives on the stack, which is enough because sendEvent() returns only
    // after the handlers have.
    auto drop = [&](const QList<QUrl>& urls) {
      QMimeData data;
      data.setUrls(urls);
      QDragEnterEvent enter(QPoint(50, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(env.pane, &enter);
      QVERIFY(env.pane->dropHovering());
      QDropEvent dropped(QPointF(50, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(env.pane, &dropped);
      QVERIFY(!env.pane->dropHovering());
    };

    drop({write(".hidden.md", "# Hidden"), write(".DS_Store", "x")});
    // There is nothing to wait for when files are skipped, so a fixed pause gives a wrongly
    // started import time to show.
    TestWait::run(200);
    QVERIFY(created.isEmpty());
    QCOMPARE(env.notice(), QString());

    drop({write("plan.md", "# Plan\nSteps"), write("ideas.txt", "Some ideas")});
    QTRY_COMPARE(created.size(), 2);
    for (const QJsonObject& body : created) QCOMPARE(body.value("tags").toArray(), QJsonArray{"work"});
    // The text file has no heading, so it is given one from its name: ideas.txt becomes "# ideas",
    // a blank line and the text.
    QCOMPARE(created[1].value("body").toString(), QStringLiteral("# ideas\n\nSome ideas"));
    QTRY_COMPARE(env.ws.selectedNoteId(), std::optional<QString>("N1"));
    QTRY_COMPARE(env.notice(), QStringLiteral("Imported 2 notes."));
  }

  // A row shows its images from the attachment cache; one that cannot be had shows
  // nothing and says so once in the debug output.
  void thumbnails() {
    PaneEnv env;
    AttachmentCache::instance().start(env.api.server.baseUrl(), env.api.client.token());
    env.api.server.route("GET", "/attachments/good1", [](const TestHttpServer::Request&) {
      Response r;
      r.body = pngBytes(40, 30, Qt::red);
      r.contentType = "image/png";
      return r;
    });
    env.api.server.route("GET", "/attachments/bad1",
                         [](const TestHttpServer::Request&) { return Response::json(QByteArray("{}"), 404); });
    env.add("# Pictures\n![a](/attachments/good1)\n![b](/attachments/bad1)");
    // Has to come before the pane loads the image. Each call swallows one message, and the test
    // fails if that message does not appear.
    QTest::ignoreMessage(QtDebugMsg, "note thumbnail failed: attachment unavailable: /attachments/bad1");
    env.open();
    QCOMPARE(env.pane->model()->texts(0).thumbs, (QStringList{"/attachments/good1", "/attachments/bad1"}));
    QTRY_VERIFY(env.pane->thumbnails()->image("/attachments/good1"));
    QTRY_VERIFY(env.pane->thumbnails()->hasFailed("/attachments/bad1"));
    // The image is requested with a width of 400 and not at its full size.
    QCOMPARE(env.api.server.requestsTo("/attachments/good1")[0].rawQuery, QByteArray("w=400"));
    env.view()->viewport()->repaint();
    saveScreenshot(&env.window, "note_list_thumbnails");
  }

  // The menu command "focusSearch" takes the focus from the editor to the search field.
  void focusSearchFromTheEditor() {
    PaneEnv env;
    env.open();
    env.view()->setFocus();
    // Stands in for an editor holding the keyboard, as there is none in this window.
    env.ws.setEditorFocused(true);
    // Tab does not move the keyboard from the editor into the field; a click does.
    QCOMPARE(env.pane->searchField()->focusPolicy(), Qt::ClickFocus);
    env.ws.focusSearch();
    QTRY_VERIFY(env.pane->searchField()->hasFocus());
    QVERIFY(!env.ws.editorFocused());
  }

  void newNoteFromTemplate() {
    PaneEnv env;
    env.open();
    QWidget* fab = env.pane->findChild<QWidget*>("newNoteFab");
    QVERIFY(fab);
    const QPoint centre = fab->rect().center();
    sendMouse(fab, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    // Holding the button for 650 ms opens the templates while it is still down. The release that
    // follows must not count as a press as well, which would start an empty note.
    TestWait::run(650);
    sendMouse(fab, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!env.ws.composingNew());
    QCOMPARE(ModalLayer::topmost(&env.window)->accessibleName(), QStringLiteral("New from template"));
    choosePopupRow(&env.window, "To-do note");
    QVERIFY(env.ws.composingNew());
    QCOMPARE(env.ws.composeStatus(), std::optional<QString>("todo"));
    QCOMPARE(env.ws.composeInitialBody(), std::optional<QString>("# \n\n- [ ] \n- [ ] \n"));

    // A plain press composes an empty note.
    env.ws.selectNote("x");
    QTest::mouseClick(fab, Qt::LeftButton, {}, centre);
    QVERIFY(env.ws.composingNew());
    QCOMPARE(env.ws.composeStatus(), std::nullopt);
  }

  void dictateButtonNeedsAServer() {
    PaneEnv env;
    env.open();
    QVERIFY(env.pane->findChild<QWidget*>("dictateFab"));
    // Clears the client's server settings. The button goes once the revision bump has made the
    // pane look again.
    QVERIFY(finish(env.api.client.saveConfig(QString(), QString())));
    env.ws.bumpRevision();
    QTRY_VERIFY(!env.pane->findChild<QWidget*>("dictateFab"));
  }

  void longPressDragsTheNoteId() {
    PaneEnv env;
    const Note n = env.add("Drag me");
    env.open();
    QString carried;
    QPoint hotSpot;
    env.view()->setDragStarter([&](QMimeData* data, const QPixmap&, const QPoint& at) {
      carried = data->text();
      hotSpot = at;
      delete data;
    });
    const QRect rowRect = env.view()->visualRect(env.pane->model()->index(0));
    const QPoint press = rowRect.topLeft() + QPoint(30, 20);
    sendMouse(env.view()->viewport(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    QTRY_COMPARE(carried, n.id);
    // The hot spot is the press position within the row, (30, 20), moved by the shadow's width on
    // both axes because the drag picture has that margin around the row.
    QCOMPARE(hotSpot, QPoint(30, 20) + QPoint(WidgetsLayout::kRowChipShadow, WidgetsLayout::kRowChipShadow));
    sendMouse(env.view()->viewport(), QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!env.ws.selectedNoteId());  // the press that dragged is no tap
  }
};

// The widget variant of the main function is needed, since the panes require a QApplication. The
// generated moc file is included below because the test class is declared in this source file and
// not in a header.
QTEST_MAIN(TestNoteListPane)
#include "tst_note_list_pane.moc"
