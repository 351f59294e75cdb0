// test-options: WEBENGINE TIMEOUT 300 LIBS Qt6::WebEngineWidgets
// The editor page in a real web view: its bridge, Markdown in and out, media, tags, find.
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>

#include "support/editor_page_harness.h"

namespace {

struct Call {
  QString name;
  QJsonArray args;
};

QByteArray pngBytes(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

const QStringList kHandlers = {"ready", "onChange", "onEdit", "newNote", "navNote", "onFiles", "activeMarks",
                               "tagTap", "tagRemove", "tagAdd", "fetchMediaB64", "openAttachment",
                               "titleHidden", "findOpen", "linkedTaskToggle", "createSubtask", "createNote",
                               "openDraw", "collabActive", "collabReload", "sharePng", "editorFocus"};

}  // namespace

class TestEditorPage : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<EditorPageBridge> bridge;
  std::unique_ptr<QWebEngineView> view;
  QList<Call> calls;
  QList<QPair<QString, std::optional<int>>> mediaAsked;

  QVariant eval(const QString& script) { return evalIn(bridge->page(), script); }
  QVariant callPage(const QString& function, const QJsonArray& args = {}) {
    return eval(EditorPageBridge::encodeCall(function, args));
  }
  QList<Call> callsNamed(const QString& name) const {
    QList<Call> out;
    for (const Call& c : calls)
      if (c.name == name) out << c;
    return out;
  }
  QJsonObject docPair() { return jsonObjectOf(callPage("getDocPair")); }
  QString markdownOut() { return docPair().value("md").toString(); }
  // Puts the cursor at the end of the document and types through the page's own commands.
  void appendParagraph(const QString& text) {
    callPage("refocusEditor");
    eval("document.querySelector('.doc').focus()");
    callPage("insertAtCursor", {QStringLiteral("\n\n") + text});
  }

 private slots:
  void init() {
    calls.clear();
    mediaAsked.clear();
    bridge = std::make_unique<EditorPageBridge>();
    for (const QString& name : kHandlers) {
      bridge->setHandler(name, [this, name](const QJsonArray& args, const EditorPageBridge::Reply& reply) {
        calls << Call{name, args};
        if (name == "createNote") {
          reply(QJsonObject{{"id", "01HNEWNOTE0000000000000000"}, {"title", args.at(0).toString()}});
        } else if (name == "fetchMediaB64") {
          reply(QJsonObject{{"b64", QString::fromLatin1(pngBytes(2, 2).toBase64())}, {"contentType", "image/png"}});
        } else {
          reply();
        }
      });
    }
    bridge->mediaScheme()->setLookup([this](const QString& path, std::optional<int> width, std::optional<int>,
                                            EditorMediaScheme::Done done) {
      mediaAsked << qMakePair(path, width);
      if (path == "/attachments/img1") done(EditorMediaScheme::Resource{pngBytes(40, 30), "image/png"});
      else done(std::nullopt);
    });
    view = std::make_unique<QWebEngineView>();
    view->setPage(enginePage(bridge->page()));
    view->resize(900, 700);
    view->show();
    bridge->load();
    QTRY_VERIFY_WITH_TIMEOUT(!callsNamed("ready").isEmpty(), 30000);
    QCOMPARE(callPage("mount", {"", "", "corvelmedia://m", "dark"}).toBool(), true);
  }

  void cleanup() {
    view.reset();
    bridge.reset();
  }

  void mountAppliesAppearanceAndSpellcheck() {
    QCOMPARE(callsNamed("ready").size(), 1);
    QCOMPARE(eval("document.documentElement.dataset.theme").toString(), QString("dark"));
    callPage("setAppearance", {QJsonObject{{"theme", "light"}, {"background", "#FFFFFF"}, {"primary", "#123456"},
                                           {"fontSize", "14.9px"}, {"noteWidth", "600px"}}});
    QCOMPARE(eval("getComputedStyle(document.documentElement).getPropertyValue('--primary').trim()").toString(),
             QString("#123456"));
    QCOMPARE(eval("getComputedStyle(document.querySelector('.page')).maxWidth").toString(), QString("600px"));
    QCOMPARE(eval("document.documentElement.dataset.theme").toString(), QString("light"));
    callPage("setSpellcheck", {true});
    QCOMPARE(eval("document.querySelector('.doc').getAttribute('spellcheck')").toString(), QString("true"));
    callPage("setSpellcheck", {false});
    QCOMPARE(eval("document.querySelector('.doc').getAttribute('spellcheck')").toString(), QString("false"));
  }

  // Loading and saving a note without edits gives back its Markdown byte for byte; the
  // document JSON loads back to the same document.
  void markdownIsStableAcrossALoad_data() {
    QTest::addColumn<QString>("markdown");
    QTest::newRow("headings") << "# Title\n\nSome *text* and **bold**.\n\n## Second\n\n### Third";
    QTest::newRow("non-canonical") << "Title\n=====\n\n* one\n* two\n\n__bold__ and _it_   \ntrailing  ";
    QTest::newRow("lists") << "# Lists\n\n- a\n- b\n  - nested\n\n1. one\n2. two";
    QTest::newRow("tasks") << "# Tasks\n\n- [ ] open\n- [x] done";
    QTest::newRow("bullets then tasks") << "# Mixed\n\nKnow:\n\n- a\n- b\n\n- [ ] c\n- [x] d\n\nafter";
    QTest::newRow("table") << "# T\n\n| a | b |\n| :--- | ---: |\n| 1 | 2 |";
    QTest::newRow("code") << "# Code\n\n```js\nconst a = \"#notatag\";\n```\n\nand `inline #x`";
    QTest::newRow("links") << "# L\n\n[site](https://example.com) and [note](corvel://note/01HABC)";
    QTest::newRow("images") << "# I\n\n![photo](/attachments/img1) ![far](https://example.com/a.png)";
    QTest::newRow("raw media") << "# M\n\n<video src=\"/attachments/v1\" controls></video>\n\n<audio src=\"/attachments/a1\" controls></audio>";
    QTest::newRow("file preview") << "# F\n\n```preview\n[report.pdf](/attachments/f1)\n```";
    QTest::newRow("empty") << "";
    QTest::newRow("new") << "# ";
    QTest::newRow("html-like text") << "a < b & c > d, 5 <b>not bold</b> &amp; entity";
  }
  void markdownIsStableAcrossALoad() {
    QFETCH(QString, markdown);
    callPage("setDoc", {markdown});
    const QJsonObject pair = docPair();
    QCOMPARE(pair.value("md").toString(), markdown);
    const QString json = pair.value("json").toString();
    QVERIFY(QJsonDocument::fromJson(json.toUtf8()).isObject());
    QVERIFY(callsNamed("onChange").isEmpty());
    // The same document from its JSON.
    callPage("setJSONDoc", {json});
    QCOMPARE(docPair().value("json").toString(), json);
    QVERIFY(callsNamed("onChange").isEmpty());
  }

  // After an edit the whole note is written out again: the forms the editor writes itself
  // come back unchanged, and attachment paths stay paths.
  void canonicalMarkdownSurvivesAnEdit_data() {
    QTest::addColumn<QString>("markdown");
    QTest::newRow("headings") << "# Title\n\nSome *text* and **bold** and ~~gone~~ and ==marked==.\n\n## Second";
    QTest::newRow("lists") << "# Lists\n\n- a\n- b\n\n1. one\n2. two";
    QTest::newRow("tasks") << "# Tasks\n\n- [ ] open\n- [x] done";
    QTest::newRow("table") << "# T\n\n| a | b \\| c |\n| :---: | ---: |\n| 1 | 2 |";
    QTest::newRow("code") << "# Code\n\n```js\nconst a = \"#notatag\";\n```";
    QTest::newRow("links") << "# L\n\n[site](https://example.com) and [note](corvel://note/01HABC)";
    QTest::newRow("images") << "# I\n\n![photo](/attachments/img1)";
    QTest::newRow("raw media") << "# M\n\n<video src=\"/attachments/v1\" controls></video>\n\n<audio src=\"/attachments/a1\" controls></audio>";
    QTest::newRow("quote") << "# Q\n\n> quoted\n\n---\n\nafter";
    QTest::newRow("text escapes") << "# E\n\na \\<b> tag, a < b, 3 \\* 4, snake_case";
  }
  void canonicalMarkdownSurvivesAnEdit() {
    QFETCH(QString, markdown);
    callPage("setDoc", {markdown});
    callPage("focusTitle");
    callPage("insertAtCursor", {" more"});
    QTRY_VERIFY(!callsNamed("onChange").isEmpty());
    QCOMPARE(callsNamed("onChange").last().args.at(0).toString(), markdownOut());
    const qsizetype eol = markdown.indexOf('\n');
    QCOMPARE(markdownOut(), markdown.left(eol) + " more" + markdown.mid(eol));
  }

  // An edit in one block leaves every other block's source as it was, the forms the editor
  // would never write itself included.
  void untouchedBlocksKeepTheirSource_data() {
    QTest::addColumn<QString>("rest");
    QTest::newRow("escapes") << "1\\. not a list\n\n\\# not a heading\n";
    QTest::newRow("marks") << "~~strike with *italic*~~ and _foo _bar_ baz_\n";
    QTest::newRow("list start") << "0. zero\n1. one\n\n* star\n+ plus\n";
    QTest::newRow("empty links") << "[](./target.md) and [link]() and ![]()";
    QTest::newRow("raw html") << "<div class=\"box\">\n*not* rendered\n</div>\n\nand <span>inline</span> html\n";
    QTest::newRow("references") << "[ref] use\n\n[ref]: https://example.com \"T\"\n";
    QTest::newRow("crlf") << "one\r\ntwo\r\n\r\nthree\r\n";
    QTest::newRow("unclosed fence") << "```\ncode to the end\n";
  }
  void untouchedBlocksKeepTheirSource() {
    QFETCH(QString, rest);
    callPage("setDoc", {"# Title\n\n" + rest});
    callPage("focusTitle");
    callPage("insertAtCursor", {" more"});
    QTRY_VERIFY(!callsNamed("onChange").isEmpty());
    QCOMPARE(markdownOut(), "# Title more\n\n" + rest);
    QCOMPARE(callsNamed("onChange").last().args.at(0).toString(), markdownOut());
  }

  // A block the user changed is written from what it shows, with escapes only where they
  // are needed.
  void editedBlocksKeepTheirMeaning_data() {
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("written");
    QTest::newRow("ordered-looking text") << "1\\. not a list" << "1\\. not a list";
    QTest::newRow("heading-looking text") << "\\# not a heading" << "\\# not a heading";
    QTest::newRow("strike around italic") << "~~strike with *italic*~~" << "~~strike with *italic*~~";
    QTest::newRow("highlight around italic") << "==marked *and* more==" << "==marked *and* more==";
    QTest::newRow("list from zero") << "0. zero\n1. one" << "0. zero\n1. one";
    QTest::newRow("empty links") << "[link]() and [](./target.md)" << "[link]() and [](./target.md)";
    QTest::newRow("raw html block") << "<div>raw *html*</div>" << "<div>raw *html*</div>";
    QTest::newRow("raw inline html") << "a <span>x</span> b" << "a <span>x</span> b";
    QTest::newRow("plain punctuation") << "snake_case, 3 * 4, [x] and a==b" << "snake_case, 3 * 4, \\[x] and a\\=\\=b";
    QTest::newRow("tasks") << "- [ ] open\n- [x] done" << "- [ ] open\n- [x] done";
    QTest::newRow("empty tasks") << "- [ ] \n- [x]\n- [ ] next" << "- [ ] \n- [x] \n- [ ] next";
    QTest::newRow("rule-like lines after breaks") << "one\\\n\\=\\\ntwo\\\n\\--" << "one\\\n\\=\\\ntwo\\\n\\--";
  }
  void editedBlocksKeepTheirMeaning() {
    QFETCH(QString, block);
    QFETCH(QString, written);
    callPage("setDoc", {"# T\n\n" + block + "\n"});
    // The note's blocks with no Markdown source to keep (a note opened from its document
    // JSON), then an edit.
    const QString json = eval("JSON.stringify(document.querySelector('.doc').editor.getJSON())").toString();
    callPage("setJSONDoc", {"{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\"}]}"});
    eval("(() => { const ed = document.querySelector('.doc').editor; ed.commands.setContent(" + json +
         "); ed.commands.insertContentAt(2, ' more'); })()");
    QCOMPARE(markdownOut(), "# T more\n\n" + written);
  }

  // A block the user edits keeps the syntax it was written in around the edit: its markers,
  // delimiters, escapes and entities.
  void editedBlocksKeepTheirSyntax_data() {
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("edited");  // " more" typed at the end of its first text
    QTest::newRow("plus bullets") << "+ plus\n+ list" << "+ plus more\n+ list";
    QTest::newRow("setext heading") << "Setext\n======" << "Setext more\n======";
    QTest::newRow("tilde fence") << "~~~\ncode\n~~~" << "~~~\ncode more\n~~~";
    QTest::newRow("escapes and entities") << "<irc://x.y/z> _under_ \\# and &#35;" << "<irc://x.y/z> _under_ \\# and &#35; more";
    QTest::newRow("loose list") << "1) one\n\n2) two" << "1) one more\n\n2) two";
  }
  void editedBlocksKeepTheirSyntax() {
    QFETCH(QString, block);
    QFETCH(QString, edited);
    callPage("setDoc", {"# T\n\n" + block + "\n\nafter\n"});
    eval("(() => { const ed = document.querySelector('.doc').editor; const doc = ed.state.doc;"
         "  const from = doc.child(0).nodeSize; let at = -1;"
         "  doc.child(1).descendants((n, p) => { if (at < 0 && n.isTextblock) at = from + 1 + p + n.nodeSize - 1; return at < 0; });"
         "  if (doc.child(1).isTextblock) at = from + doc.child(1).nodeSize - 1;"
         "  ed.view.dispatch(ed.state.tr.insertText(' more', at)); })()");
    QCOMPARE(markdownOut(), "# T\n\n" + edited + "\n\nafter\n");
  }

  // Lines of a hard-wrapped block are the user's layout: a word changed in one of them
  // leaves every other line byte for byte, and the note's last line keeps its ending.
  void wrappedLinesSurviveAnEdit_data() {
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("word");  // the word of the third line made longer
    QTest::newRow("paragraph") << "# T\n\nOne two three\nfour five six\nseven eight nine\nten eleven" << "eight";
    QTest::newRow("ends with a newline") << "# T\n\nOne two three\nfour five six\nseven eight nine\n" << "eight";
    QTest::newRow("indented lines") << "# T\n\nOne two three\n  four five six\n  seven eight nine" << "eight";
    QTest::newRow("quote") << "# T\n\n> One two three\n> four five six\n> seven eight nine" << "eight";
    QTest::newRow("list item") << "# T\n\n- One two three\n  four five six\n  seven eight nine\n- next" << "eight";
    QTest::newRow("word at a line's end") << "# T\n\nOne two three\nfour five six\nseven eight\nnine ten" << "eight";
  }
  void wrappedLinesSurviveAnEdit() {
    QFETCH(QString, note);
    QFETCH(QString, word);
    callPage("setDoc", {note});
    // The word grows by a letter typed at its end, as a user types it.
    const QString js = QStringLiteral(
        "(() => { const ed = document.querySelector('.doc').editor; let at = -1;"
        " ed.state.doc.descendants((n, pos) => { if (at < 0 && n.isText && n.text.includes('%1'))"
        " at = pos + n.text.indexOf('%1') + %2; });"
        " ed.commands.insertContentAt(at, 's'); return at; })()").arg(word).arg(word.size());
    QVERIFY(eval(js).toInt() > 0);
    QString expected = note;
    expected.replace(word, word + "s");
    QCOMPARE(markdownOut(), expected);
  }

  // An item that is only its box is a task with nothing written yet, not a bullet of "[ ]".
  void emptyTaskItemsAreTasks() {
    callPage("setDoc", {"- [ ] \n- [x]\n- [ ] written"});
    QCOMPARE(eval("[...document.querySelectorAll('.doc li')].map((li) => "
                  "!!li.querySelector('input[type=checkbox]') + ':' + li.dataset.checked + ':' + "
                  "li.querySelector(':scope > div').textContent.trim()).join('|')")
                 .toString(),
             QString("true:false:|true:true:|true:false:written"));
  }

  // Bullets and tasks in one Markdown list show as a bullet list and a task list: every
  // check box belongs to a task with its text, none stands alone.
  void bulletsAndTasksInOneListShowApart() {
    callPage("setDoc", {"Know:\n\n- a\n- b\n\n- [ ] c\n- [x] d\n\n- e"});
    QCOMPARE(eval("[...document.querySelectorAll('.doc > ul')].map((ul) => [...ul.children].map((li) => "
                  "(li.querySelector('input[type=checkbox]') ? '[' + li.dataset.checked + ']' : '') + "
                  "(li.querySelector(':scope > div') || li).textContent.trim()).join(',')).join('|')")
                 .toString(),
             QString("a,b|[false]c,[true]d|e"));
  }

  // Boxes typed after a bullet make tasks, and a table typed line by line is a table: the
  // delimiter row makes the line above its header, the rows after it fill its cells.
  void typedBlocksBecomeTasksAndTables_data() {
    QTest::addColumn<QString>("typed");  // a line feed is Return
    QTest::addColumn<QString>("markdown");
    QTest::newRow("bullet and box") << "T\n- [ ] write tests\nmore" << "# T\n\n- [ ] write tests\n- [ ] more";
    QTest::newRow("bullet and ticked box") << "T\n- [x] done" << "# T\n\n- [x] done";
    QTest::newRow("box alone") << "T\n[ ] write tests" << "# T\n\n- [ ] write tests";
    QTest::newRow("box after bullets") << "T\n- one\n[ ] two\nthree" << "# T\n\n- one\n\n- [ ] two\n- [ ] three";
    QTest::newRow("box mid-text stays") << "T\n- see [ ] here" << "# T\n\n- see \\[ ] here";
    QTest::newRow("table") << "T\n| a | b |\n|---|---|\n| 1 | 2 |" << "# T\n\n| a | b |\n| --- | --- |\n| 1 | 2 |";
    QTest::newRow("table rows and after")
        << "T\n|a| **b** |c|\n|:---|:-:|--:|\n| 1 | 2 | 3 |\n|| x |\n\nafter"
        << "# T\n\n| a | **b** | c |\n| :--- | :---: | ---: |\n| 1 | 2 | 3 |\n|  | x |  |\n\nafter";
    QTest::newRow("columns differ") << "T\n| a | b |\n|---|\nx" << "# T\n\n| a | b |\n\n|---|\n\nx";
  }
  void typedBlocksBecomeTasksAndTables() {
    QFETCH(QString, typed);
    QFETCH(QString, markdown);
    callPage("setDoc", {"# "});
    QCOMPARE(callPage("focusTitle").toBool(), true);
    const QStringList lines = typed.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(view->focusProxy(), Qt::Key_Return);
      if (!lines[i].isEmpty()) QTest::keyClicks(view->focusProxy(), lines[i]);
    }
    QTRY_COMPARE(markdownOut(), markdown);
  }

  // Typed Markdown link syntax becomes a link; typed text is stored without escapes that
  // would leak into previews.
  void typedLinkSyntaxBecomesALink() {
    callPage("setDoc", {"# T\n\nSee"});
    eval("document.querySelector('.doc').editor.commands.focus('end')");
    QTest::keyClicks(view->focusProxy(), " [docs](https://example.com/a) or snake_case");
    QTRY_COMPARE(markdownOut(), QString("# T\n\nSee [docs](https://example.com/a) or snake_case"));
    QCOMPARE(eval("document.querySelector('.doc a').getAttribute('href')").toString(), QString("https://example.com/a"));
  }

  void rawHtmlIsShownAsItsSource() {
    callPage("setDoc", {"<div onclick=\"window.hit=1\">hi</div>\n\nan <b onmouseover=\"window.hit=2\">inline</b> run"});
    QCOMPARE(eval("document.querySelector('.doc pre.raw-html').textContent").toString(),
             QString("<div onclick=\"window.hit=1\">hi</div>"));
    QCOMPARE(eval("document.querySelectorAll('.doc [onclick], .doc [onmouseover], .doc b').length").toInt(), 0);
    QCOMPARE(eval("[...document.querySelectorAll('.doc code.raw-html')].map((c) => c.textContent).join('|')").toString(),
             QString("<b onmouseover=\"window.hit=2\">|</b>"));
  }

  // The Markdown holds: a note opened from its document JSON is not written without an
  // edit, and a mount with both shows the Markdown.
  void documentJsonNeverRewritesTheMarkdown() {
    callPage("setDoc", {"Old *text*"});
    const QString oldJson = docPair().value("json").toString();
    callPage("setJSONDoc", {oldJson});
    QVERIFY(!docPair().contains("md"));
    QCOMPARE(docPair().value("json").toString(), oldJson);
    callPage("mount", {"New  text\n", oldJson, "corvelmedia://m", "dark"});
    QCOMPARE(eval("document.querySelector('.doc').textContent").toString(), QString("New text"));
    QCOMPARE(markdownOut(), QString("New  text\n"));
  }

  void rawHtmlKeepsOnlyAttachmentMedia() {
    callPage("setDoc", {"# X\n\n<img src=\"/attachments/img1\" onerror=\"window.hit=1\">\n\n<script>window.hit=2</script>"
                        "<iframe src=\"https://example.com\"></iframe>\n\n<video src=\"https://example.com/v.mp4\" controls></video>"
                        "\n\n<audio src=\"/attachments/a1\" controls></audio>\n\n<img src=x onerror=\"window.hit=3\">"});
    QTest::qWait(200);
    QCOMPARE(eval("String(window.hit)").toString(), QString("undefined"));
    QCOMPARE(eval("document.querySelectorAll('.doc script, .doc iframe, .doc video').length").toInt(), 0);
    QCOMPARE(eval("document.querySelectorAll('.doc [onerror]').length").toInt(), 0);
    QCOMPARE(eval("document.querySelector('.doc audio').getAttribute('src')").toString(),
             QString("corvelmedia://m/attachments/a1"));
  }

  void mediaLoadsThroughTheSchemeAndKeepsItsPath() {
    callPage("setDoc", {"# I\n\n![photo](/attachments/img1) ![gone](/attachments/missing)"});
    QTRY_COMPARE(eval("document.querySelector('.doc img[data-src]').naturalWidth").toInt(), 40);
    QCOMPARE(eval("document.querySelector('.doc img[data-src]').getAttribute('src')").toString(),
             QString("corvelmedia://m/attachments/img1"));
    QTRY_VERIFY(mediaAsked.size() >= 2);
    QCOMPARE(eval("document.querySelectorAll('.doc img[data-src]')[1].naturalWidth").toInt(), 0);
    QVERIFY(markdownOut().contains("](/attachments/img1)"));
  }

  // An attachment's embed inserted in running text stands between lines of its own, at a
  // paragraph's end and inside it.
  void embedsStandOnTheirOwnLines_data() {
    QTest::addColumn<QString>("embed");
    QTest::newRow("image") << "![pic.png](/attachments/p1)";
    QTest::newRow("video") << "<video src=\"/attachments/v1\" controls></video>";
    QTest::newRow("file") << "```preview\n[notes.txt](/attachments/f1)\n```";
  }
  void embedsStandOnTheirOwnLines() {
    QFETCH(QString, embed);
    for (const QString& after : {QString(), QStringLiteral("World")}) {
      callPage("setDoc", {"# T\n\nHello." + after});
      eval("(() => { const ed = document.querySelector('.doc').editor; let at = -1;"
           " ed.state.doc.descendants((n, pos) => { if (n.isText && n.text.startsWith('Hello.')) at = pos + 6; });"
           " ed.commands.setTextSelection(at); })()");
      callPage("insertAtCursor", {"\n" + embed + "\n"});
      QCOMPARE(markdownOut(), "# T\n\nHello.\n\n" + embed + (after.isEmpty() ? QString() : "\n\n" + after));
    }
  }

  // A file embed shows as a chip with the file's name, not as its block's code; one click
  // opens the file once and leaves the note as it was.
  void fileEmbedIsAChipThatOpens() {
    const QString note = "# F\n\n```preview\n[notes.txt](/attachments/f1)\n```\n\nafter";
    callPage("setDoc", {note});
    QCOMPARE(eval("document.querySelectorAll('.doc pre').length").toInt(), 0);
    QCOMPARE(eval("document.querySelector('.doc .file-chip').textContent").toString(), QString("notes.txt"));
    const QJsonObject box = jsonObjectOf(eval(
        "JSON.stringify((({x, y, width, height}) => ({x, y, width, height}))"
        "(document.querySelector('.doc .file-chip').getBoundingClientRect()))"));
    const QPoint centre(int(box.value("x").toDouble() + box.value("width").toDouble() / 2),
                        int(box.value("y").toDouble() + box.value("height").toDouble() / 2));
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, centre);
    QTRY_COMPARE(callsNamed("openAttachment").size(), 1);
    QCOMPARE(callsNamed("openAttachment").at(0).args, (QJsonArray{"/attachments/f1", "notes.txt"}));
    QCOMPARE(markdownOut(), note);
  }

  void pendingEmbedIsSwappedOrRemoved() {
    callPage("setDoc", {"# P"});
    eval("document.querySelector('.doc').focus()");
    callPage("insertAtCursor", {"\n![shot.png](/attachments/pending-1)\n"});
    callPage("insertAtCursor", {"\n<video src=\"/attachments/pending-2\" controls></video>\n"});
    QVERIFY(markdownOut().contains("/attachments/pending-1"));
    QCOMPARE(callPage("replaceMediaSrc", {"/attachments/pending-1", "/attachments/img1"}).toBool(), true);
    QCOMPARE(callPage("removeMediaSrc", {"/attachments/pending-2"}).toBool(), true);
    const QString md = markdownOut();
    QVERIFY2(md.contains("![shot.png](/attachments/img1)"), qPrintable(md));
    QVERIFY2(!md.contains("pending"), qPrintable(md));
  }

  void typingReportsEditsAndChanges() {
    callPage("setDoc", {"# Hello"});
    callPage("focusTitle");
    QTest::keyClicks(view->focusProxy(), " world");
    QTRY_VERIFY(!callsNamed("onChange").isEmpty());
    QTRY_COMPARE(callsNamed("onChange").last().args.at(0).toString(), QString("# Hello world"));
    QVERIFY(!callsNamed("onEdit").isEmpty());
    QTRY_VERIFY(!callsNamed("editorFocus").isEmpty());
    QCOMPARE(callsNamed("editorFocus").last().args.at(0), QJsonValue(true));
    // Undo never reaches back into the previous note.
    callPage("setDoc", {"# Other"});
    callPage("cmd", {"undo"});
    QCOMPARE(markdownOut(), QString("# Other"));
  }

  // What is pasted is stored as it was: Markdown read as Markdown, other text and text
  // pasted as plain text (Ctrl+Shift+V) as its characters, lines kept as lines; HTML keeps
  // its formatting; a code block takes the text as it is. The paste goes into a new line
  // under the note's first one.
  void pasteIsStoredAsItWas_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QString>("markdown");
    const QString meeting = "## Decisions\n\n- [ ] ship it\n- [x] test it\n\n```js\nlet a = `x`;\n```\n\n"
                            "Notes wrapped\nover two *lines*.";
    QTest::newRow("list") << "# T" << "- one\n- two" << "" << false << "# T\n\n- one\n- two";
    QTest::newRow("meeting note") << "# T" << meeting << "" << false << "# T\n\n" + meeting;
    QTest::newRow("escapes") << "# T" << "\\*\\*not bold\\*\\* but **bold** and `code`" << "" << false
                             << "# T\n\n\\*\\*not bold\\*\\* but **bold** and `code`";
    QTest::newRow("plain lines") << "# T" << "alpha\r\nbeta\n\n\ngamma" << "" << false << "# T\n\nalpha\nbeta\n\ngamma";
    QTest::newRow("emphasis") << "# T" << "an *aside* and _another_, not 2 * 3" << "" << false
                              << "# T\n\nan *aside* and _another_, not 2 * 3";
    // Each block as written, unless it means something else on its own (a reference).
    QTest::newRow("forms of its own") << "# T" << "Setext\n===\n\n* star\n* list\n\n1) one\n2) two\n\n[ref][1]\n\n[1]: /x"
                                      << "" << false
                                      << "# T\n\nSetext\n===\n\n* star\n* list\n\n1) one\n2) two\n\n[ref](/x)";
    QTest::newRow("plain text of markdown") << "# T" << "- one\n# two\n**three**" << "" << true
                                            << "# T\n\n\\- one\n\\# two\n\\*\\*three\\*\\*";
    const QString html = "<meta charset=\"utf-8\"><p><strong>Bold</strong> and <a href=\"https://example.com\">a link</a></p>"
                         "<ul><li>one</li><li>two</li></ul>";
    QTest::newRow("html") << "# T" << "Bold and a link\none\ntwo" << html << false
                          << "# T\n\n**Bold** and [a link](https://example.com)\n\n- one\n- two";
    QTest::newRow("html as plain text") << "# T" << "Bold and a link\none\ntwo" << html << true
                                        << "# T\n\nBold and a link\none\ntwo";
    QTest::newRow("into code") << "# T\n\n```\ncode\n```" << "- one\n**b**" << "<p><b>- one</b></p>" << false
                               << "# T\n\n```\ncode\n- one\n**b**\n```";
    QTest::newRow("into a heading") << "# " << "# Weekly sync\n\n- [ ] agenda" << "" << false
                                    << "# Weekly sync\n\n- [ ] agenda";
    QTest::newRow("lines into a heading") << "# " << "Weekly sync\nagenda\nnotes" << "" << false
                                          << "# Weekly sync\n\nagenda\nnotes";
    QStringList many;
    for (int i = 1; i <= 5000; ++i) many << QString("line %1 of the paste").arg(i);
    QTest::newRow("5000 lines") << "# T" << many.join('\n') << "" << false << "# T\n\n" + many.join('\n');
  }
  void pasteIsStoredAsItWas() {
    QFETCH(QString, start);
    QFETCH(QString, text);
    QFETCH(QString, html);
    QFETCH(bool, plain);
    QFETCH(QString, markdown);
    callPage("setDoc", {start});
    eval("document.querySelector('.doc').editor.commands.focus('end')");
    if (start != "# ") QTest::keyClick(view->focusProxy(), Qt::Key_Return);
    auto* data = new QMimeData;
    data->setText(text);
    if (!html.isEmpty()) data->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::keyClick(view->focusProxy(), Qt::Key_V, plain ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    QTRY_COMPARE(markdownOut(), markdown);
  }

  // Keys that reach the page in one burst (a busy page catching up on what was typed)
  // land as typed through every input rule and Enter: none moves to the end, no Enter
  // counts twice.
  void keysInABurstLandAsTyped() {
    callPage("setDoc", {"# "});
    QCOMPARE(callPage("focusTitle").toBool(), true);
    const QString typed = "Burst\n- book fast one\nmore items here\n\n[ ] buy milk\nand bread\n\n## Part two\nbody text\n"
                          "> quoted words\nstill quoted\n\n1. first step\nsecond step";
    const QStringList lines = typed.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(view->focusProxy(), Qt::Key_Return);
      if (!lines[i].isEmpty()) QTest::keyClicks(view->focusProxy(), lines[i]);
    }
    QTRY_COMPARE(markdownOut(), QString("# Burst\n\n- book fast one\n- more items here\n\n- [ ] buy milk\n- [ ] and bread\n\n"
                                        "## Part two\n\nbody text\n\n> quoted words\n>\n> still quoted\n\n"
                                        "1. first step\n2. second step"));
  }

  // What the app sends late never moves the caret or rewrites the text being typed: the
  // title's focus after the user typed in the document keeps their caret, and a reload
  // made before the user's latest input (the count the page reports with each change) is
  // refused. One made after it is taken.
  void lateCallsNeverMoveOrRewriteWhatIsTyped() {
    callPage("setDoc", {"# Title\n\nbody"});
    QCOMPARE(callPage("focusTitle").toBool(), true);
    QTest::keyClick(view->focusProxy(), Qt::Key_Down);
    QTest::keyClick(view->focusProxy(), Qt::Key_End);
    QTest::keyClicks(view->focusProxy(), "Y");
    QTRY_COMPARE(markdownOut(), QString("# Title\n\nbodyY"));
    QCOMPARE(callPage("focusTitle").toString(), QString("stale"));
    QTest::keyClicks(view->focusProxy(), "Z");
    QTRY_COMPARE(markdownOut(), QString("# Title\n\nbodyYZ"));
    QTRY_VERIFY(!callsNamed("onChange").isEmpty() &&
                callsNamed("onChange").last().args.at(0).toString() == QString("# Title\n\nbodyYZ"));
    const Call last = callsNamed("onChange").last();
    QVERIFY(last.args.at(1).isDouble());
    const double seen = last.args.at(1).toDouble();
    QVERIFY(seen > 0);
    QCOMPARE(callPage("setDoc", {"# Title\n\nolder", seen - 1}).toString(), QString("stale"));
    QCOMPARE(callPage("setJSONDoc", {"{\"type\":\"doc\",\"content\":[]}", seen - 1}).toString(), QString("stale"));
    QCOMPARE(markdownOut(), QString("# Title\n\nbodyYZ"));
    QCOMPARE(callPage("setDoc", {"# Title\n\nnewer", seen}).toBool(), true);
    QCOMPARE(markdownOut(), QString("# Title\n\nnewer"));
    // A load of another note (no count) always takes its place, and its title gets the caret.
    callPage("setDoc", {"# Next"});
    QCOMPARE(callPage("focusTitle").toBool(), true);
    QTest::keyClicks(view->focusProxy(), "!");
    QTRY_COMPARE(markdownOut(), QString("# Next!"));
  }

  // A save asks only for what changed: an untouched document answers {"same": true}, an
  // edit the whole pair, and undoing it makes the document untouched again. Typed
  // characters reach the app as their last state, also when they came in one burst.
  void docPairOnlyIfEdited() {
    callPage("setDoc", {"# Title\n\nBody *text*\n"});
    QCOMPARE(jsonObjectOf(callPage("getDocPair", {true})), QJsonObject({{"same", true}}));
    QCOMPARE(markdownOut(), QString("# Title\n\nBody *text*\n"));
    callPage("focusTitle");
    calls.clear();
    QTest::keyClicks(view->focusProxy(), "abc");
    // The keys travel to the page apart from the call: the read is asked again until they are in.
    QJsonObject pair;
    QTRY_COMPARE((pair = jsonObjectOf(callPage("getDocPair", {true}))).value("md").toString(),
                 QString("# Titleabc\n\nBody *text*\n"));
    QVERIFY(pair.value("json").isString());
    QTRY_COMPARE(callsNamed("onChange").isEmpty() ? QString() : callsNamed("onChange").last().args.at(0).toString(),
                 QString("# Titleabc\n\nBody *text*\n"));
    for (int i = 0; i < 3; ++i) callPage("cmd", {"undo"});
    QTRY_COMPARE(jsonObjectOf(callPage("getDocPair", {true})), QJsonObject({{"same", true}}));
    // A document loaded from its JSON is untouched the same way.
    const QString json = pair.value("json").toString();
    callPage("setJSONDoc", {json});
    QCOMPARE(jsonObjectOf(callPage("getDocPair", {true})), QJsonObject({{"same", true}}));
  }

  void commandsAndActiveMarks() {
    callPage("setDoc", {"# H\n\nword"});
    eval("(() => { const p = document.querySelectorAll('.doc p')[0]; const r = document.createRange();"
         " r.selectNodeContents(p); const s = getSelection(); s.removeAllRanges(); s.addRange(r); })()");
    callPage("cmd", {"bold"});
    QTRY_VERIFY(!callsNamed("activeMarks").isEmpty() &&
                callsNamed("activeMarks").last().args.at(0).toObject().value("bold") == QJsonValue(true));
    QCOMPARE(markdownOut(), QString("# H\n\n**word**"));
    callPage("cmd", {"source"});
    QCOMPARE(eval("document.getElementById('source').hidden").toBool(), false);
    QCOMPARE(eval("document.getElementById('source').value").toString(), QString("# H\n\n**word**"));
    QTRY_VERIFY(callsNamed("activeMarks").last().args.at(0).toObject().value("source") == QJsonValue(true));
  }

  void findAnswersAtOnce() {
    callPage("setDoc", {"# Find\n\ncat and Cat and **c**at"});
    QJsonObject a = jsonObjectOf(callPage("search", {"cat", false}));
    QCOMPARE(a.value("count").toInt(), 3);
    QCOMPARE(a.value("index").toInt(), 1);
    a = jsonObjectOf(callPage("searchPrev"));
    QCOMPARE(a.value("index").toInt(), 3);
    a = jsonObjectOf(callPage("searchNext"));
    QCOMPARE(a.value("index").toInt(), 1);
    a = jsonObjectOf(callPage("searchReplace", {"dog"}));
    QCOMPARE(a.value("count").toInt(), 2);
    QCOMPARE(a.value("index").toInt(), 1);
    a = jsonObjectOf(callPage("searchReplaceAll", {"cow"}));
    QCOMPARE(a.value("count").toInt(), 0);
    QCOMPARE(a.value("index").toInt(), 0);
    QCOMPARE(markdownOut(), QString("# Find\n\ndog and cow and **cow**"));
    a = jsonObjectOf(callPage("search", {"", false}));
    QCOMPARE(a.value("count").toInt(), 0);
    callPage("searchClear");
    QCOMPARE(eval("document.querySelectorAll('.find-match').length").toInt(), 0);
  }

  // In a long note only the matches around the view are drawn; scrolling draws the others.
  void findDrawsTheMatchesInView() {
    QStringList paragraphs;
    for (int i = 0; i < 1500; ++i) paragraphs << QStringLiteral("paragraph %1 needle").arg(i);
    callPage("setDoc", {QStringLiteral("# Long\n\n") + paragraphs.join(QStringLiteral("\n\n"))});
    QCOMPARE(jsonObjectOf(callPage("search", {"needle", false})).value("count").toInt(), 1500);
    const int drawn = eval("document.querySelectorAll('.find-match').length").toInt();
    QVERIFY2(drawn > 0 && drawn < 1500, qPrintable(QString::number(drawn)));
    const QString lastDrawn = "document.querySelector('.doc').lastElementChild.querySelector('.find-match') !== null";
    QVERIFY(!eval(lastDrawn).toBool());
    eval("document.querySelector('.doc').lastElementChild.scrollIntoView()");
    QTRY_VERIFY(eval(lastDrawn).toBool());
    // Stepping back from the first match goes to the last one, drawn as the current match.
    QCOMPARE(jsonObjectOf(callPage("searchPrev")).value("index").toInt(), 1500);
    QTRY_VERIFY(eval("document.querySelector('.doc').lastElementChild.querySelector('.find-match.current') !== null").toBool());
  }

  // A long note is drawn from its start first and whole right after that frame; what reads
  // or changes the document before, a call of the app or an input of the user, finds the
  // whole note.
  void longNoteIsWholeToWhatReadsIt_data() {
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("answer");
    QTest::newRow("drawn from its start") << "document.querySelectorAll('.doc p').length < 601" << "true";
    QTest::newRow("find") << "JSON.parse(search('the end', false)).count" << "1";
    QTest::newRow("a key") << "(window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Shift'})),"
                              " document.querySelectorAll('.doc p').length)"
                           << "601";
    QTest::newRow("a command, then the save") << "(cmd('bullet'), JSON.parse(getDocPair()).md.endsWith('\\n\\nthe end'))"
                                              << "true";
  }
  void longNoteIsWholeToWhatReadsIt() {
    QFETCH(QString, then);
    QFETCH(QString, answer);
    QStringList paragraphs;
    for (int i = 0; i < 600; ++i) paragraphs << QStringLiteral("Paragraph %1 of a long note, with words for a line.").arg(i);
    const QString text = QStringLiteral("# Long\n\n") + paragraphs.join(QStringLiteral("\n\n")) + QStringLiteral("\n\nthe end");
    // In the same turn as the load, before the page drew anything.
    QCOMPARE(eval(QStringLiteral("setDoc(%1), String(%2)").arg(EditorPageBridge::jsonLiteral(text), then)).toString(), answer);
    QTRY_COMPARE(eval(QStringLiteral("document.querySelector('.doc').lastElementChild.textContent")).toString(),
                 QStringLiteral("the end"));
  }

  // A note loaded before the rest of a long one is in stays: the rest goes with the note.
  void aLoadAfterALongNoteStays_data() {
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("text");
    QTest::newRow("Markdown") << "setDoc('# Short\\n\\nshort body')" << "Shortshort body";
    QTest::newRow("document JSON")
        << "setJSONDoc('{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\",\"content\":"
           "[{\"type\":\"text\",\"text\":\"json body\"}]}]}')"
        << "json body";
  }
  void aLoadAfterALongNoteStays() {
    QFETCH(QString, load);
    QFETCH(QString, text);
    const QString longText = QStringLiteral("# Long\n\n") + QStringLiteral("A paragraph of a long note.\n\n").repeated(1200);
    eval(QStringLiteral("setDoc(%1), %2").arg(EditorPageBridge::jsonLiteral(longText), load));
    // Past the frames and the timer after which the rest of the long note would come.
    QTest::qWait(500);
    QCOMPARE(eval(QStringLiteral("document.querySelector('.doc').textContent")).toString(), text);
    QCOMPARE(markdownOut().contains(QStringLiteral("long note")), false);
  }

  void tagChipsTalkToTheApp() {
    callPage("setTags", {QJsonValue(QJsonArray{"work", "home/garden"})});
    QCOMPARE(eval("[...document.querySelectorAll('.chip-label')].map(e => e.textContent).join(',')").toString(),
             QString("#work,#home/garden"));
    eval("document.querySelectorAll('.chip-label')[1].click()");
    eval("document.querySelectorAll('.chip-remove')[0].click()");
    eval("(() => { const i = document.getElementById('tag-input'); i.value = '  New Tag ';"
         " i.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true})); })()");
    QTRY_COMPARE(callsNamed("tagAdd").size(), 1);
    QCOMPARE(callsNamed("tagTap").at(0).args.at(0).toString(), QString("home/garden"));
    QCOMPARE(callsNamed("tagRemove").at(0).args.at(0).toString(), QString("work"));
    QCOMPARE(callsNamed("tagAdd").at(0).args.at(0).toString(), QString("New Tag"));
  }

  void noteLinksAndLinkedTasks() {
    callPage("setDoc", {"# L\n\n[Task](corvel://note/T1) and [Gone](corvel://note/G1)"});
    callPage("setKnownNoteIds", {QJsonValue(QJsonArray{"T1"})});
    QCOMPARE(eval("document.querySelectorAll('.note-link.missing').length").toInt(), 1);
    // The list arrives as JSON text inside a string literal.
    callPage("setLinkedTasks", {QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{"id", "T1"}, {"done", false}}}).toJson(QJsonDocument::Compact))});
    QCOMPARE(eval("document.querySelectorAll('input.linked-task').length").toInt(), 1);
    eval("document.querySelector('input.linked-task').click()");
    QTRY_COMPARE(callsNamed("linkedTaskToggle").size(), 1);
    const QJsonObject toggle = callsNamed("linkedTaskToggle").at(0).args.at(0).toObject();
    QCOMPARE(toggle.value("id").toString(), QString("T1"));
    QCOMPARE(toggle.value("done"), QJsonValue(true));
    callPage("insertLink", {"corvel://note/N2", ""});
    QVERIFY(markdownOut().contains("[note](corvel://note/N2)"));
  }

  void noteSuggestionsCreateALinkedNote() {
    callPage("setDoc", {"# S\n\n"});
    callPage("setNoteSuggestions", {QJsonValue(QJsonArray{QJsonObject{{"id", "A1"}, {"title", "Alpha"}}})});
    callPage("setSuggestions", {QJsonValue(QJsonArray{"work", "workshop"})});
    callPage("focusTitle");
    QTest::keyClick(view->focusProxy(), Qt::Key_Return);
    QTest::keyClicks(view->focusProxy(), "see [[Alp");
    QTRY_COMPARE(eval("document.querySelector('.suggest').hidden").toBool(), false);
    QCOMPARE(eval("document.querySelector('.suggest .item').textContent").toString(), QString("Alpha"));
    QTest::keyClick(view->focusProxy(), Qt::Key_Return);
    QTRY_VERIFY(markdownOut().contains("[Alpha](corvel://note/A1)"));
    QTest::keyClicks(view->focusProxy(), "[[Beta");
    QTRY_COMPARE(eval("document.querySelector('.suggest').hidden").toBool(), false);
    QTest::keyClick(view->focusProxy(), Qt::Key_Down);
    QTest::keyClick(view->focusProxy(), Qt::Key_Down);
    QTest::keyClick(view->focusProxy(), Qt::Key_Return);
    QTRY_COMPARE(callsNamed("createNote").size(), 1);
    QCOMPARE(callsNamed("createNote").at(0).args.at(0).toString(), QString("Beta"));
    QTRY_VERIFY2(markdownOut().contains("[Beta](corvel://note/01HNEWNOTE0000000000000000)"), qPrintable(markdownOut()));
    QTest::keyClicks(view->focusProxy(), "#wor");
    QTRY_COMPARE(eval("document.querySelector('.suggest .item').textContent").toString(), QString("#work"));
  }

  void unreadableDocumentJsonIsNeverSavedAsEmpty() {
    callPage("setJSONDoc", {"{not json"});
    const QJsonObject pair = docPair();
    QVERIFY(!pair.value("md").isString());
    QCOMPARE(eval("document.querySelector('.doc').getAttribute('contenteditable')").toString(), QString("false"));
    callPage("setDoc", {"# Back"});
    QCOMPARE(markdownOut(), QString("# Back"));
  }

  void pageFunctionsAnswerAtOnce() {
    for (const char* fn : {"focusTitle", "refocusEditor", "blurEditor", "cancelDrawing"})
      QCOMPARE(callPage(fn).toBool(), true);
    QCOMPARE(callPage("setCoverPointerGuard", {true}).toBool(), true);
    QCOMPARE(eval("document.body.classList.contains('cover-guard')").toBool(), true);
    QCOMPARE(callPage("startCollab", {"http://127.0.0.1:1", "N1", "secret-token", "Me"}).toBool(), true);
    // Only a web server's address and a note make a session.
    for (const auto& [url, id] : {std::pair<QString, QString>{"ftp://127.0.0.1", "N1"}, {"not an address", "N1"},
                                  {"http://127.0.0.1:1", ""}})
      QCOMPARE(callPage("startCollab", {url, id, "secret-token", "Me"}).toBool(), false);
    QCOMPARE(callPage("stopCollab").toBool(), false);
    QCOMPARE(eval("document.documentElement.outerHTML.includes('secret-token')").toBool(), false);
  }
};

CORVEL_WEBENGINE_TEST_MAIN(TestEditorPage)
#include "tst_editor_page.moc"
