// test-options: WEBENGINE XSERVER TIMEOUT 600 LIBS corvel_runner corvel_app_harness
// Notes too large for the editor page, and a page that stops answering, in the whole
// application with real input: neither ever holds up typing, in the note itself or in
// the next one, and what is typed reaches the store.
#include <QJsonDocument>
#include <QInputDialog>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/find_bar.h"
#include "app/screens/editor/plain_note_view.h"
#include "app/state/editor_core.h"
#include "app/state/workspace_controller.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/test_wait.h"
#include "support/x_input.h"

namespace {

// The 110,000 lines of the note that froze the page, after a head of characters a text
// view could bend (non-breaking spaces, tabs, trailing blanks, beyond the basic plane),
// and without a line break at the end.
QString largeText() {
  QString text = QStringLiteral("# Large note\n\ta\u00a0b  \n\U0001F600 \u4e2d\u6587\n");
  text.reserve(110000 * 37 + 100);
  for (int i = 0; i < 110000; ++i) text += QStringLiteral("Line of text with #tag and [[link]]\n");
  text += QStringLiteral("the end");
  return text;
}

}  // namespace

class TestEditorLargeNote : public QObject {
  Q_OBJECT

  std::unique_ptr<AppHarness> app;
  XInput x;
  QString large;
  Note largeNote;
  Note small;

  EditorCore* core() const { return app->core(); }
  PlainNoteView* plain() const { return app->editor()->plainView(); }
  // The Markdown the page holds, as it would save it.
  QString pageMarkdown() const {
    const QJsonDocument pair = QJsonDocument::fromJson(app->eval(QStringLiteral("getDocPair()")).toString().toUtf8());
    return pair.object().value(QStringLiteral("md")).toString();
  }
  QString storedBody(const QString& id) const { return app->store()->getNote(id)->body.value_or(QString()); }
  // Clicks into the page's first line of text and types `text` at the note's end.
  void typeInPage(const QString& text) {
    const QVariant rect = app->eval(QStringLiteral(
        "(() => { const r = document.querySelector('.doc p, .doc h1').getBoundingClientRect();"
        " return [r.left + 8, r.top + r.height / 2]; })()"));
    const QVariantList at = rect.toList();
    QCOMPARE(at.size(), 2);
    x.click(app->editor()->webView(), QPoint(int(at[0].toDouble()), int(at[1].toDouble())));
    QVERIFY(TestWait::until([&] { return app->workspace().editorFocused(); }, 10000));
    x.key(QStringLiteral("ctrl+End"));
    x.type(text);
  }

 private slots:
  void initTestCase() {
    QVERIFY2(x.ok(), "no X server with XTest");
    app = std::make_unique<AppHarness>();
    QVERIFY(app->startToEditor());
    QVERIFY(x.activate(app->window()));
    large = largeText();
    LocalStore::UpsertOptions withJson;
    // Document JSON of an older, shorter version: the plain view's save must not keep it.
    withJson.bodyJson = QStringLiteral(R"({"type":"doc","content":[]})");
    largeNote = app->store()->upsertNoteLocal(large, {}, withJson);
    small = app->store()->upsertNoteLocal(QStringLiteral("# Small\n\nbody"), {});
    app->workspace().bumpRevision();
  }
  void cleanupTestCase() { app.reset(); }

  // The large note opens in the plain-text view, with its line, and the page never gets
  // it (the find bar open over the note before closes: it would search the page); the
  // next note opens in the page and takes what is typed into it.
  void typingAfterTheLargeNote() {
    QVERIFY(app->openNote(small.id));
    x.click(app->editor()->webView());
    x.key(QStringLiteral("ctrl+f"));
    QVERIFY(TestWait::until([&] { return app->editor()->findBar() != nullptr; }, 10000));
    QVERIFY(app->openNote(largeNote.id));
    QVERIFY(TestWait::until([&] { return app->editor()->findBar() == nullptr; }, 10000));
    QVERIFY(core()->plainView());
    QVERIFY(plain()->isVisible());
    QVERIFY(plain()->why().contains(QStringLiteral("plain text")));
    QVERIFY(plain()->why().contains(QStringLiteral("110,004 lines")));
    QVERIFY(TestWait::until([&] { return !plain()->loading(); }, 60000));
    QCOMPARE(plain()->text(), large);
    QCOMPARE(pageMarkdown(), QString());

    QVERIFY(app->openNote(small.id));
    QVERIFY(!core()->plainView());
    QVERIFY(!plain()->isVisible());
    typeInPage(QStringLiteral(" typed after"));
    QTRY_VERIFY_WITH_TIMEOUT(storedBody(small.id).contains(QStringLiteral(" typed after")), 20000);
    QCOMPARE(storedBody(largeNote.id), large);
  }

  // Typed into the plain-text view, the large note is stored as it was with just those
  // keys where they were typed: every other character as it was, its document JSON gone.
  void plainEditKeepsEveryByte() {
    QVERIFY(app->openNote(largeNote.id));
    QVERIFY(core()->plainView());
    QPlainTextEdit* edit = plain()->editor();
    x.click(edit->viewport(), QPoint(40, 30));
    QVERIFY(TestWait::until([&] { return edit->hasFocus(); }, 10000));
    const int at = edit->textCursor().position();
    x.type(QStringLiteral("typed"));
    QVERIFY(TestWait::until([&] { return plain()->text().size() == large.size() + 5; }, 10000));
    QVERIFY(app->waitSaved(30000));
    const std::optional<Note> stored = app->store()->getNote(largeNote.id);
    QString expected = large;
    expected.insert(at, QStringLiteral("typed"));
    QCOMPARE(stored->body.value_or(QString()).toUtf8(), expected.toUtf8());
    QCOMPARE(stored->bodyJson.value_or(QString()), QString());
    large = expected;
  }

  // A dialog of the page (a prompt, as of an address) holds its script while the
  // user answers, however long: the page is not taken for stuck and made anew under it,
  // and the answer reaches the page.
  void aDialogOfThePageIsNoStall() {
    QVERIFY(app->openNote(small.id));
    QSignalSpy renewed(core()->bridge(), &EditorPageBridge::pageRenewed);
    core()->bridge()->watchResponsiveness(100, 3);
    int roundsSeen = 0;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
      auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      // Held open for ten times the rounds the watch allows a page before it is made anew.
      if (!prompt || ++roundsSeen < 30) return;
      prompt->setTextValue(QStringLiteral("https://example.com/answered"));
      prompt->accept();
    });
    answer.start(100);
    core()->bridge()->page()->runScript(QStringLiteral("window.__answer = window.prompt('Link address', 'https://')"));
    QVERIFY(TestWait::until([&] { return roundsSeen >= 30 && !QApplication::activeModalWidget(); }, 60000));
    QTRY_COMPARE(app->eval(QStringLiteral("window.__answer")).toString(), QStringLiteral("https://example.com/answered"));
    QCOMPARE(renewed.count(), 0);
    core()->bridge()->watchResponsiveness(EditorCore::kPagePingMs, EditorCore::kPageStuckPings);
  }

  // A page held in an endless loop is found out, made anew and shows the open note
  // again, where typing works as before; what it had reported is kept.
  void stuckPageIsRecovered() {
    QVERIFY(app->openNote(small.id));
    const QString before = storedBody(small.id);
    QSignalSpy renewed(core()->bridge(), &EditorPageBridge::pageRenewed);
    QSignalSpy messages(core(), &EditorCore::message);
    core()->bridge()->page()->runScript(QStringLiteral("for (;;) {}"));
    QVERIFY(TestWait::until([&] { return renewed.count() == 1; }, 90000));
    QVERIFY(app->waitEditorLoaded(60000));
    QCOMPARE(qobject_cast<QWebEngineView*>(app->editor()->webView())->page(), qobject_cast<QWebEnginePage*>(core()->bridge()->page()->engineObject()));
    QTRY_VERIFY_WITH_TIMEOUT(pageMarkdown().contains(QStringLiteral("typed after")), 20000);
    QVERIFY(before.contains(QStringLiteral("typed after")));
    bool told = false;
    for (const QList<QVariant>& m : messages) told = told || m.first().toString().contains(QStringLiteral("reloaded"));
    QVERIFY(told);

    typeInPage(QStringLiteral(" after the reload"));
    QTRY_VERIFY_WITH_TIMEOUT(storedBody(small.id).endsWith(QStringLiteral(" after the reload")), 20000);
    QCOMPARE(renewed.count(), 1);
  }
};

CORVEL_APP_TEST_MAIN(TestEditorLargeNote)
#include "tst_editor_large_note.moc"
