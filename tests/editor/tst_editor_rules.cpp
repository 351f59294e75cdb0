// The editor's small rules: titles, content keys, and how page calls are written.
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "app/services/editor_media_scheme.h"
#include "app/services/editor_page_bridge.h"
#include "app/state/editor_core.h"

// Checks pure editor functions from tables of input and expected output, with no page, window or
// store. Each _data slot fills the rows, and Qt Test then runs the slot of the same name once per
// row. The page call checks compare whole strings, so they pin the exact quoting and spacing of
// the script text.
class TestEditorRules : public QObject {
  Q_OBJECT

 private slots:
  void titleText_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("title");
    QTest::newRow("heading after blanks") << "##\n\n## Groceries  "
                                          << "Groceries";
    // Lines that hold nothing but hashes or spaces are passed over. When no line is left, the
    // title falls back to Untitled.
    QTest::newRow("only markers") << "#\n   "
                                  << "Untitled";
    QTest::newRow("empty") << ""
                           << "Untitled";
    QTest::newRow("indented hash stays") << " #tag line"
                                         << "#tag line";
    // At most six hashes are taken as a heading marker, so the seventh stays as text.
    QTest::newRow("seven hashes keep one") << "####### x"
                                           << "# x";
    QTest::newRow("no space after hashes") << "#Title"
                                           << "Title";
  }
  void titleText() {
    QFETCH(QString, markdown);
    QFETCH(QString, title);
    QCOMPARE(EditorCore::titleText(markdown), title);
  }

  void contentSaveKey_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("key");
    QTest::newRow("markdown") << "a"
                              << ""
                              << "m:a";
    // JSON of spaces only counts as none, so the key falls back to the Markdown.
    QTest::newRow("blank json") << "a"
                                << "  "
                                << "m:a";
    QTest::newRow("json") << "a"
                          << " {} "
                          << "j:{}";
    // Only the JSON form is trimmed. Spaces in Markdown are content, so they stay in the key.
    QTest::newRow("markdown untrimmed") << " a "
                                        << ""
                                        << "m: a ";
  }
  void contentSaveKey() {
    QFETCH(QString, markdown);
    QFETCH(QString, json);
    QFETCH(QString, key);
    QCOMPARE(EditorCore::contentSaveKey(markdown, json), key);
  }

  void pageCallsAreJsonLiterals() {
    QCOMPARE(EditorPageBridge::encodeCall("setSpellcheck", {true}), QString("setSpellcheck(true)"));
    QCOMPARE(EditorPageBridge::encodeCall("search", {"a\"b\\c\n</script>", false}),
             QString("search(\"a\\\"b\\\\c\\n</script>\",false)"));
    // The array travels as one argument with its brackets, not as two strings.
    QCOMPARE(EditorPageBridge::encodeCall("setTags", {QJsonValue(QJsonArray{"x", "y"})}),
             QString("setTags([\"x\",\"y\"])"));
    QCOMPARE(EditorPageBridge::encodeCall("getDocPair", {}), QString("getDocPair()"));
    // Line and paragraph separators end a line in older script engines.
    QVERIFY(!EditorPageBridge::encodeCall("setDoc", {QString(QChar(0x2028))}).contains(QChar(0x2028)));
    QCOMPARE(EditorPageBridge::encodeCall("x", {QJsonObject{{"k", 1}}}), QString("x({\"k\":1})"));
  }

  void mediaQueryValues_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("width");  // -1: none
    QTest::newRow("width") << "corvelmedia://m/attachments/abc?w=640" << 640;
    QTest::newRow("word") << "corvelmedia://m/attachments/abc?w=wide" << -1;
    QTest::newRow("missing") << "corvelmedia://m/attachments/abc" << -1;
  }
  void mediaQueryValues() {
    QFETCH(QString, url);
    QFETCH(int, width);
    // A missing value and an unreadable one both come back as an empty optional, which value_or
    // turns into the table's -1.
    const std::optional<int> w = EditorMediaScheme::intQueryValue(QUrl(url), "w");
    QCOMPARE(w.value_or(-1), width);
    QCOMPARE(QUrl(url).path(), QString("/attachments/abc"));
  }
};

QTEST_GUILESS_MAIN(TestEditorRules)
#include "tst_editor_rules.moc"
