// test-options: WEBENGINE TIMEOUT 300
// The editor pane around the real page: its layers, the cover guard, focus and closing.
#include <QLabel>
#include <QWebEngineView>

#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/state/workspace_controller.h"
#include "support/editor_page_harness.h"
#include "support/recording_messenger.h"
#include "support/store_fixture.h"
#include "support/test_wait.h"

// Drives an editor pane with its real web page, over a fresh store and workspace controller for
// each test. Selections go in through the workspace, before or after the pane is built; the pane's
// core loads them into the page, and the tests check the result in the pane's widgets, the page's
// DOM or the store. Page work is asynchronous, so tests wait for a load to finish before they read
// or type.
class TestEditorPane : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<StoreFixture> fx;
  std::unique_ptr<WorkspaceController> workspace;
  std::unique_ptr<EditorPane> pane;
  int kicks = 0;

  EditorCore* core() { return pane->core(); }
  QVariant eval(const QString& script) { return evalIn(core()->bridge()->page(), script); }
  // Loaded means that the key in the page equals the key selected now and that no load is running.
  // Comparing the keys keeps a finished load of the previous selection from passing for the new
  // one.
  void waitLoaded() {
    QTRY_VERIFY_WITH_TIMEOUT(core()->loadedKey() && *core()->loadedKey() == core()->selectionKey() &&
                                 !core()->loadingSelection(),
                             30000);
  }
  void makePane() {
    EditorCore::Hooks hooks;
    hooks.kickAfterLocalWrite = [this] { ++kicks; };
    pane = std::make_unique<EditorPane>(nullptr, fx->store, nullptr, workspace.get(), false, nullptr, hooks);
    pane->resize(900, 700);
    pane->show();
  }

 private slots:
  void init() {
    fx = std::make_unique<StoreFixture>();
    workspace = std::make_unique<WorkspaceController>();
    kicks = 0;
  }
  void cleanup() {
    // The pane holds plain pointers to the workspace and the store, so it must go before both.
    pane.reset();
    workspace.reset();
    fx.reset();
  }

  void placeholderSpinnerAndTitle() {
    // The first heading is empty, so the title comes from the next one, with its surrounding
    // spaces trimmed: "Groceries".
    const Note note = fx->store->upsertNoteLocal("##\n\n## Groceries  \n\nmilk", {"a", "b"});
    workspace->selectNote(note.id);
    makePane();
    // Selected before the page is ready: the spinner, not the placeholder.
    QVERIFY(pane->spinnerShown());
    QVERIFY(!pane->placeholderShown());
    waitLoaded();
    QVERIFY(!pane->spinnerShown());
    QCOMPARE(pane->titleBarText(), QString("Groceries"));
    QCOMPARE(pane->tagPillCount(), 2);
    workspace->clearSelection();
    // An empty selection has a key of its own to load, so the same wait applies.
    waitLoaded();
    QVERIFY(pane->placeholderShown());
    bool found = false;
    for (QLabel* l : pane->findChildren<QLabel*>())
      if (l->text() == QString::fromUtf8("Select a note, or \xEF\xBC\x8B to write one")) found = true;
    QVERIFY(found);
  }

  void deletedLinkedNoteIsToldInTheMessageBar() {
    makePane();
    waitLoaded();
    auto* endpoint = core()->bridge()->findChild<EditorChannelEndpoint*>();
    // Calls the endpoint directly, with a note id that the new store does not hold. The message is
    // read without a wait, so it must be set within this call.
    endpoint->call(1, "openAttachment", {"corvel://note/01HGONE000000000000000000"});
    QCOMPARE(pane->messageText(), QString("That linked note no longer exists."));
  }

  void coverGuardFollowsTheWorkspace() {
    makePane();
    waitLoaded();
    workspace->setMapView(true);
    // The class is polled because the page changes on its own time.
    QTRY_COMPARE(eval("document.body.classList.contains('cover-guard')").toBool(), true);
    QVERIFY(pane->webView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    workspace->setMapView(false);
    QTRY_COMPARE(eval("document.body.classList.contains('cover-guard')").toBool(), false);
    QVERIFY(!pane->webView()->testAttribute(Qt::WA_TransparentForMouseEvents));
  }

  void editorFocusIsReportedAndHandedToTheWindow() {
    RecordingMessenger messenger;
    pane = std::make_unique<EditorPane>(nullptr, fx->store, nullptr, workspace.get(), false, &messenger);
    pane->resize(900, 700);
    pane->show();
    QTRY_VERIFY_WITH_TIMEOUT(core()->editorReady(), 30000);
    // The page is made after the window's first frame: the keyboard focus is given to it
    // as the window gives it when asked.
    pane->webView()->setFocus();
    workspace->composeNew();
    waitLoaded();
    QTRY_VERIFY(workspace->editorFocused());
    QTRY_VERIFY(!messenger.callsOn("corvel/window").isEmpty());
    QCOMPARE(messenger.callsOn("corvel/window").last().method, QString("focusEditor"));
  }

  void closingThePaneSavesThePendingEdit() {
    const Note note = fx->store->upsertNoteLocal("# Draft", {});
    workspace->selectNote(note.id);
    makePane();
    waitLoaded();
    eval("document.querySelector('.doc').focus()");
    // The caret lands at the end of the title, so typing "s" turns "# Draft" into "# Drafts".
    evalIn(core()->bridge()->page(), EditorPageBridge::encodeCall("focusTitle", {}));
    // Keys go to the focus proxy, the inner widget that takes the view's input.
    QTest::keyClicks(pane->webView()->focusProxy(), "s");
    QTRY_COMPARE(core()->markdown(), QString("# Drafts"));
    // The store is read right after this, so the edit must be saved by the time the destructor
    // returns.
    pane.reset();
    QCOMPARE(fx->store->getNote(note.id)->body, std::optional<QString>("# Drafts"));
  }
};

CORVEL_WEBENGINE_TEST_MAIN(TestEditorPane)
#include "tst_editor_pane.moc"
