// test-options: WEBENGINE TIMEOUT 300 LIBS Qt6::WebEngineWidgets
// The editor's core against the real page and a real store: loads, autosave, new notes,
// hashtags, the reload after a sync, stale pages and quitting.
#include <QSignalSpy>

#include "app/data/local_store.h"
#include "app/models/builtin_appearances.h"
#include "app/services/app_prefs.h"
#include "app/state/editor_core.h"
#include "app/state/unsaved_notes.h"
#include "app/state/workspace_controller.h"
#include "support/editor_page_harness.h"
#include "support/store_fixture.h"
#include "support/test_files.h"
#include "support/test_wait.h"

// Runs the editor core against a web engine page and a SQLite-backed store, and checks what ends
// up in the page, the core and the store. Setup builds a fresh fixture, workspace, core and view
// for each test and waits for the first load. Tests then select notes through the workspace, type
// real keys into the view or call the page's handlers directly. An edit travels from the page to
// the core's Markdown and, after a pause or a forced save, to the store, so many checks poll in
// that order. Clock, location, sync kicks and external links go through hooks that the tests
// control.
class TestEditorCore : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<StoreFixture> fx;
  std::unique_ptr<WorkspaceController> workspace;
  std::unique_ptr<Observable<AppearanceSpec>> appearance;
  std::unique_ptr<EditorCore> core;
  std::unique_ptr<QWebEngineView> view;
  // Counts the sync requests of the core; the hook only adds one and no sync runs.
  int kicks = 0;
  QList<QUrl> opened;
  // The time the core sees. It stands still unless a test moves it, so "a moment ago" does not
  // depend on how fast the machine is.
  QDateTime clock;
  // A location fix that answers only when the test says so.
  std::function<void()> releaseLocation;
  // While false, a location request is answered at once with no position. While true, the answer
  // is kept in releaseLocation and the save that asked stays open.
  bool holdLocation = false;

  QVariant eval(const QString& script) { return evalIn(core->bridge()->page(), script); }
  QVariant callPage(const QString& function, const QJsonArray& args = {}) {
    return eval(EditorPageBridge::encodeCall(function, args));
  }
  // Asks the page for its text. core->markdown() is the core's own copy and can lag behind it,
  // which is why tests poll that one after typing.
  QString pageMarkdown() { return jsonObjectOf(callPage("getDocPair")).value("md").toString(); }
  // The page's own call of a handler, as the channel delivers it.
  void pageCalls(const QString& name, const QJsonArray& args = {}) {
    // QVERIFY leaves only this helper when it fails: the test is marked as failed, but its next
    // lines still run.
    auto* endpoint = core->bridge()->findChild<EditorChannelEndpoint*>();
    QVERIFY(endpoint);
    endpoint->call(1000, name, args);
  }
  // Puts the caret behind the last character with a script, then sends real key events. They go to
  // the focus proxy because the web view hands its keyboard input to that inner widget.
  void typeAtEnd(const QString& text) {
    eval("(() => { const d = document.querySelector('.doc'); d.focus();"
         " const r = document.createRange(); r.selectNodeContents(d); r.collapse(false);"
         " const s = getSelection(); s.removeAllRanges(); s.addRange(r); })()");
    QTest::keyClicks(view->focusProxy(), text);
  }
  // Writes straight to the store, behind the core's back. The new note counts as a local change,
  // so tests that look at dirty notes mark it clean first.
  Note addNote(const QString& body, const QStringList& tags = {}) { return fx->store->upsertNoteLocal(body, tags); }
  // Loading is asynchronous. The key must be present before it is read, must match the current
  // selection, and no load may still be running; a key left from the previous note would otherwise
  // pass too early.
  void waitLoaded() {
    QTRY_VERIFY_WITH_TIMEOUT(core->loadedKey() && *core->loadedKey() == core->selectionKey() && !core->loadingSelection(),
                             10000);
  }
  void openNote(const QString& id) {
    workspace->selectNote(id);
    waitLoaded();
  }

 private slots:
  // Qt Test runs this before each test and each data row, so no state carries over. The core
  // receives pointers to the store, workspace and appearance, so those are built first.
  void init() {
    fx = std::make_unique<StoreFixture>();
    kicks = 0;
    opened.clear();
    holdLocation = false;
    clock = QDateTime::currentDateTime();
    // Set before the core exists, so that the first mount already carries it; the mount test
    // expects "true" without any change in between.
    AppPrefs::spellcheck().set(true);
    workspace = std::make_unique<WorkspaceController>();
    // The first built-in appearance is the one whose colour and dark theme the mount test expects.
    appearance = std::make_unique<Observable<AppearanceSpec>>(builtinAppearances().front());
    EditorCore::Hooks hooks;
    hooks.kickAfterLocalWrite = [this] { ++kicks; };
    hooks.openExternalUrl = [this](const QUrl& url) {
      opened << url;
      return true;
    };
    hooks.captureLocation = [this](bool, std::function<void(std::optional<EditorCore::Position>)> done) {
      // Answering inside the call lets ordinary saves of new notes go on without a wait.
      if (!holdLocation) return done(std::nullopt);
      releaseLocation = [done] { done(std::nullopt); };
    };
    core = std::make_unique<EditorCore>(fx->store, workspace.get(), nullptr, appearance.get(), hooks);
    core->setClock([this] { return clock; });
    view = std::make_unique<QWebEngineView>();
    view->setPage(enginePage(core->bridge()->page()));
    view->resize(900, 700);
    view->show();
    core->start();
    // The first load includes starting the web engine, so it gets 30 seconds here; waitLoaded
    // alone would give up after 10.
    QTRY_VERIFY_WITH_TIMEOUT(core->loadedKey().has_value(), 30000);
    waitLoaded();
  }

  // Takes things down in the reverse order of use: the view shows a page reached through the core,
  // and the core points to the workspace, appearance and store. Changing the order would leave
  // pointers to destroyed objects.
  void cleanup() {
    view.reset();
    core.reset();
    workspace.reset();
    appearance.reset();
    fx.reset();
    AppPrefs::spellcheck().set(false);
  }

  void mountSendsAppearanceAndSpellcheckOnce() {
    // With nothing selected the core still loads a placeholder, under the key "empty".
    QCOMPARE(*core->loadedKey(), QString("empty"));
    QCOMPARE(eval("getComputedStyle(document.documentElement).getPropertyValue('--primary').trim()").toString(),
             QString("#5FA777"));
    QCOMPARE(eval("document.documentElement.dataset.theme").toString(), QString("dark"));
    QCOMPARE(eval("document.querySelector('.doc').getAttribute('spellcheck')").toString(), QString("true"));
    // A later change of the preference must reach the mounted page without another load.
    AppPrefs::spellcheck().set(false);
    QTRY_COMPARE(eval("document.querySelector('.doc').getAttribute('spellcheck')").toString(), QString("false"));
    // A page that reloads and says "ready" again is not mounted again.
    QSignalSpy handled(core->bridge(), &EditorPageBridge::handled);
    enginePage(core->bridge()->page())->triggerAction(QWebEnginePage::Reload);
    QTRY_VERIFY_WITH_TIMEOUT(handled.count() > 0 && handled.last().at(0).toString() == "ready", 20000);
    // That something does not happen cannot be polled for, so a wrong second mount gets 300 ms to
    // show itself.
    TestWait::run(300);
    // Never mounted: no document, no appearance.
    QCOMPARE(eval("document.querySelector('.doc').getAttribute('contenteditable')").toString(), QString("false"));
    QCOMPARE(eval("document.documentElement.style.getPropertyValue('--primary')").toString(), QString());
  }

  void editIsSavedAfterThePauseAndKicksASync() {
    const Note note = addNote("# Groceries\n\nmilk", {"home"});
    // Clears the mark left by addNote, so the single dirty note found later can come only from the
    // typing.
    fx->store->markNotesClean(fx->store->dirtyNotePayloads());
    openNote(note.id);
    QCOMPARE(pageMarkdown(), QString("# Groceries\n\nmilk"));
    const int revision = workspace->dataRevision();
    typeAtEnd(" and eggs");
    QTRY_COMPARE(core->markdown(), QString("# Groceries\n\nmilk and eggs"));
    // The core already knows the edit but the store must still hold the old text: this shows that
    // the save waits for a pause. The next line polls until it is written.
    QCOMPARE(fx->store->getNote(note.id)->body, std::optional<QString>("# Groceries\n\nmilk"));
    QTRY_COMPARE(fx->store->getNote(note.id)->body, std::optional<QString>("# Groceries\n\nmilk and eggs"));
    const auto dirty = fx->store->dirtyNotePayloads();
    QCOMPARE(int(dirty.size()), 1);
    // The kick follows the page's linked-task update, one round trip after the write.
    QTRY_VERIFY(kicks >= 1);
    // An autosave stores the page's own document beside the Markdown.
    QVERIFY(!fx->store->getNote(note.id)->bodyJson.value_or(QString()).isEmpty());
    // The title did not change: the lists need no reload.
    QCOMPARE(workspace->dataRevision(), revision);
    QCOMPARE(fx->store->getNote(note.id)->tags, QStringList{"home"});
  }

  void typingWithoutPauseIsStoredWhileItGoesOn() {
    const Note note = addNote("# Burst\n\nx");
    openNote(note.id);
    // A key every 100 ms never leaves the pause after the last change: the store still
    // takes the text, again and again, while the typing goes on.
    QString typed = "# Burst\n\nx";
    QStringList stored;
    // Stops as soon as two different saved texts were seen, and gives up after 120 keys, at least
    // 12 seconds. The letters run from a to z and start again, so key 26 is "a" once more.
    for (int i = 0; i < 120 && stored.size() < 2; ++i) {
      const QString key(QChar('a' + i % 26));
      typeAtEnd(key);
      typed += key;
      TestWait::run(100);
      const QString body = fx->store->getNote(note.id)->body.value_or(QString());
      // Leaves out the original text and a save already counted, so two entries mean two separate
      // writes.
      if (body != note.body && !stored.contains(body)) stored << body;
    }
    QCOMPARE(stored.size(), 2);
    // A save may be behind the typing, but it must be an exact beginning of it: a lost or swapped
    // letter would break the prefix.
    for (const QString& body : stored) QVERIFY2(typed.startsWith(body), qPrintable(body));
    QVERIFY(stored[1].size() > stored[0].size());
  }

  void loadingWithoutEditsWritesNothing() {
    // An underlined heading and star bullets are forms that an editor could rewrite in its own
    // style. Opening the note must not turn such a rewrite into an edit.
    const Note a = addNote("Title\n=====\n\n* one\n* two");
    const Note b = addNote("# B");
    fx->store->markNotesClean(fx->store->dirtyNotePayloads());
    openNote(a.id);
    openNote(b.id);
    // Going back to the first note makes the core leave both notes once, and leaving is a moment
    // when it saves.
    openNote(a.id);
    QVERIFY(fx->store->dirtyNotePayloads().empty());
    QCOMPARE(fx->store->getNote(a.id)->body, a.body);
    QCOMPARE(kicks, 0);
  }

  void switchingNotesSavesFirst() {
    const Note a = addNote("# A");
    const Note b = addNote("# B");
    openNote(a.id);
    typeAtEnd("lpha");
    QTRY_COMPARE(core->markdown(), QString("# Alpha"));
    workspace->selectNote(b.id);
    waitLoaded();
    // Compared without polling: by the time the next note is loaded, the text of the one left must
    // already be stored.
    QCOMPARE(fx->store->getNote(a.id)->body, std::optional<QString>("# Alpha"));
    QCOMPARE(fx->store->getNote(a.id)->title, QString("Alpha"));
    QCOMPARE(pageMarkdown(), QString("# B"));
    QCOMPARE(core->title(), QString("B"));
  }

  void newNoteGetsItsContextAndBecomesSelected() {
    // Scope and tag are chosen before composing because the new note takes its context from them:
    // the tasks scope gives the status "inbox", and "Projects" becomes the tag "projects".
    workspace->selectScope(NoteScope::tasks);
    workspace->selectTag(QString("Projects"));
    workspace->composeNew();
    waitLoaded();
    // A new note opens with an empty heading, so the first words typed become its title.
    QCOMPARE(pageMarkdown(), QString("# "));
    QCOMPARE(core->tags(), QStringList{"projects"});
    const int revision = workspace->dataRevision();
    typeAtEnd("Plan the trip #Travel");
    // The selection gets an id only once the first save has created the note, so this also waits
    // for that save.
    QTRY_VERIFY(workspace->selectedNoteId().has_value());
    const std::optional<Note> stored = fx->store->getNote(*workspace->selectedNoteId());
    QVERIFY(stored);
    QCOMPARE(stored->title, QString("Plan the trip #Travel"));
    // The hashtag ending the text counts once the note is saved.
    QCOMPARE(stored->tags, (QStringList{"projects", "travel"}));
    QCOMPARE(stored->status, std::optional<QString>("inbox"));
    QVERIFY(workspace->dataRevision() > revision);
    // The loaded key moves to the stored note's own key, so the page now belongs to that note and
    // later saves update it.
    QCOMPARE(*core->loadedKey(), "note:" + stored->id);
    QCOMPARE(fx->store->listNotes().size(), 1);
  }

  void blankNewNoteIsNeverStored() {
    workspace->composeNew();
    waitLoaded();
    // Spaces and hash marks are characters in the text, yet they leave the note without content.
    typeAtEnd("  ##");
    QTRY_COMPARE(core->markdown().trimmed().isEmpty(), false);
    core->persistNote();
    QTRY_VERIFY(!core->saving());
    // Composing again leaves the page, a second chance for the blank note to be stored by mistake.
    workspace->composeNew();
    waitLoaded();
    QVERIFY(fx->store->listNotes().isEmpty());
  }

  void hashtagsAreAddedLowerCasedOnce() {
    const Note note = addNote("# T", {"work"});
    openNote(note.id);
    // "#Work" equals the existing tag "work" when case is ignored, so it adds nothing.
    // "#Home/Garden" is new and stored in lower case; the word after it shows where the hashtag
    // ends.
    typeAtEnd(" #Work and #Home/Garden more");
    QTRY_COMPARE(fx->store->getNote(note.id)->tags, (QStringList{"work", "home/garden"}));
  }

  void tagEditsOfASavedNoteAreStoredAtOnce() {
    const Note note = addNote("# T", {"Project x"});
    openNote(note.id);
    const int revision = workspace->dataRevision();
    // The name is cleaned before it is compared: outer spaces, the leading "#", the doubled space
    // and the closing slash go. That leaves "Project x", which the note already has, so nothing is
    // added.
    pageCalls("tagAdd", {"  #Project  x/ "});
    QCOMPARE(core->tags(), QStringList{"Project x"});
    // The same cleaning gives "Later Tag". A tag added by hand keeps its capitals, unlike a
    // hashtag read from the text.
    pageCalls("tagAdd", {"  #Later  Tag/ "});
    QTRY_COMPARE(fx->store->getNote(note.id)->tags, (QStringList{"Project x", "Later Tag"}));
    // Removal ignores case, so "PROJECT X" takes away "Project x".
    pageCalls("tagRemove", {"PROJECT X"});
    QTRY_COMPARE(fx->store->getNote(note.id)->tags, QStringList{"Later Tag"});
    QTRY_COMPARE(eval("[...document.querySelectorAll('.chip-label')].map(e => e.textContent).join(',')").toString(),
                 QString("#Later Tag"));
    // One adding and one removal changed the tags, and each must tell the lists; the refused
    // duplicate does not have to.
    QVERIFY(workspace->dataRevision() >= revision + 2);
  }

  void tagOfAnUnsavedNoteStaysInMemory() {
    workspace->composeNew();
    waitLoaded();
    const int revision = workspace->dataRevision();
    pageCalls("tagAdd", {"idea"});
    QTRY_COMPARE(eval("[...document.querySelectorAll('.chip-label')].map(e => e.textContent).join(',')").toString(),
                 QString("#idea"));
    // A tag alone does not create a note, and since nothing was stored the lists get no new
    // revision either.
    QVERIFY(fx->store->listNotes().isEmpty());
    QCOMPARE(workspace->dataRevision(), revision);
  }

  void reloadAfterSyncOnlyWhenQuiet() {
    const Note note = addNote("# Shared\n\nold");
    fx->store->markNotesClean(fx->store->dirtyNotePayloads());
    openNote(note.id);
    Note remote = *fx->store->getNote(note.id);
    remote.body = "# Shared\n\nfrom the server";
    // The copy must not carry a page document that belongs to the old text.
    remote.bodyJson.reset();
    remote.updatedAtIso = "2030-01-01T00:00:00.000Z";
    fx->store->mergeRemoteNotesBatch({remote});

    // An edit a moment ago holds the reload back.
    pageCalls("onEdit");
    bool done = false;
    // The callback comes even when no reload takes place, so waiting for it is what makes the
    // unchanged page a real result. It writes to a local variable, so the test must not end before
    // it has run.
    core->handleSynced([&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(pageMarkdown(), QString("# Shared\n\nold"));

    // The clock stood still, so the first sync came zero seconds after the edit. Four seconds
    // later the same call is allowed to reload.
    clock = clock.addSecs(4);
    done = false;
    core->handleSynced([&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(pageMarkdown(), QString("# Shared\n\nfrom the server"));
    // The saved text has to move along with the page, or the reloaded text would look like an
    // unsaved change.
    QCOMPARE(core->savedMarkdown(), QString("# Shared\n\nfrom the server"));
    // Reloaded text is no edit: the next switch stores nothing.
    QVERIFY(fx->store->dirtyNotePayloads().empty());
  }

  // A tag renamed in the open note's text reaches its page: the next edit keeps the new
  // tag and never reads the old one back.
  void renamedTagReachesTheOpenNote() {
    const Note note = addNote("# Git\n\nuse #dev/snippets/git daily", {"dev/snippets/git"});
    fx->store->markNotesClean(fx->store->dirtyNotePayloads());
    openNote(note.id);
    clock = clock.addSecs(4);
    // Renaming the parent also renames tags below it: "dev/snippets/git" becomes "dev/code/git".
    // The result, 1, is the number of notes changed.
    QCOMPARE(fx->store->renameTagLocal("dev/snippets", "dev/code"), 1);
    // The store was changed directly, so the new revision is what makes the core look at the open
    // note again; no sync is involved here.
    workspace->bumpRevision();
    QTRY_COMPARE(pageMarkdown(), QString("# Git\n\nuse #dev/code/git daily"));
    QCOMPARE(core->tags(), QStringList{"dev/code/git"});
    typeAtEnd(" ok");
    QTRY_COMPARE(fx->store->getNote(note.id)->body, std::optional<QString>("# Git\n\nuse #dev/code/git daily ok"));
    QCOMPARE(fx->store->getNote(note.id)->tags, QStringList{"dev/code/git"});
  }

  void noReloadOverAnUnsavedEdit() {
    const Note note = addNote("# Shared\n\nold");
    openNote(note.id);
    typeAtEnd(" mine");
    QTRY_COMPARE(core->markdown(), QString("# Shared\n\nold mine"));
    // Ten seconds rule out the recent edit as the reason for holding back: only the unsaved text
    // can stop the reload now.
    clock = clock.addSecs(10);
    Note remote = *fx->store->getNote(note.id);
    remote.body = "# Shared\n\ntheirs";
    remote.updatedAtIso = "2030-01-01T00:00:00.000Z";
    fx->store->markNotesClean(fx->store->dirtyNotePayloads());
    fx->store->mergeRemoteNotesBatch({remote});
    bool done = false;
    core->handleSynced([&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(pageMarkdown(), QString("# Shared\n\nold mine"));
    // The edit that was kept is then saved in the usual way and replaces the merged text in the
    // store.
    QTRY_COMPARE(fx->store->getNote(note.id)->body, std::optional<QString>("# Shared\n\nold mine"));
  }

  // The placeholder and a deleted note leave the page with text nobody owns.
  void stalePageIsNeverSavedAsANewNote() {
    const Note a = addNote("# A");
    openNote(a.id);
    workspace->clearSelection();
    waitLoaded();
    // The page still shows something, but it belongs to no note, so there is nothing to save it
    // to.
    QVERIFY(!core->pageHoldsNote());
    workspace->composeNew();
    waitLoaded();
    workspace->clearSelection();
    waitLoaded();
    QCOMPARE(fx->store->listNotes().size(), 1);

    openNote(a.id);
    fx->store->deleteNoteLocal(a.id);
    // The store forgets the note first and the core is told afterwards. If the core still took the
    // page for an edited note, opening the next one could bring "# A" back as a new note.
    core->onNoteDeleted();
    waitLoaded();
    const Note b = addNote("# B");
    openNote(b.id);
    QCOMPARE(fx->store->listNotes().size(), 1);
    QCOMPARE(fx->store->listNotes().first().id, b.id);
  }

  // A save that waits (for a position) holds the next one back; nothing is lost or doubled.
  void savesRunOneAtATime() {
    workspace->composeNew();
    waitLoaded();
    // Set once the page is loaded, so the first save of the new note stops at its location
    // request.
    holdLocation = true;
    typeAtEnd("First");
    QTRY_VERIFY(core->saving());
    QTRY_VERIFY(bool(releaseLocation));
    typeAtEnd(" second");
    QTRY_COMPARE(core->markdown(), QString("# First second"));
    // Asks for a save while the first is still open; it must wait its turn and then take the newer
    // text.
    core->persistNote();
    holdLocation = false;
    // Moves the function out of the member before it is called, so nothing that runs inside the
    // call can replace it while it is in use.
    auto release = std::exchange(releaseLocation, {});
    release();
    QTRY_VERIFY(!core->saving() && fx->store->listNotes().size() == 1 &&
                fx->store->listNotes().first().body == std::optional<QString>("# First second"));
    QCOMPARE(fx->store->listNotes().size(), 1);
  }

  // Another program holds the library locked: the newest text is in the recovery file
  // while its save still waits, before the store has refused it; once the lock goes it is
  // stored and the file goes.
  void aWaitingSaveIsHeldInTheRecoveryFile() {
    const Note note = addNote("# Lock\n\nfirst");
    openNote(note.id);
    const QString recovery = UnsavedNotes::recoveryPath(fx->store->filePath());
    SqliteFixture other = fx->raw();
    // SQLite's exclusive transaction keeps other connections from writing. The store's save
    // therefore waits, as it would behind another program.
    other.exec("BEGIN EXCLUSIVE");
    typeAtEnd(" second");
    QTRY_VERIFY_WITH_TIMEOUT(readTestFile(recovery).contains("first second"), 20000);
    QVERIFY(core->saving());
    // The order matters: the file already holds the text while the store has not yet reported a
    // failure, so a crash during the wait would not lose it.
    QVERIFY(!core->saveFailing());
    typeAtEnd(" third");
    QTRY_VERIFY_WITH_TIMEOUT(readTestFile(recovery).contains("first second third"), 20000);
    // Nothing was written in this transaction; ending it only frees the lock.
    other.exec("COMMIT");
    QTRY_VERIFY_WITH_TIMEOUT(fx->store->getNote(note.id)->body == std::optional<QString>("# Lock\n\nfirst second third"), 20000);
    QTRY_VERIFY(!QFile::exists(recovery));
    QVERIFY(!core->saveFailing());
    QCOMPARE(fx->store->listNotes().size(), 1);
  }

  // A new note while the open one's save waits on a locked library: it opens without
  // waiting for the store, what is typed goes into it, and each text reaches its own note.
  void aNewNoteOpensWhileTheOpenOnesSaveWaits() {
    const Note left = addNote("# Left");
    openNote(left.id);
    SqliteFixture other = fx->raw();
    other.exec("BEGIN EXCLUSIVE");
    typeAtEnd(" behind");
    // The save of the left note must already be waiting on the lock before the new note is opened.
    QTRY_VERIFY(core->saving());
    workspace->composeNew();
    waitLoaded();
    // Shown before the store even refused the save it left.
    QVERIFY(!core->saveFailing());
    QCOMPARE(pageMarkdown(), QString("# "));
    typeAtEnd("Fresh");
    QTRY_COMPARE(core->markdown(), QString("# Fresh"));
    QTRY_VERIFY_WITH_TIMEOUT(readTestFile(UnsavedNotes::recoveryPath(fx->store->filePath())).contains("# Fresh"), 20000);
    other.exec("COMMIT");
    // Two saves were waiting, one for each note, so both must finish before the texts are
    // compared.
    QTRY_VERIFY_WITH_TIMEOUT(fx->store->listNotes().size() == 2 && !core->saving(), 30000);
    QCOMPARE(fx->store->getNote(left.id)->body, std::optional<QString>("# Left behind"));
    // The new note has received its own id; had it taken over the left note's id, "# Fresh" would
    // have replaced "# Left behind".
    QVERIFY(core->noteId() && *core->noteId() != left.id);
    QCOMPARE(fx->store->getNote(*core->noteId())->body, std::optional<QString>("# Fresh"));
    QTRY_VERIFY(!QFile::exists(UnsavedNotes::recoveryPath(fx->store->filePath())));
  }

  void pendingEditIsSavedOnQuit() {
    const Note note = addNote("# Q");
    openNote(note.id);
    typeAtEnd("uit");
    QTRY_COMPARE(core->markdown(), QString("# Quit"));
    // The signal is private to Qt, so it is sent by name. A direct connection runs its receivers
    // before the call returns and the application does not really quit, so the store can be
    // checked on the next line.
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    QCOMPARE(fx->store->getNote(note.id)->body, std::optional<QString>("# Quit"));
    // The quit asked the page: its document goes with the text.
    QVERIFY(fx->store->getNote(note.id)->bodyJson.value_or(QString()).contains(QLatin1String("\"text\":\"Quit\"")));
    // Without asking the page (the pane closing), the Markdown is the note.
    typeAtEnd("s");
    QTRY_COMPARE(core->markdown(), QString("# Quits"));
    core->flushPendingEdit();
    QCOMPARE(fx->store->getNote(note.id)->body, std::optional<QString>("# Quits"));
    // The stored document still said "Quit" while the text became "Quits", so it is cleared
    // instead of kept beside text it does not match.
    QCOMPARE(fx->store->getNote(note.id)->bodyJson.value_or(QString()), QString());
  }

  // A save still being written when the editor must write at once (the pane closing) is
  // waited for: a new note is stored once, with the newest text.
  void flushWaitsForTheSaveBeingWritten() {
    holdLocation = true;
    workspace->composeNew();
    waitLoaded();
    typeAtEnd("Draft");
    QTRY_COMPARE(core->markdown(), QString("# Draft"));
    bool saved = false;
    core->persistNote([&saved] { saved = true; });
    // Waits until the save has reached its location request, so the words typed next are certain
    // to be newer than the text it took.
    QTRY_VERIFY(bool(releaseLocation));
    typeAtEnd(" two");
    QTRY_COMPARE(core->markdown(), QString("# Draft two"));
    // The save of "# Draft" starts on the writer's thread; the flush comes before its answer.
    releaseLocation();
    core->flushPendingEdit();
    QList<Note> notes = fx->store->listNotes();
    // The flush must reuse the note that the running save creates; a second insert would give two
    // notes.
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.first().body, std::optional<QString>("# Draft two"));
    // The callback of the overtaken save still runs. The store is read again after it, because a
    // late answer must not add a note or bring back the older text.
    QTRY_VERIFY(saved);
    notes = fx->store->listNotes();
    QCOMPARE(notes.size(), 1);
    QCOMPARE(core->noteId(), std::optional<QString>(notes.first().id));
  }

  // The completion lists reach the page, read again only once the store changed.
  void completionListsFollowTheStore() {
    const Note first = addNote("# One", {"work/plans"});
    const Note second = addNote("# Two");
    // Reads the page's suggestion list. Callers split it at the commas, so "home" matches only a
    // whole entry and not a part of a longer tag.
    const auto options = [this] {
      return eval("[...document.querySelectorAll('#tag-options option')].map(o => o.value).join(',')").toString();
    };
    openNote(first.id);
    QTRY_VERIFY(options().split(',').contains("work/plans"));
    QVERIFY(!options().split(',').contains("home"));
    addNote("# Three", {"home"});
    // The tag was added directly to the store, and loading another note is the point where the
    // page receives the new list.
    openNote(second.id);
    QTRY_VERIFY(options().split(',').contains("home"));
  }

  void collaborationFlagIsResetByTheNextLoad() {
    const Note a = addNote("# A");
    const Note b = addNote("# B");
    openNote(a.id);
    pageCalls("collabActive", {true});
    QVERIFY(core->collabActive());
    typeAtEnd("x");
    QTRY_COMPARE(core->markdown(), QString("# Ax"));
    // While live, the note's saves write nothing.
    QVERIFY(TestWait::until([&] { return !core->saving(); }));
    // A forced save is also held back while the session is live, so the store can be compared at
    // once.
    core->persistNote();
    QCOMPARE(fx->store->getNote(a.id)->body, std::optional<QString>("# A"));
    // Leaving the note ends its session: what was typed live is stored, and the next
    // note is edited normally.
    openNote(b.id);
    // The switch itself writes the live text, so it is stored as soon as the next note is loaded.
    QCOMPARE(fx->store->getNote(a.id)->body, std::optional<QString>("# Ax"));
    QVERIFY(!core->collabActive());
    // An ordinary autosave in the next note shows that saving is really on again, beyond the flag
    // being false.
    typeAtEnd("y");
    QTRY_COMPARE(fx->store->getNote(b.id)->body, std::optional<QString>("# By"));
    // Quitting ends a live session too, and keeps what was typed in it.
    pageCalls("collabActive", {true});
    typeAtEnd("z");
    QTRY_COMPARE(core->markdown(), QString("# Byz"));
    core->flushBeforeQuit();
    QCOMPARE(fx->store->getNote(b.id)->body, std::optional<QString>("# Byz"));
  }

  // Each row gets its own setup, so the list of opened addresses starts empty and the expected
  // count is 1 or 0.
  void openAttachmentLeavesTheAppOnlyForWebAndMail_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://example.com/a" << true;
    QTest::newRow("http") << "http://example.com/a" << true;
    QTest::newRow("mailto") << "mailto:me@example.com" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("other program") << "ssh://host" << false;
  }
  void openAttachmentLeavesTheAppOnlyForWebAndMail() {
    QFETCH(QString, url);
    QFETCH(bool, opens);
    pageCalls("openAttachment", {url});
    // The handler has finished when pageCalls returns, so a refused address shows at once as a
    // count of 0.
    QCOMPARE(opened.size(), opens ? 1 : 0);
  }

  void noteLinksOpenTheNoteOrSaySoWhenGone() {
    const Note a = addNote("# A");
    QSignalSpy messages(core.get(), &EditorCore::message);
    // The app's own note address is handled inside: it changes the selection and is not passed to
    // the external link hook.
    pageCalls("openAttachment", {"corvel://note/" + a.id, "A"});
    QCOMPARE(workspace->selectedNoteId(), std::optional<QString>(a.id));
    // A well-formed link whose note is not in the store gives the user a message instead.
    pageCalls("openAttachment", {"corvel://note/01HGONE000000000000000000"});
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QString("That linked note no longer exists."));
  }

  void handlerArguments() {
    const Note a = addNote("# A");
    const Note b = addNote("# B");
    int adjacent = 0;
    workspace->selectAdjacentHandler.set([&](int step) { adjacent = step; });
    // Fractions are cut towards zero: 0.7 gives 0, and -1.9 gives -1, not -2.
    pageCalls("navNote", {0.7});
    QCOMPARE(adjacent, 0);
    pageCalls("navNote", {-1.9});
    QCOMPARE(adjacent, -1);
    // Text is not taken as a number, so "1" leaves the last step at -1.
    pageCalls("navNote", {"1"});
    QCOMPARE(adjacent, -1);
    // Only the JSON value true switches a mark on; the text "true" does not count, so "code" is
    // missing from the set.
    pageCalls("activeMarks", {QJsonObject{{"bold", true}, {"italic", false}, {"code", "true"}}});
    QCOMPARE(core->activeMarks(), QSet<QString>{"bold"});
    openNote(a.id);
    pageCalls("tagAdd", {"x"});
    // A title of spaces becomes "Untitled", and the new note takes over the tag "x" just given to
    // the open one. With the two notes above that makes three.
    pageCalls("createNote", {"  "});
    QTRY_COMPARE(fx->store->listNotes().size(), 3);
    bool found = false;
    for (const Note& n : fx->store->listNotes())
      if (n.body == std::optional<QString>("# Untitled")) found = n.tags == QStringList{"x"};
    QVERIFY(found);
    Q_UNUSED(b);
  }

  void linkedTaskToggleStoresTheStatus() {
    const Note task = addNote("# Call Bob");
    fx->store->setNoteTaskLocal(task.id, QString("todo"));
    const Note note = addNote("# Plan\n\n[Call Bob](corvel://note/" + task.id + ")");
    openNote(note.id);
    // The box appears only after the page has learned that the linked note is a task, so it has to
    // be waited for before the click.
    QTRY_COMPARE(eval("document.querySelectorAll('input.linked-task').length").toInt(), 1);
    eval("document.querySelector('input.linked-task').click()");
    QTRY_COMPARE(fx->store->getNote(task.id)->status, std::optional<QString>("done"));
    QVERIFY(kicks >= 1);
  }
};

// Q_OBJECT is used in a source file here, so the generated moc code has to be included below,
// after the class it describes.
CORVEL_WEBENGINE_TEST_MAIN(TestEditorCore)
#include "tst_editor_core.moc"
