// test-options: WEBENGINE TIMEOUT 400 LIBS corvel_app_harness Qt6::WebEngineWidgets
// The formatting toolbar and the find bar of the editor as the application assembles
// them, against the real page.
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWebEngineView>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/editor_toolbar.h"
#include "app/screens/editor/find_bar.h"
#include "app/services/editor_page_bridge.h"
#include "app/state/editor_core.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/tag_pill_fab.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/test_wait.h"

// Drives the toolbar, its menus and the find bar with mouse and key events, then reads the result
// back from the page as Markdown, element counts or field values. One application instance is
// started in initTestCase and shared by the tests, so those that work on the document open a note
// of their own first. The page and the widgets answer each other with a delay, which is why an
// action is followed by a polled check before the next step relies on it.
class TestEditorToolbar : public QObject {
  Q_OBJECT

  std::unique_ptr<AppHarness> app;

  EditorToolbar* toolbar() const { return app->editor()->toolbar(); }
  // Null while the bar is closed. A reopened bar starts afresh, so ask for it each time instead of
  // keeping the pointer.
  FindBar* findBar() const { return app->editor()->findBar(); }
  ModalLayer* topLayer() const { return ModalLayer::topmost(app->window()); }

  // getDocPair() answers with JSON text, which is parsed here for its "md" member. A reply that
  // cannot be parsed gives an empty string.
  QString markdown() const {
    const QJsonObject pair = QJsonDocument::fromJson(app->eval("getDocPair()").toString().toUtf8()).object();
    return pair.value("md").toString();
  }
  // A stored note with this body, open in the editor.
  bool open(const QString& body) {
    const Note note = app->store()->upsertNoteLocal(body, {});
    // The wait runs only if the note could be opened. Callers must check the result, since the
    // later steps need a loaded page.
    return app->openNote(note.id) && app->waitEditorLoaded();
  }
  // Selects the first occurrence of `text` in the document, as a drag over it would.
  void select(const QString& text) {
    app->core()->refocusEditor();
    // Walks the text nodes and keeps the first hit, where pos is the node's place in the document
    // and at the offset inside it. With a heading T followed by a paragraph "word", the heading
    // takes positions 0 to 2 and the paragraph starts at 3, so its text starts at 4 and the range
    // is 4 to 8. Text split over several nodes, for example by bold on half a word, is not found.
    // jsonLiteral supplies the quotes and escapes around the wanted text.
    const QString script = QStringLiteral(R"JS(
      (function (wanted) {
        const ed = document.querySelector(".doc").editor;
        let range = null;
        ed.state.doc.descendants((node, pos) => {
          if (range || !node.isText) return !range;
          const at = node.text.indexOf(wanted);
          if (at >= 0) range = { from: pos + at, to: pos + at + wanted.length };
          return false;
        });
        if (!range) return false;
        ed.commands.focus();
        ed.commands.setTextSelection(range);
        return true;
      })(%1))JS").arg(EditorPageBridge::jsonLiteral(text));
    // QVERIFY leaves a function with a plain return, so it fits only void helpers such as this
    // one. The helpers that return bool leave the check to the test.
    QVERIFY(app->eval(script).toBool());
    // The script's focus call happens inside the page, and the workspace may learn of it later.
    // Wait, so that the next click or key finds the editor focused.
    QTRY_VERIFY(app->workspace().editorFocused());
  }
  // The address the link button asks for, given in its dialog.
  void answerLinkAddress(const QString& address) {
    // The dialog opens some time after the button press, and its field is looked up only once the
    // layer has settled.
    QVERIFY(TestWait::until([&] { return topLayer() && topLayer()->isSettled(); }, 5000));
    auto* field = topLayer()->findChild<QLineEdit*>(QStringLiteral("linkAddress"));
    QVERIFY(field);
    field->setText(address);
    QTest::keyClick(field, Qt::Key_Return);
  }
  // A synthetic click goes straight to the widget it is given, so existence and visibility are
  // checked first to keep the test to what a user could press.
  void press(QAbstractButton* button) {
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Returns false if no menu settles within five seconds, if the top layer holds something other
  // than an ActionsCard, or if no row has the label.
  bool chooseInMenu(const QString& label) {
    if (!TestWait::until([&] { return topLayer() && topLayer()->isSettled(); }, 5000)) return false;
    auto* card = qobject_cast<ActionsCard*>(topLayer()->content());
    if (!card) return false;
    for (PopupRow* row : card->rows())
      if (row->action().label == label) {
        // Returns right after the click, because choosing a row may close the menu whose rows are
        // being walked.
        QTest::mouseClick(row, Qt::LeftButton);
        return true;
      }
    return false;
  }

 private slots:
  void initTestCase() {
    app = std::make_unique<AppHarness>();
    QVERIFY(app->startToEditor());
  }
  void cleanupTestCase() { app.reset(); }

  void init() {
    // Runs before every test and every data row. A test that stopped halfway can leave the bar
    // open, and an open bar hides the toolbar the next test needs.
    if (findBar()) app->core()->closeFind();
    QTRY_VERIFY(!findBar());
  }

  void barHoldsEveryButtonInOrder() {
    QVERIFY(open("# Order\n\ntext"));
    QStringList tips;
    // Separators are items with an empty label. They are written as a bar here, so the grouping is
    // compared along with the order.
    for (const EditorToolbar::Item& item : EditorToolbar::items()) tips << (item.label.isEmpty() ? "|" : item.label);
    QCOMPARE(tips.join(','), QString("Outdent,Indent,|,Heading,|,Bold,Italic,Strikethrough,Highlight,|,List,"
                                     "Checklist,Quote,|,Link,Code block,Table,Attach,|,Markdown source"));
    QVERIFY(toolbar()->isVisible());
    QVERIFY(toolbar()->width() <= EditorToolbar::kMaxWidth);
    // The desktop's wide layout has no on-screen keyboard, so no keyboard button.
    QVERIFY(!toolbar()->keyboardButton()->isVisible());
  }

  // Where the system shows an on-screen keyboard (compact layouts), the button at the end
  // toggles it and says which way.
  void keyboardButtonFollowsTheKeyboard() {
    int toggles = 0;
    // A bar of its own, outside the application, so the keyboard state can be set by hand.
    EditorToolbar bar([](const QString&) {}, {}, {});
    bar.setKeyboardToggle([&] { ++toggles; }, false);
    // This bar is never shown, so isVisible() would be false for its children in any case.
    // isHidden() tells whether the button itself was hidden.
    QVERIFY(!bar.keyboardButton()->isHidden());
    QCOMPARE(bar.keyboardButton()->toolTip(), QString("Show keyboard"));
    bar.keyboardButton()->click();
    QCOMPARE(toggles, 1);
    // Setting the toggle again replaces the callback and the state together. The flag says whether
    // the keyboard is showing now, and the tip names the opposite action.
    bar.setKeyboardToggle([&] { ++toggles; }, true);
    QCOMPARE(bar.keyboardButton()->toolTip(), QString("Hide keyboard"));
    // An empty callback means there is no keyboard to toggle, so the button goes away.
    bar.setKeyboardToggle({}, false);
    QVERIFY(bar.keyboardButton()->isHidden());
  }

  // Each button's command with the word "word" selected, and the Markdown after.
  void buttonsFormatTheDocument_data() {
    QTest::addColumn<QString>("body");
    // Must equal the label of an entry in EditorToolbar::items(), because the test looks the item
    // up by it and uses the result directly.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("after");
    QTest::newRow("bold") << "# T\n\nword" << "Bold" << "# T\n\n**word**";
    QTest::newRow("italic") << "# T\n\nword" << "Italic" << "# T\n\n*word*";
    QTest::newRow("strike") << "# T\n\nword" << "Strikethrough" << "# T\n\n~~word~~";
    QTest::newRow("highlight") << "# T\n\nword" << "Highlight" << "# T\n\n==word==";
    QTest::newRow("heading") << "# T\n\nword" << "Heading" << "# T\n\n## word";
    QTest::newRow("list") << "# T\n\nword" << "List" << "# T\n\n- word";
    QTest::newRow("checklist") << "# T\n\nword" << "Checklist" << "# T\n\n- [ ] word";
    QTest::newRow("quote") << "# T\n\nword" << "Quote" << "# T\n\n> word";
    QTest::newRow("code block") << "# T\n\nword" << "Code block" << "# T\n\n```\nword\n```";
    QTest::newRow("link") << "# T\n\nword" << "Link" << "# T\n\n[word](https://example.com/a)";
    // An item can only be nested under one before it, so the list starts with another item.
    QTest::newRow("indent") << "# T\n\n- a\n- word" << "Indent" << "# T\n\n- a\n  - word";
    QTest::newRow("outdent") << "# T\n\n- a\n  - word" << "Outdent" << "# T\n\n- a\n- word";
  }
  void buttonsFormatTheDocument() {
    QFETCH(QString, body);
    QFETCH(QString, button);
    QFETCH(QString, after);
    QVERIFY(open(body));
    select("word");
    press(toolbar()->button(button));
    // The link button changes nothing until its dialog has an address, so the dialog must be
    // answered before the Markdown is compared.
    if (button == QLatin1String("Link")) answerLinkAddress(QStringLiteral("https://example.com/a"));
    QTRY_COMPARE(markdown(), after);
    // The mark at the cursor lights its button, and only that one.
    const EditorToolbar::Item item = *std::find_if(EditorToolbar::items().begin(), EditorToolbar::items().end(),
                                                   [&](const EditorToolbar::Item& i) { return i.label == button; });
    // Items without an activeKey have no lit state to wait for, such as those that only perform an
    // action.
    if (!item.activeKey.isEmpty()) QTRY_VERIFY(toolbar()->isLit(button));
    // These four act on the document without describing the text at the cursor, so they stay dark
    // in every row, even right after being pressed.
    for (const char* never : {"Outdent", "Indent", "Table", "Attach"}) QVERIFY(!toolbar()->isLit(never));
    QVERIFY(!toolbar()->isLit("Markdown source"));
  }

  void sourceButtonTogglesTheSourceView() {
    QVERIFY(open("# Source\n\n**bold**"));
    press(toolbar()->button("Markdown source"));
    // The source field is already in the page and is only hidden or shown, so its hidden property
    // tells which view is active.
    QTRY_VERIFY(!app->eval("document.getElementById('source').hidden").toBool());
    QCOMPARE(app->eval("document.getElementById('source').value").toString(), QString("# Source\n\n**bold**"));
    // The button lights separately from the view change, so it gets its own wait.
    QTRY_VERIFY(toolbar()->isLit("Markdown source"));
    press(toolbar()->button("Markdown source"));
    QTRY_VERIFY(app->eval("document.getElementById('source').hidden").toBool());
    QTRY_VERIFY(!toolbar()->isLit("Markdown source"));
  }

  // Without a server the menu still offers the drawings beside the file rows.
  void attachOpensTheAttachMenu() {
    QVERIFY(open("# Attach"));
    press(toolbar()->button("Attach"));
    QVERIFY(TestWait::until([&] { return topLayer() && topLayer()->isSettled(); }, 5000));
    auto* card = qobject_cast<ActionsCard*>(topLayer()->content());
    QVERIFY(card);
    QStringList rows;
    for (PopupRow* row : card->rows()) rows << row->action().label;
    QCOMPARE(rows, QStringList({"Choose Image", "Choose File", "Sketch", "Pixel Drawing"}));
    // Finishing with no value closes the menu without a choice, so the document must come out
    // unchanged.
    topLayer()->finish(std::nullopt);
    QTRY_VERIFY(!topLayer());
    QCOMPARE(markdown(), QString("# Attach"));
    // The keys typed next still reach the document.
    QTRY_VERIFY(app->workspace().editorFocused());
    app->type("ed");
    QTRY_COMPARE(markdown().remove("ed"), QString("# Attach"));
  }

  // The Table menu's commands with the cursor in the last cell of a 2 x 2 table.
  void tableMenuCommands_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("after");
    // How many th cells the page has afterwards. A new row leaves the 2 of the starting table, a
    // new column makes 3, and deleting a column leaves 1.
    QTest::addColumn<int>("headerCells");
    const QString table = "| a | b |\n| --- | --- |\n| c | d |";
    QTest::newRow("row below") << "Add row below" << "| a | b |\n| --- | --- |\n| c | d |\n|  |  |" << 2;
    QTest::newRow("row above") << "Add row above" << "| a | b |\n| --- | --- |\n|  |  |\n| c | d |" << 2;
    QTest::newRow("column right") << "Add column right" << "| a | b |  |\n| --- | --- | --- |\n| c | d |  |" << 3;
    QTest::newRow("column left") << "Add column left" << "| a |  | b |\n| --- | --- | --- |\n| c |  | d |" << 3;
    // The cursor is in the only body row, so the header and its separator line remain.
    QTest::newRow("delete row") << "Delete row" << "| a | b |\n| --- | --- |" << 2;
    QTest::newRow("delete column") << "Delete column" << "| a |\n| --- |\n| c |" << 1;
    // Markdown has no table without a header row: only the page's cells change.
    QTest::newRow("toggle header") << "Toggle header row" << table << 0;
    // Alignment belongs to the cursor's column, so only the second separator cell gets its colon.
    QTest::newRow("align left") << "Align left" << "| a | b |\n| --- | :--- |\n| c | d |" << 2;
    QTest::newRow("align center") << "Align center" << "| a | b |\n| --- | :---: |\n| c | d |" << 2;
    QTest::newRow("align right") << "Align right" << "| a | b |\n| --- | ---: |\n| c | d |" << 2;
    QTest::newRow("delete table") << "Delete table" << "" << 0;
  }
  void tableMenuCommands() {
    QFETCH(QString, label);
    QFETCH(QString, after);
    QFETCH(int, headerCells);
    QVERIFY(open("| a | b |\n| --- | --- |\n| c | d |"));
    // Puts the cursor in the second column of the last row, which is what above, below, left and
    // right refer to in the table of commands.
    select("d");
    press(toolbar()->button("Table"));
    QVERIFY(chooseInMenu(label));
    // Both checks are needed. Toggling the header leaves the Markdown as it was, so only the cell
    // count shows that it ran, while adding a row leaves the count at 2 and shows only in the
    // Markdown.
    QTRY_VERIFY(app->eval("document.querySelectorAll('.doc th').length").toInt() == headerCells);
    QTRY_COMPARE(markdown(), after);
  }

  void tableMenuInsertsAndDismisses() {
    QVERIFY(open("# Grid"));
    app->core()->refocusEditor();
    // Puts the cursor in the title, where the letter typed later has to land.
    app->eval("focusTitle()");
    QTRY_VERIFY(app->workspace().editorFocused());
    press(toolbar()->button("Table"));
    // Dismissed: nothing is sent.
    QTRY_VERIFY(topLayer() && topLayer()->isSettled());
    // Each row carries its mark: a grid to insert, plus to add, minus to delete a part, a bin
    // for the table.
    const QHash<QString, AppIcon> marks = {
        {"Insert table", AppIcon::mosaic},      {"Add row below", AppIcon::add},   {"Add row above", AppIcon::add},
        {"Add column right", AppIcon::add},     {"Add column left", AppIcon::add}, {"Delete row", AppIcon::remove},
        {"Delete column", AppIcon::remove},     {"Delete table", AppIcon::deleteOutlined}};
    auto* card = qobject_cast<ActionsCard*>(topLayer()->content());
    QVERIFY(card);
    // Rows not named in the table of marks are passed over. The label is given as the failure
    // message, to tell which row has the wrong icon.
    for (PopupRow* row : card->rows())
      if (marks.contains(row->action().label)) {
        QVERIFY2(row->action().icon == marks.value(row->action().label), qPrintable(row->action().label));
      }
    // The key goes to the menu's content, not to the page, so it is the menu that handles the
    // dismissal.
    QTest::keyClick(topLayer()->content(), Qt::Key_Escape);
    QTRY_VERIFY(!topLayer());
    QCOMPARE(markdown(), QString("# Grid"));
    QTRY_VERIFY(app->workspace().editorFocused());
    app->type("s");
    // The letter lands at the end of the title, so opening and dismissing the menu kept the cursor
    // as well as the focus.
    QTRY_COMPARE(markdown(), QString("# Grids"));
    press(toolbar()->button("Table"));
    QVERIFY(chooseInMenu("Insert table"));
    QTRY_COMPARE(app->eval("document.querySelectorAll('.doc table').length").toInt(), 1);
    // Pins three empty columns with a header row. The text is compared only up to the separator
    // line, so the number of body rows is left open.
    QTRY_VERIFY(markdown().startsWith("# Grids\n\n|  |  |  |\n| --- | --- | --- |\n"));
    QTRY_VERIFY(toolbar()->isVisible());
  }

  void findBarSearchesStepsAndReplaces() {
    // Holds five matches for "cat" when case is ignored and parts of words count: Cats, cat, Cat,
    // cat and the middle of concatenate.
    QVERIFY(open("# Cats\n\ncat Cat cat\n\nconcatenate"));
    // Places the cursor in the last match. The search below still begins at 1/5, so it counts from
    // the start of the document and not from the cursor.
    select("concatenate");
    // Ctrl+F in the page opens the bar with the query focused; the toolbar and the tag pill go.
    app->key(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(findBar() && findBar()->isVisible());
    QTRY_VERIFY(findBar()->queryField()->hasFocus());
    QVERIFY(!toolbar()->isVisible());
    QVERIFY(!app->editor()->findChild<TagPillFab*>()->isVisible());
    // With no query the status is empty, not "No results".
    QCOMPARE(findBar()->statusText(), QString());

    QTest::keyClicks(findBar()->queryField(), "cat");
    QTRY_COMPARE(findBar()->statusText(), QString("1/5"));
    QTRY_COMPARE(app->eval("document.querySelectorAll('.doc .find-match').length").toInt(), 5);
    // The current match carries both classes, so it is also one of the five counted above.
    QCOMPARE(app->eval("document.querySelectorAll('.doc .find-match.current').length").toInt(), 1);
    // Stepping wraps at both ends; Enter is Next.
    press(findBar()->iconButton("Previous"));
    QTRY_COMPARE(findBar()->statusText(), QString("5/5"));
    press(findBar()->iconButton("Next"));
    QTRY_COMPARE(findBar()->statusText(), QString("1/5"));
    QTest::keyClick(findBar()->queryField(), Qt::Key_Return);
    // The second match is the first word of the paragraph, as the first one is inside the title.
    // The single replacement below depends on standing here.
    QTRY_COMPARE(findBar()->statusText(), QString("2/5"));

    // Replace the current match (the first "cat" of the paragraph), then all the others.
    QVERIFY(!findBar()->replaceField()->isVisible());
    press(findBar()->iconButton("Replace"));
    QTRY_VERIFY(findBar()->replaceField()->isVisible());
    QTest::keyClicks(findBar()->replaceField(), "dog");
    press(findBar()->textButton("Replace"));
    // The replaced word no longer matches, so the total drops to 4, and the next match, "Cat",
    // moves up into position 2.
    QTRY_COMPARE(findBar()->statusText(), QString("2/4"));
    QTRY_COMPARE(markdown(), QString("# Cats\n\ndog Cat cat\n\nconcatenate"));
    // Selects the old replacement so that typing overwrites it. Without this the field would hold
    // both words.
    findBar()->replaceField()->selectAll();
    QTest::keyClicks(findBar()->replaceField(), "cow");
    press(findBar()->textButton("All"));
    QTRY_COMPARE(findBar()->statusText(), QString("No results"));
    // The replacement goes in exactly as typed, whatever the case of the match: "Cats" becomes
    // "cows". The earlier "dog" is no match and stays.
    QTRY_COMPARE(markdown(), QString("# cows\n\ndog cow cow\n\nconcowenate"));
    // Replace All is one undo step.
    app->eval("cmd('undo')");
    // "dog" survives because the single replacement was an undo step of its own.
    QTRY_COMPARE(markdown(), QString("# Cats\n\ndog Cat cat\n\nconcatenate"));

    // An empty query clears the status and the highlights.
    findBar()->queryField()->selectAll();
    // The whole query is selected, so one Backspace empties it.
    QTest::keyClick(findBar()->queryField(), Qt::Key_Backspace);
    QTRY_COMPARE(findBar()->statusText(), QString());
    QTRY_COMPARE(app->eval("document.querySelectorAll('.doc .find-match').length").toInt(), 0);

    // Close clears the page's matches and gives the document the focus back.
    QTest::keyClicks(findBar()->queryField(), "con");
    QTRY_COMPARE(findBar()->statusText(), QString("1/1"));
    press(findBar()->iconButton("Close"));
    // Closing makes findBar() null, so nothing after this may go through it.
    QTRY_VERIFY(!findBar());
    QTRY_COMPARE(app->eval("document.querySelectorAll('.doc .find-match').length").toInt(), 0);
    QTRY_VERIFY(app->workspace().editorFocused());
    QVERIFY(toolbar()->isVisible());
  }

  // Escape closes the bar: pressed in the page, and pressed in the bar's field. Each
  // opening starts empty, and Ctrl+F while it is open selects the query again.
  void escapeClosesAndReopeningStartsEmpty() {
    // The query "me" typed below occurs once in this text, which gives the 1/1.
    QVERIFY(open("# Escape\n\nfind me"));
    select("find");
    app->key(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(findBar() && findBar()->queryField()->hasFocus());
    QTest::keyClicks(findBar()->queryField(), "me");
    QTRY_COMPARE(findBar()->statusText(), QString("1/1"));
    // Moves the focus back to the page with the bar still open, so that the next Ctrl+F comes from
    // the document.
    app->core()->refocusEditor();
    QTRY_VERIFY(app->workspace().editorFocused());
    app->key(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(findBar()->queryField()->hasFocus());
    // With the old query selected, typing replaces it at once.
    QCOMPARE(findBar()->queryField()->selectedText(), QString("me"));
    app->core()->refocusEditor();
    QTRY_VERIFY(app->workspace().editorFocused());
    // This Escape is sent while the page has the focus. The one at the end of the test goes to the
    // query field.
    app->key(Qt::Key_Escape);
    QTRY_VERIFY(!findBar());
    QTRY_COMPARE(app->eval("document.querySelectorAll('.doc .find-match').length").toInt(), 0);

    app->key(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(findBar() && findBar()->queryField()->hasFocus());
    QCOMPARE(findBar()->queryField()->text(), QString());
    // The replace row does not carry over to a new opening either.
    QVERIFY(!findBar()->replaceOpen());
    QTest::keyClick(findBar()->queryField(), Qt::Key_Escape);
    QTRY_VERIFY(!findBar());
    QTRY_VERIFY(app->workspace().editorFocused());
  }

  // What the bar shows for the page's answers, readable or not.
  void answersAndStatus_data() {
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("status");
    QTest::newRow("position") << QVariant("{\"count\": 7, \"index\": 3}") << "x" << "3/7";
    // Both numbers are cut, not rounded: rounding 7.9 would show 3/8.
    QTest::newRow("fractions dropped") << QVariant("{\"count\": 7.9, \"index\": 3.2}") << "x" << "3/7";
    QTest::newRow("no match") << QVariant("{\"count\": 0, \"index\": 0}") << "x" << "No results";
    // The empty query decides here. The same answer with a query gives "No results".
    QTest::newRow("no match, no query") << QVariant("{\"count\": 0, \"index\": 0}") << "" << "";
    // A number written as text is not converted. The count is read as 0, and the index then no
    // longer matters.
    QTest::newRow("text member") << QVariant("{\"count\": \"7\", \"index\": 1}") << "x" << "No results";
    // A missing index is read as 0 while the count still stands, so the status is 0/2.
    QTest::newRow("missing index") << QVariant("{\"count\": 2}") << "x" << "0/2";
    QTest::newRow("not json") << QVariant("oops") << "x" << "No results";
    QTest::newRow("no answer") << QVariant() << "x" << "No results";
  }
  void answersAndStatus() {
    QFETCH(QVariant, reply);
    QFETCH(QString, query);
    QFETCH(QString, status);
    // The reply is first reduced to two numbers and only then worded, so replies that cannot be
    // read end in the same status as a search without matches.
    const auto [count, index] = EditorCore::searchAnswer(reply);
    QCOMPARE(FindBar::statusFor(count, index, query), status);
  }
};

CORVEL_APP_TEST_MAIN(TestEditorToolbar)
#include "tst_editor_toolbar.moc"
