// test-options: WEBENGINE XSERVER LOADED TIMEOUT 300 LIBS corvel_runner corvel_app_harness Qt6::WebEngineWidgets
// The formatting bar's link button as a person uses it, through the X server: a click
// on it asks for the address in the app's own dialog, the typed address and Enter link
// the selection (or go in at the body's caret, never into the title), Escape leaves the
// note as it was, and nothing typed meanwhile reaches the note.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/screens/editor/editor_toolbar.h"
#include "app/services/editor_page_bridge.h"
#include "app/state/editor_core.h"
#include "app/widgets/dialog_card.h"
#include "x_app_env.h"

namespace {
const QString kBody = QStringLiteral("# Keep me\n\nsome word here");
}  // namespace

class TestEditorLinkButton : public QObject {
  Q_OBJECT

  std::unique_ptr<XApp> _x;

  // A new note with `body`, open in the editor with nothing over it.
  bool reopen(const QString& body) {
    XApp& x = *_x;
    while (ModalLayer* left = x.layer()) left->finish(std::nullopt);
    if (!TestWait::until([&] { return !x.app.window()->findChild<ModalLayer*>(); }, 5000)) return false;
    x.noteId = x.app.store()->upsertNoteLocal(body, {}).id;
    x.app.workspace().bumpRevision();
    return x.app.openNote(x.noteId) && TestWait::until([&] { return x.markdown() == body; }, 20000);
  }
  // The page's selection, from `from` to `to` (one caret when equal), the page focused.
  bool place(int from, int to) {
    _x->app.core()->refocusEditor();
    const QString script = QStringLiteral("(function () { const ed = document.querySelector('.doc').editor;"
                                          " ed.commands.focus(); ed.commands.setTextSelection({ from: %1, to: %2 });"
                                          " const s = ed.state.selection;"
                                          " return ed.view.hasFocus() && s.from === %1 && s.to === %2; })()")
                               .arg(from)
                               .arg(to);
    // The page takes the keyboard once the app has handed it the focus.
    return TestWait::until([&] { return _x->app.eval(script).toBool(); }, 10000);
  }
  // Where `text` starts in the page's document.
  int positionOf(const QString& text) {
    return _x->app
        .eval(QStringLiteral("(function (wanted) { let at = -1;"
                             " document.querySelector('.doc').editor.state.doc.descendants((node, pos) => {"
                             "   if (at < 0 && node.isText && node.text.includes(wanted)) at = pos + node.text.indexOf(wanted);"
                             "   return at < 0; });"
                             " return at; })(%1)")
                  .arg(EditorPageBridge::jsonLiteral(text)))
        .toInt();
  }
  QToolButton* linkButton() const { return _x->app.editor()->toolbar()->button(QStringLiteral("Link")); }
  // The dialog the link button opened, settled, its field holding the keyboard.
  QLineEdit* openDialog() {
    XApp& x = *_x;
    x.x.click(linkButton());
    if (!TestWait::until([&] { return x.layer() && x.layer()->isSettled(); }, 10000)) return nullptr;
    auto* field = x.layer()->findChild<QLineEdit*>(QStringLiteral("linkAddress"));
    return field && TestWait::until([&] { return field->hasFocus(); }, 5000) ? field : nullptr;
  }
  QString stored() const { return _x->app.store()->getNote(_x->noteId)->body.value_or(QString()); }

 private slots:
  void initTestCase() {
    _x = std::make_unique<XApp>();
    QVERIFY2(_x->start(kBody), "the app did not come up in the X server");
  }
  void cleanupTestCase() { _x.reset(); }

  // Where the caret or the selection stands when the button is clicked, what is typed
  // into the dialog before Enter, and the stored Markdown after.
  void enterLinks_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::newRow("selected word") << "word" << "example.com/a" << "# Keep me\n\nsome [word](https://example.com/a) here";
    QTest::newRow("whole address typed over the selected scheme")
        << "word" << "ctrl+a mailto:ada@example.com" << "# Keep me\n\nsome [word](mailto:ada@example.com) here";
    QTest::newRow("caret in the body")
        << "^word" << "example.com/a" << "# Keep me\n\nsome <https://example.com/a>word here";
    QTest::newRow("caret in the title, never in the body")
        << "title" << "example.com/a" << "# Keep me\n\nsome word here <https://example.com/a>";
    QTest::newRow("caret in the title after one in the body")
        << "^word title" << "example.com/a" << "# Keep me\n\nsome <https://example.com/a>word here";
    QTest::newRow("selection in the title") << "Keep" << "example.com/a"
                                            << "# Keep me\n\nsome word here <https://example.com/a>";
  }
  void enterLinks() {
    QFETCH(QString, place);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    XApp& x = *_x;
    QVERIFY(reopen(kBody));
    for (const QString& step : place.split(QLatin1Char(' '))) {
      if (step == QLatin1String("title")) {
        QVERIFY(this->place(3, 3));
      } else if (step.startsWith(QLatin1Char('^'))) {
        const int at = positionOf(step.mid(1));
        QVERIFY(at > 0 && this->place(at, at));
      } else {
        const int at = positionOf(step);
        QVERIFY(at > 0 && this->place(at, at + int(step.size())));
      }
    }
    QLineEdit* field = openDialog();
    QVERIFY(field);
    // Over the editor, not the middle of the window.
    QWidget* pane = x.app.editor();
    const QRect paneRect(pane->mapTo(x.app.window(), QPoint(0, 0)), pane->size());
    const QRect card = x.layer()->contentRect();
    QVERIFY2(paneRect.contains(card) && qAbs(card.center().x() - paneRect.center().x()) <= 1,
             qPrintable(QStringLiteral("card at %1,%2 over the editor at %3,%4 %5x%6")
                            .arg(card.x()).arg(card.y()).arg(paneRect.x()).arg(paneRect.y())
                            .arg(paneRect.width()).arg(paneRect.height())));
    // The scheme is there, the caret after it.
    QCOMPARE(field->text(), QStringLiteral("https://"));
    QCOMPARE(field->cursorPosition(), 8);
    QVERIFY(!field->hasSelectedText());
    if (typed.startsWith(QLatin1String("ctrl+a "))) {
      x.x.key(QStringLiteral("ctrl+a"));
      typed = typed.mid(7);
    }
    x.x.type(typed);
    x.x.key(QStringLiteral("Return"));
    QTRY_VERIFY(!x.layer());
    QTRY_COMPARE(x.markdown(), after);
    QVERIFY(x.app.waitSaved(15000));
    QTRY_COMPARE(stored(), after);
    // The keyboard is the note's again.
    QTRY_VERIFY(x.view()->focusProxy()->hasFocus());
  }

  // Escape, Cancel and a click outside (which leaves the card open) leave the note as it was; what was typed into the
  // dialog, and the window's keys, reached neither the note nor the window.
  void cancelChangesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("click outside") << "outside";
  }
  void cancelChangesNothing() {
    QFETCH(QString, how);
    XApp& x = *_x;
    QVERIFY(reopen(kBody));
    const int at = positionOf(QStringLiteral("word"));
    QVERIFY(at > 0 && place(at, at + 4));
    QLineEdit* field = openDialog();
    QVERIFY(field);
    ModalLayer* layer = x.layer();
    x.x.type(QStringLiteral("zq"));
    x.x.key(QStringLiteral("ctrl+n"));
    x.x.key(QStringLiteral("Delete"));
    x.x.settle(200);
    QCOMPARE(field->text(), QStringLiteral("https://zq"));
    QCOMPARE(x.layer(), layer);
    QVERIFY(!x.app.workspace().composingNew());
    if (how == QLatin1String("Cancel")) x.x.click(layer->findChild<QPushButton*>(QStringLiteral("cancelButton")));
    else if (how == QLatin1String("outside")) {
      // A stray click keeps what was typed: the card stays, and Escape then closes it.
      x.x.clickAt(x.outside(layer->contentRect()));
      x.x.settle(200);
      QCOMPARE(x.layer(), layer);
      QCOMPARE(field->text(), QStringLiteral("https://zq"));
      x.x.key(QStringLiteral("Escape"));
    } else x.x.key(how);
    QTRY_VERIFY(!x.layer());
    QVERIFY(x.app.waitSaved(15000));
    QCOMPARE(x.markdown(), kBody);
    QCOMPARE(stored(), kBody);
    QCOMPARE(x.app.workspace().selectedNoteId(), std::optional<QString>(x.noteId));
  }

  // The page is not held while the dialog asks: it answers the app, is not taken for
  // stuck however long the question stays open, and the answer still lands.
  void thePageGoesOnWhileAsked() {
    XApp& x = *_x;
    QVERIFY(reopen(kBody));
    const int at = positionOf(QStringLiteral("word"));
    QVERIFY(at > 0 && place(at, at + 4));
    QSignalSpy renewed(x.app.core()->bridge(), &EditorPageBridge::pageRenewed);
    x.app.core()->bridge()->watchResponsiveness(100, 3);
    QVERIFY(openDialog());
    // Ten times the rounds the watch allows a silent page.
    x.x.settle(3000);
    QCOMPARE(x.app.eval(QStringLiteral("1 + 1")).toInt(), 2);
    x.x.type(QStringLiteral("example.com/late\n"));
    QTRY_VERIFY(!x.layer());
    QTRY_COMPARE(x.markdown(), QStringLiteral("# Keep me\n\nsome [word](https://example.com/late) here"));
    QCOMPARE(renewed.count(), 0);
    x.app.core()->bridge()->watchResponsiveness(EditorCore::kPagePingMs, EditorCore::kPageStuckPings);
  }

  // On a link the button takes it away and asks nothing.
  void onALinkTheButtonUnlinks() {
    XApp& x = *_x;
    QVERIFY(reopen(QStringLiteral("# Keep me\n\nsome [word](https://example.com/a) here")));
    const int at = positionOf(QStringLiteral("word"));
    QVERIFY(at > 0 && place(at + 2, at + 2));
    QTRY_VERIFY(x.app.editor()->toolbar()->isLit(QStringLiteral("Link")));
    x.x.click(linkButton());
    QTRY_COMPARE(x.markdown(), kBody);
    QVERIFY(!x.layer());
    QVERIFY(x.app.waitSaved(15000));
    QTRY_COMPARE(stored(), kBody);
  }
};

CORVEL_APP_TEST_MAIN(TestEditorLinkButton)
#include "tst_editor_link_button.moc"
