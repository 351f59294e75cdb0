// test-options: WEBENGINE LIBS Qt6::WebEngineWidgets cmark-gfm cmark-gfm-extensions TIMEOUT 600
// The CommonMark examples through the real editor page: each is loaded, edited in another
// block, written, and compared with its source byte for byte and, by meaning, through an
// independent CommonMark + GFM renderer.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include "support/editor_page_harness.h"
#include "support/test_wait.h"

namespace {

struct Example {
  int number = 0;
  QString markdown;
};

// The examples of the CommonMark package, read as its own extractor reads them.
QList<Example> commonMarkExamples() {
  QFile file(qEnvironmentVariable("CORVEL_SOURCE_DIR") + "/web/node_modules/commonmark-spec/spec.txt");
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(file.readAll()).replace(QRegularExpression("\r\n?"), "\n");
  text = text.left(text.indexOf("\n<!-- END TESTS -->"));
  static const QRegularExpression example(QStringLiteral("^`{32} example\\n([\\s\\S]*?)^\\.\\n[\\s\\S]*?^`{32}$"),
                                          QRegularExpression::MultilineOption);
  QList<Example> out;
  for (auto it = example.globalMatch(text); it.hasNext();) {
    const QString markdown = it.next().captured(1).replace(QChar(0x2192), QChar('\t'));
    out << Example{int(out.size()) + 1, markdown};
  }
  return out;
}

QString rightTrimmed(QString text) {
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}

// Rendered HTML as meaning: outside <pre>, a run of white space is one space (a soft line
// break and a space mean the same), and white space between tags is none.
QString meaningOf(const QString& html) {
  static const QRegularExpression pre(QStringLiteral("<pre[\\s\\S]*?</pre>"));
  static const QRegularExpression space(QStringLiteral("\\s+"));
  static const QRegularExpression betweenTags(QStringLiteral(">\\s+<"));
  QString out;
  qsizetype at = 0;
  auto flat = [&](qsizetype to) { out += html.mid(at, to - at).replace(space, " ").replace(betweenTags, "><"); };
  for (auto it = pre.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    flat(m.capturedStart());
    out += m.captured();
    at = m.capturedEnd();
  }
  flat(html.size());
  return out.trimmed();
}

// Whether `meaning` is `expected` but for the "Z" typed into it (a link found in the text
// takes it twice, an empty code block gains its line).
bool sameButForZ(const QString& meaning, const QString& expected) {
  static const QRegularExpression typedLine(QStringLiteral("Z\\n"));
  for (const QRegularExpression& typed : {QRegularExpression(QStringLiteral("Z")), typedLine})
    if (meaningOf(QString(meaning).remove(typed)) == meaningOf(QString(expected).remove(typed))) return true;
  return false;
}

QString referenceHtml(const QString& markdown) {
  cmark_gfm_core_extensions_ensure_registered();
  cmark_parser* parser = cmark_parser_new(CMARK_OPT_UNSAFE);
  for (const char* name : {"table", "strikethrough", "autolink", "tasklist"})
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name)) cmark_parser_attach_syntax_extension(parser, ext);
  const QByteArray bytes = markdown.toUtf8();
  cmark_parser_feed(parser, bytes.constData(), size_t(bytes.size()));
  cmark_node* doc = cmark_parser_finish(parser);
  char* html = cmark_render_html(doc, CMARK_OPT_UNSAFE, cmark_parser_get_syntax_extensions(parser));
  const QString out = QString::fromUtf8(html);
  free(html);
  cmark_node_free(doc);
  cmark_parser_free(parser);
  return out;
}

// Run in the page for a list of sources. Per source: [after a paragraph is appended;
// that written again with the appended block rewritten; after every block was rewritten
// and a paragraph appended; that loaded and rewritten whole, with an empty paragraph added;
// for each block of the first, [the note after "Z" was typed at the end of that block's
// first text, then after it was removed and "!" typed at the note's end] (a block without
// text is put back as a copy of itself); after "Z" was typed at the end of the note's
// first text and taken back with Backspace].
const char* kRun = R"JS(
(function (sources) {
  const ed = () => document.querySelector(".doc").editor;
  const md = () => JSON.parse(getDocPair()).md;
  const end = () => ed().state.doc.content.size;
  const append = () =>
    ed().commands.insertContentAt(end(), { type: "paragraph", content: [{ type: "text", text: "Appended." }] });
  const rewriteAll = () => ed().commands.setContent(ed().getJSON());
  const out = [];
  for (const source of sources) {
    setDoc(source);
    append();
    const kept = md();
    setDoc(kept);
    const last = ed().state.doc.lastChild;
    ed().commands.insertContentAt({ from: end() - last.nodeSize, to: end() }, last.toJSON());
    const again = md();
    setDoc(source);
    rewriteAll();
    append();
    const fresh = md();
    setDoc(fresh);
    rewriteAll();
    ed().commands.insertContentAt(end(), { type: "paragraph" });
    const freshAgain = md();
    const edited = [];
    setDoc(kept);
    // Each block's edit starts from the note as loaded: its state is put back, which is
    // what loading it again gives (the same document, blocks and sources) without
    // parsing a long note once per block.
    const loaded = ed().view.state;
    // The note's own first text edited as a user does: "Z" typed at its end through the
    // page's typing path, then taken back as Backspace does.
    let own = kept;
    {
      const view = ed().view;
      let at = -1;
      view.state.doc.descendants((node, pos) => {
        if (at < 0 && node.isTextblock) at = pos + node.nodeSize - 1;
        return at < 0;
      });
      if (at >= 0 && at < view.state.doc.content.size - view.state.doc.lastChild.nodeSize) {
        ed().commands.setTextSelection(at);
        const deflt = () => view.state.tr.insertText("Z", at, at);
        if (!view.someProp("handleTextInput", (f) => f(view, at, at, "Z", deflt))) view.dispatch(deflt());
        // Backspace's deletion is the browser's, read back from the page by the editor.
        ed().commands.focus();
        view.domObserver.flush();
        document.execCommand("delete");
        view.domObserver.flush();
        own = md();
      }
    }
    for (let k = 0, blocks = ed().state.doc.childCount - 1; k < blocks; k++) {
      ed().view.updateState(loaded);
      const view = ed().view;
      let from = 0;
      for (let c = 0; c < k; c++) from += view.state.doc.child(c).nodeSize;
      const block = view.state.doc.child(k);
      let at = block.isTextblock ? from + block.nodeSize - 1 : -1;
      block.descendants((node, pos) => {
        if (at < 0 && node.isTextblock) at = from + 1 + pos + node.nodeSize - 1;
        return at < 0;
      });
      if (at >= 0) view.dispatch(view.state.tr.insertText("Z", at));
      else view.dispatch(view.state.tr.replaceWith(from, from + block.nodeSize, ed().schema.nodeFromJSON(block.toJSON())));
      const typed = md();
      if (at >= 0) view.dispatch(view.state.tr.delete(at, at + 1));
      view.dispatch(view.state.tr.insertText("!", view.state.doc.content.size - 1));
      edited.push([typed, md()]);
    }
    out.push([kept, again, fresh, freshAgain, edited, own]);
  }
  return JSON.stringify(out);
})
)JS";

}  // namespace

class TestEditorMarkdownCorpus : public QObject {
  Q_OBJECT

  std::unique_ptr<EditorPageBridge> bridge;
  std::unique_ptr<QWebEngineView> view;
  bool ready = false;

 private slots:
  void initTestCase() {
    bridge = std::make_unique<EditorPageBridge>();
    bridge->setHandler("ready", [this](const QJsonArray&, const EditorPageBridge::Reply& reply) {
      ready = true;
      reply();
    });
    view = std::make_unique<QWebEngineView>();
    view->setPage(enginePage(bridge->page()));
    view->resize(900, 700);
    view->show();
    bridge->load();
    QTRY_VERIFY_WITH_TIMEOUT(ready, 30000);
    evalIn(bridge->page(), EditorPageBridge::encodeCall("mount", {"", "", "corvelmedia://m", "light"}));
    // Deletions are the browser's own editing, which acts only in a focused page.
    QTRY_VERIFY_WITH_TIMEOUT(
        evalIn(bridge->page(), "document.querySelector('.doc').editor.commands.focus(); document.hasFocus()").toBool(),
        10000);
  }

  void cleanupTestCase() {
    view.reset();
    bridge.reset();
  }

  // Blocks nobody touched come back byte for byte; the note keeps its meaning; a second
  // write equals the first. Blocks written anew keep their meaning in most examples and
  // stay as written when loaded again.
  void everyExampleSurvivesAnEditElsewhere() {
    const QList<Example> examples = commonMarkExamples();
    QVERIFY2(examples.size() > 600, "the CommonMark examples are missing: run npm ci in web/");
    QJsonArray sources;
    for (const Example& e : examples) sources << e.markdown;
    QJsonArray results;
    QElapsedTimer inPage;
    inPage.start();
    for (qsizetype from = 0; from < sources.size(); from += 100) {
      QJsonArray batch;
      for (qsizetype i = from; i < std::min(from + 100, sources.size()); ++i) batch << sources.at(i);
      const QString script = QString::fromUtf8(kRun) + "(" + EditorPageBridge::jsonLiteral(batch) + ")";
      const QJsonArray part = QJsonDocument::fromJson(evalIn(bridge->page(), script, 60000).toString().toUtf8()).array();
      QCOMPARE(part.size(), batch.size());
      for (const QJsonValue& r : part) results << r;
    }

    qInfo("the page took %lld ms", qint64(inPage.elapsed()));
    QStringList notKept, meaningLost, unstable, freshLost, freshUnstable, editedLost, typedLost, ownLost;
    for (qsizetype i = 0; i < examples.size(); ++i) {
      const Example& e = examples.at(i);
      const QJsonArray r = results.at(i).toArray();
      const QString kept = r.at(0).toString(), again = r.at(1).toString();
      const QString fresh = r.at(2).toString(), freshAgain = r.at(3).toString();
      const QString id = QString::number(e.number);
      const QString expected = meaningOf(referenceHtml(e.markdown) + "<p>Appended.</p>\n");
      if (!kept.startsWith(e.markdown)) notKept << id;
      if (meaningOf(referenceHtml(kept)) != expected) meaningLost << id;
      if (again != kept) unstable << id;
      if (meaningOf(referenceHtml(fresh)) != expected) freshLost << id;
      if (rightTrimmed(freshAgain) != rightTrimmed(fresh)) freshUnstable << id;
      const QString expectedEdited = meaningOf(referenceHtml(e.markdown) + "<p>Appended.!</p>\n");
      bool typedKept = true, editedKept = true;
      for (const QJsonValue& edit : r.at(4).toArray()) {
        typedKept = typedKept && sameButForZ(meaningOf(referenceHtml(edit[0].toString())), expected);
        editedKept = editedKept && meaningOf(referenceHtml(edit[1].toString())) == expectedEdited;
      }
      if (!typedKept) typedLost << id;
      if (!editedKept) editedLost << id;
      if (meaningOf(referenceHtml(r.at(5).toString())) != expected) ownLost << id;
    }
    const qsizetype n = examples.size();
    qInfo("%lld examples: kept %lld, meaning kept %lld (lost: %s), second write equal %lld; written anew: meaning "
          "kept %lld, stable %lld",
          qint64(n), qint64(n - notKept.size()), qint64(n - meaningLost.size()), qPrintable(meaningLost.join(' ')),
          qint64(n - unstable.size()), qint64(n - freshLost.size()), qint64(n - freshUnstable.size()));
    qInfo("written anew, meaning lost: %s; unstable: %s", qPrintable(freshLost.join(' ')),
          qPrintable(freshUnstable.join(' ')));
    qInfo("one block edited, a character typed and removed: meaning kept %lld (lost: %s)", qint64(n - editedLost.size()),
          qPrintable(editedLost.join(' ')));
    qInfo("one block edited, a character typed: meaning kept %lld (lost: %s)", qint64(n - typedLost.size()),
          qPrintable(typedLost.join(' ')));
    qInfo("its own first text typed into and taken back: meaning kept %lld (lost: %s)", qint64(n - ownLost.size()),
          qPrintable(ownLost.join(' ')));
    QVERIFY2(notKept.isEmpty(), qPrintable("source changed in examples " + notKept.join(' ')));
    QVERIFY2(unstable.isEmpty(), qPrintable("second write differs in examples " + unstable.join(' ')));
    QVERIFY2(meaningLost.size() * 100 <= n, qPrintable("meaning lost in examples " + meaningLost.join(' ')));
    QVERIFY2((n - editedLost.size()) * 100 >= n * 99, qPrintable("one block edited, meaning lost in " + editedLost.join(' ')));
    QVERIFY2((n - ownLost.size()) * 100 >= n * 99, qPrintable("own text typed into, meaning lost in " + ownLost.join(' ')));
    QVERIFY2((n - typedLost.size()) * 100 >= n * 98, qPrintable("a character typed, meaning lost in " + typedLost.join(' ')));
    QVERIFY2((n - freshLost.size()) * 100 >= n * 97, qPrintable("written anew, meaning lost in " + freshLost.join(' ')));
    QVERIFY2((n - freshUnstable.size()) * 100 >= n * 97, qPrintable("written anew, unstable: " + freshUnstable.join(' ')));
  }

  // Real notes: copies of the project's own documents as they once were (long, with
  // tables, nested lists, code and links), kept among the tests so that editing a document
  // never changes what is tested. Every path keeps each one's meaning, and untouched
  // blocks keep every byte.
  void realNotesKeepTheirMeaning_data() {
    QTest::addColumn<QString>("source");
    for (const char* name : {"readme.md", "architecture.md", "bench-notes.md"}) {
      QFile file(qEnvironmentVariable("CORVEL_SOURCE_DIR") + "/tests/editor/fixtures/notes/" + name);
      QVERIFY2(file.open(QIODevice::ReadOnly), name);
      QTest::newRow(name) << QString::fromUtf8(file.readAll());
    }
    QTest::newRow("pipes in a table's code and addresses")
        << QString("| command | see |\n| --- | --- |\n| `list [a\\|b]` | [x](https://example.com/?q=a\\|b) |\n");
  }
  void realNotesKeepTheirMeaning() {
    QFETCH(QString, source);
    const QString script = QString::fromUtf8(kRun) + "(" + EditorPageBridge::jsonLiteral(QJsonArray{source}) + ")";
    const QJsonArray r =
        QJsonDocument::fromJson(evalIn(bridge->page(), script, 120000).toString().toUtf8()).array().at(0).toArray();
    const QString expected = meaningOf(referenceHtml(source) + "<p>Appended.</p>\n");
    const QString kept = r.at(0).toString();
    QVERIFY2(kept.startsWith(source), "an untouched block changed");
    QCOMPARE(meaningOf(referenceHtml(kept)), expected);
    QCOMPARE(meaningOf(referenceHtml(r.at(2).toString())), expected);
    const QString expectedEdited = meaningOf(referenceHtml(source) + "<p>Appended.!</p>\n");
    const QJsonArray edits = r.at(4).toArray();
    for (qsizetype k = 0; k < edits.size(); ++k)
      QVERIFY2(meaningOf(referenceHtml(edits.at(k)[1].toString())) == expectedEdited,
               qPrintable(QString("meaning lost with block %1 edited").arg(k + 1)));
  }
};

CORVEL_WEBENGINE_TEST_MAIN(TestEditorMarkdownCorpus)
#include "tst_editor_markdown_corpus.moc"
