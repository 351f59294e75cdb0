/*
 * Pins the stored form of appearances and the rules for reading it. A table of exact texts fixes
 * how each built-in encodes, and the tests then go the other way, through decode for stored text
 * and fromJson for parsed JSON, to show that good input returns the same spec and that bad or
 * missing parts fall back to a built-in. Expected results are mostly made from built-ins with
 * copyWith, so those tests rest on the built-ins matching the table. Specs are compared either by
 * their whole encoding or field by field through compareFields.
 */
#include <QtTest>

#include "app/models/appearance_spec.h"
#include "app/models/builtin_appearances.h"
#include "app/util/json_text.h"

using json = nlohmann::ordered_json;

namespace {

// The stored texts of the built-ins, byte for byte, in gallery order.
const std::pair<const char*, const char*> kGoldens[] = {
      {"charcoal", "{\"id\":\"charcoal\",\"name\":\"Charcoal\",\"brightness\":\"dark\",\"colors\":{\"background\":\"#101012\",\"surface\":\"#1A1A1C\",\"surfaceElevated\":\"#212125\",\"primary\":\"#5FA777\",\"accent\":\"#7FC393\",\"foreground\":\"#ECECEE\",\"muted\":\"#9A9CA0\",\"outline\":\"#2B2B30\"},\"chromeFont\":\"system\",\"contentFont\":\"mono\",\"headingFont\":\"body\",\"codeFont\":\"mono\",\"scale\":1.0,\"lineHeight\":1.55,\"paragraphSpacing\":0.55,\"noteWidth\":720.0,\"letterSpacing\":0.0,\"radius\":7.0}"},
      {"paper", "{\"id\":\"paper\",\"name\":\"Paper\",\"brightness\":\"light\",\"colors\":{\"background\":\"#F5F5F6\",\"surface\":\"#FFFFFF\",\"surfaceElevated\":\"#ECECEE\",\"primary\":\"#2F7A4A\",\"accent\":\"#2F7A4A\",\"foreground\":\"#17181A\",\"muted\":\"#5C5F62\",\"outline\":\"#CBCBCF\"},\"chromeFont\":\"system\",\"contentFont\":\"mono\",\"headingFont\":\"body\",\"codeFont\":\"mono\",\"scale\":1.0,\"lineHeight\":1.55,\"paragraphSpacing\":0.55,\"noteWidth\":720.0,\"letterSpacing\":0.0,\"radius\":7.0}"},
      {"forest", "{\"id\":\"forest\",\"name\":\"Forest\",\"brightness\":\"dark\",\"colors\":{\"background\":\"#0B1610\",\"surface\":\"#122018\",\"surfaceElevated\":\"#1A2A20\",\"primary\":\"#6FBF84\",\"accent\":\"#A5D9B2\",\"foreground\":\"#E4F0E7\",\"muted\":\"#8EAA96\",\"outline\":\"#24362A\"},\"chromeFont\":\"system\",\"contentFont\":\"mono\",\"headingFont\":\"body\",\"codeFont\":\"mono\",\"scale\":1.0,\"lineHeight\":1.55,\"paragraphSpacing\":0.55,\"noteWidth\":720.0,\"letterSpacing\":0.0,\"radius\":7.0}"},
      {"ink", "{\"id\":\"ink\",\"name\":\"Ink\",\"brightness\":\"dark\",\"colors\":{\"background\":\"#000000\",\"surface\":\"#121212\",\"surfaceElevated\":\"#1C1C1C\",\"primary\":\"#E8E8E8\",\"accent\":\"#FFFFFF\",\"foreground\":\"#F5F5F5\",\"muted\":\"#9E9E9E\",\"outline\":\"#2A2A2A\"},\"chromeFont\":\"system\",\"contentFont\":\"mono\",\"headingFont\":\"body\",\"codeFont\":\"mono\",\"scale\":1.0,\"lineHeight\":1.55,\"paragraphSpacing\":0.55,\"noteWidth\":720.0,\"letterSpacing\":0.0,\"radius\":7.0}"},
      {"parchment", "{\"id\":\"parchment\",\"name\":\"Parchment\",\"brightness\":\"light\",\"colors\":{\"background\":\"#F4ECDD\",\"surface\":\"#FBF6EC\",\"surfaceElevated\":\"#EDE3D0\",\"primary\":\"#8B5A2B\",\"accent\":\"#A56B34\",\"foreground\":\"#2A2118\",\"muted\":\"#7A6A56\",\"outline\":\"#D9CBB3\"},\"chromeFont\":\"system\",\"contentFont\":\"serif\",\"headingFont\":\"body\",\"codeFont\":\"mono\",\"scale\":1.0,\"lineHeight\":1.55,\"paragraphSpacing\":0.55,\"noteWidth\":720.0,\"letterSpacing\":0.0,\"radius\":7.0}"},
      {"midnight", "{\"id\":\"midnight\",\"name\":\"Midnight\",\"brightness\":\"dark\",\"colors\":{\"background\":\"#0B1020\",\"surface\":\"#151B30\",\"surfaceElevated\":\"#1C2540\",\"primary\":\"#7AA2FF\",\"accent\":\"#A8C4FF\",\"foreground\":\"#E8EEFF\",\"muted\":\"#8B97B8\",\"outline\":\"#2A3354\"},\"chromeFont\":\"system\",\"contentFont\":\"mono\",\"headingFont\":\"body\",\"codeFont\":\"mono\",\"scale\":1.0,\"lineHeight\":1.55,\"paragraphSpacing\":0.55,\"noteWidth\":720.0,\"letterSpacing\":0.0,\"radius\":7.0}"},
      {"terminal", "{\"id\":\"terminal\",\"name\":\"Terminal\",\"brightness\":\"dark\",\"colors\":{\"background\":\"#020402\",\"surface\":\"#0A120A\",\"surfaceElevated\":\"#101A10\",\"primary\":\"#33FF66\",\"accent\":\"#9AFFB0\",\"foreground\":\"#C8FFD4\",\"muted\":\"#5A9A68\",\"outline\":\"#1A3A22\"},\"chromeFont\":\"mono\",\"contentFont\":\"mono\",\"headingFont\":\"body\",\"codeFont\":\"mono\",\"scale\":1.0,\"lineHeight\":1.55,\"paragraphSpacing\":0.55,\"noteWidth\":720.0,\"letterSpacing\":0.0,\"radius\":7.0}"},
      {"dune", "{\"id\":\"dune\",\"name\":\"Dune\",\"brightness\":\"light\",\"colors\":{\"background\":\"#F3E6D4\",\"surface\":\"#FAF3E8\",\"surfaceElevated\":\"#E8D5BC\",\"primary\":\"#C45C26\",\"accent\":\"#D4783A\",\"foreground\":\"#2B1C12\",\"muted\":\"#8A6A52\",\"outline\":\"#D9C4A8\"},\"chromeFont\":\"system\",\"contentFont\":\"serif\",\"headingFont\":\"body\",\"codeFont\":\"mono\",\"scale\":1.0,\"lineHeight\":1.55,\"paragraphSpacing\":0.55,\"noteWidth\":720.0,\"letterSpacing\":0.0,\"radius\":7.0}"},
      {"snow", "{\"id\":\"snow\",\"name\":\"Snow\",\"brightness\":\"light\",\"colors\":{\"background\":\"#FFFFFF\",\"surface\":\"#F4F6F8\",\"surfaceElevated\":\"#E8ECF0\",\"primary\":\"#1F6FEB\",\"accent\":\"#388BFD\",\"foreground\":\"#0D1117\",\"muted\":\"#656D76\",\"outline\":\"#D0D7DE\"},\"chromeFont\":\"system\",\"contentFont\":\"mono\",\"headingFont\":\"body\",\"codeFont\":\"mono\",\"scale\":1.0,\"lineHeight\":1.55,\"paragraphSpacing\":0.55,\"noteWidth\":720.0,\"letterSpacing\":0.0,\"radius\":7.0}"},
      {"notebook", "{\"id\":\"notebook\",\"name\":\"Notebook\",\"brightness\":\"light\",\"colors\":{\"background\":\"#FBF7F2\",\"surface\":\"#FFFCF8\",\"surfaceElevated\":\"#F3EBE3\",\"primary\":\"#C53636\",\"accent\":\"#D24A4A\",\"foreground\":\"#2C2420\",\"muted\":\"#8A7C74\",\"outline\":\"#E6DCD2\"},\"chromeFont\":\"system\",\"contentFont\":\"serif\",\"headingFont\":\"serif\",\"codeFont\":\"mono\",\"scale\":1.0,\"lineHeight\":1.65,\"paragraphSpacing\":0.7,\"noteWidth\":680.0,\"letterSpacing\":0.05,\"radius\":7.0}"},
      {"panther", "{\"id\":\"panther\",\"name\":\"Panther\",\"brightness\":\"dark\",\"colors\":{\"background\":\"#161210\",\"surface\":\"#1F1A18\",\"surfaceElevated\":\"#2A2320\",\"primary\":\"#E2554A\",\"accent\":\"#F07A70\",\"foreground\":\"#F4EBE6\",\"muted\":\"#A89890\",\"outline\":\"#3A302C\"},\"chromeFont\":\"system\",\"contentFont\":\"system\",\"headingFont\":\"system\",\"codeFont\":\"mono\",\"scale\":1.0,\"lineHeight\":1.6,\"paragraphSpacing\":0.65,\"noteWidth\":680.0,\"letterSpacing\":0.0,\"radius\":7.0}"},
      {"quill", "{\"id\":\"quill\",\"name\":\"Quill\",\"brightness\":\"light\",\"colors\":{\"background\":\"#F7F3EA\",\"surface\":\"#FCFAF4\",\"surfaceElevated\":\"#EDE6D6\",\"primary\":\"#3D6B4F\",\"accent\":\"#4A7D5C\",\"foreground\":\"#2A261C\",\"muted\":\"#7A7364\",\"outline\":\"#D8D0C0\"},\"chromeFont\":\"system\",\"contentFont\":\"palatino\",\"headingFont\":\"palatino\",\"codeFont\":\"mono\",\"scale\":1.0,\"lineHeight\":1.68,\"paragraphSpacing\":0.75,\"noteWidth\":640.0,\"letterSpacing\":0.08,\"radius\":7.0}"},
};

// Compares through the getters, so a mismatch names the field rather than showing two long texts.
// QCOMPARE returns from this function alone on a failure: the test is marked as failed, but the
// calling slot carries on. Reals are compared with Qt's fuzzy rule; their exact written form is
// held by the golden texts instead. A field added to the spec has to be added here too, or the
// round-trip tests will not notice its loss.
void compareFields(const AppearanceSpec& a, const AppearanceSpec& b) {
  QCOMPARE(a.id(), b.id());
  QCOMPARE(a.name(), b.name());
  QCOMPARE(a.brightness(), b.brightness());
  const AppearanceColors &x = a.colors(), &y = b.colors();
  QCOMPARE(x.background(), y.background());
  QCOMPARE(x.surface(), y.surface());
  QCOMPARE(x.surfaceElevated(), y.surfaceElevated());
  QCOMPARE(x.primary(), y.primary());
  QCOMPARE(x.accent(), y.accent());
  QCOMPARE(x.foreground(), y.foreground());
  QCOMPARE(x.muted(), y.muted());
  QCOMPARE(x.outline(), y.outline());
  QCOMPARE(a.chromeFont(), b.chromeFont());
  QCOMPARE(a.contentFont(), b.contentFont());
  QCOMPARE(a.headingFont(), b.headingFont());
  QCOMPARE(a.codeFont(), b.codeFont());
  QCOMPARE(a.scale(), b.scale());
  QCOMPARE(a.lineHeight(), b.lineHeight());
  QCOMPARE(a.paragraphSpacing(), b.paragraphSpacing());
  QCOMPARE(a.noteWidth(), b.noteWidth());
  QCOMPARE(a.letterSpacing(), b.letterSpacing());
  QCOMPARE(a.radius(), b.radius());
}

// The id must name a built-in, as the optional is dereferenced unchecked; "custom" and "Charcoal",
// for example, do not.
AppearanceSpec builtin(const char* id) { return *builtinById(QString::fromLatin1(id)); }

// The text must be valid JSON, since the parse result is dereferenced unchecked. Malformed text
// belongs in the decode tests.
AppearanceSpec fromJsonText(const char* text) { return AppearanceSpec::fromJson(*jsonParse(QString::fromUtf8(text))); }

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestAppearanceSpec : public QObject {
  Q_OBJECT
 private slots:
  void builtinsInGalleryOrder() {
    const QList<AppearanceSpec>& all = builtinAppearances();
    // Checked before the loop because a failed QCOMPARE leaves the slot, so the index below cannot
    // run past the end of kGoldens.
    QCOMPARE(all.size(), int(std::size(kGoldens)));
    for (int i = 0; i < all.size(); ++i) QCOMPARE(all[i].id(), QString::fromLatin1(kGoldens[i].first));
    QCOMPARE(defaultAppearance().id(), QStringLiteral("charcoal"));
    // Ids match by exact case, and "custom" finds nothing because it marks a user's look and not a
    // built-in one.
    QVERIFY(!builtinById(QStringLiteral("Charcoal")));
    QVERIFY(!builtinById(QStringLiteral("custom")));
  }

  void goldenEncodings_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("golden");
    // The id doubles as the row name, so a failure report says which built-in no longer matches.
    for (auto [id, text] : kGoldens) QTest::newRow(id) << QString::fromLatin1(id) << QString::fromUtf8(text);
  }
  void goldenEncodings() {
    QFETCH(QString, id);
    QFETCH(QString, golden);
    const AppearanceSpec spec = *builtinById(id);
    // This is a comparison of whole texts, so key order, upper-case hex digits and the form of
    // reals such as 1.0 all count. Changing any of them in encode fails every row.
    QCOMPARE(spec.encode(), golden);
    // Reading the stored text and the JSON map gives the same built-in back, field by field.
    compareFields(AppearanceSpec::decode(golden), spec);
    // toJson feeds fromJson directly, so this covers the map without the text step that decode
    // adds.
    compareFields(AppearanceSpec::fromJson(spec.toJson()), spec);
    QCOMPARE(AppearanceSpec::decode(golden).encode(), golden);
  }

  // The accepted forms are three or six hex digits, with or without one leading hash and with
  // blanks around them. The expected text is always the six-digit upper-case form.
  void parseHexColor_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");  // empty: none
    QTest::newRow("lower case") << "#2f7a4a" << "#2F7A4A";
    QTest::newRow("no hash") << "2F7A4A" << "#2F7A4A";
    QTest::newRow("blanks around") << "  #2F7A4A \t" << "#2F7A4A";
    // Each digit of the short form is doubled: a, b, c become AA, BB, CC.
    QTest::newRow("short form") << "#abc" << "#AABBCC";
    QTest::newRow("short form bare") << "a1b" << "#AA11BB";
    QTest::newRow("black") << "#000000" << "#000000";
    QTest::newRow("eight digits") << "#2F7A4AFF" << "";
    QTest::newRow("five digits") << "#2F7A4" << "";
    QTest::newRow("non-digits") << "#GGGGGG" << "";
    QTest::newRow("two hashes") << "##abc" << "";
    // This row and the next two have six characters once a hash is removed, so a length check
    // alone would let them through. Every character must be a hex digit, which rules out a sign,
    // an "x" and an inner blank.
    QTest::newRow("sign") << "-12345" << "";
    QTest::newRow("hex prefix") << "0x2F7A" << "";
    QTest::newRow("inner blank") << "#2F 7A4" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("hash only") << "#" << "";
  }
  void parseHexColor() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The slot hides the free function of the same name, so the leading :: is needed to reach the
    // parser.
    const std::optional<QColor> color = ::parseHexColor(text);
    if (expected.isEmpty()) {
      QVERIFY(!color);
    } else {
      QVERIFY(color);
      QCOMPARE(colorToHex(*color), expected);
      // colorToHex leaves alpha out, so the text comparison above could not reveal a colour that
      // was not opaque.
      QCOMPARE(color->alpha(), 255);
    }
  }

  // The colour has alpha 0x10, yet only the red, green and blue bytes are written, so transparency
  // does not survive the stored form.
  void colorToHexDropsAlpha() {
    QCOMPARE(colorToHex(QColor(0x2f, 0x7a, 0x4a, 0x10)), QStringLiteral("#2F7A4A"));
  }

  // Each row pairs a JSON value with the encoding it must lead to. The base is the built-in named
  // by the id, or charcoal when the id names none, and only usable values replace fields of that
  // base. Comparing whole encodings also shows that the fields not mentioned kept their base
  // values.
  void fromJsonFallbacks_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("expected");  // the expected encoding
    const AppearanceSpec charcoal = builtin("charcoal");
    const AppearanceSpec paper = builtin("paper");
    QTest::newRow("id only") << "{\"id\":\"dune\"}" << builtin("dune").encode();
    QTest::newRow("empty map") << "{}" << charcoal.encode();
    // An id without a built-in is kept, while the look comes from charcoal and the missing name
    // becomes "Custom".
    QTest::newRow("custom id") << "{\"id\":\"custom\"}"
                               << charcoal.copyWith({.id = "custom", .name = "Custom"}).encode();
    // Only the brightness field turns light. The colours remain charcoal's dark ones, as no light
    // palette is chosen to go with it.
    QTest::newRow("unknown id, light")
        << "{\"id\":\"mine\",\"brightness\":\"light\"}"
        << charcoal.copyWith({.id = "mine", .name = "Custom", .brightness = Brightness::light}).encode();
    // "Dark" with a capital is not a known value, so paper stays light.
    QTest::newRow("bad brightness keeps the built-in's") << "{\"id\":\"paper\",\"brightness\":\"Dark\"}"
                                                        << paper.encode();
    // Colours are merged one at a time. The primary is valid and replaces paper's, but "grey" is
    // not hex and 7 is not a text, so muted and outline keep #5C5F62 and #CBCBCF.
    QTest::newRow("colours merged")
        << "{\"id\":\"paper\",\"colors\":{\"primary\":\"#FF0000\",\"muted\":\"grey\",\"outline\":7}}"
        << paper.copyWith({.colors = paper.colors().copyWith({.primary = QColor(255, 0, 0)})}).encode();
    QTest::newRow("colours not a map") << "{\"id\":\"paper\",\"colors\":\"#FF0000\"}" << paper.encode();
    // Types are not converted for numeric fields: the text "1.2" leaves scale at 1.0, and in the
    // next row true leaves radius at 7.0.
    QTest::newRow("number as text ignored") << "{\"id\":\"paper\",\"scale\":\"1.2\"}" << paper.encode();
    QTest::newRow("boolean is no number") << "{\"id\":\"paper\",\"radius\":true}" << paper.encode();
    QTest::newRow("integer read as real")
        << "{\"id\":\"paper\",\"noteWidth\":800}" << paper.copyWith({.noteWidth = 800}).encode();
    // Texts are taken without checking them against a list, so even an empty heading font replaces
    // the built-in's value. Only a missing or null name falls back, as the next row shows for
    // null.
    QTest::newRow("name and fonts as given")
        << "{\"id\":\"snow\",\"name\":\"Mine\",\"chromeFont\":\"serif\",\"headingFont\":\"\",\"codeFont\":\"menlo\"}"
        << builtin("snow")
               .copyWith({.name = "Mine", .chromeFont = "serif", .headingFont = "", .codeFont = "menlo"})
               .encode();
    QTest::newRow("null name falls back") << "{\"id\":\"snow\",\"name\":null}" << builtin("snow").encode();
    // An id is the exception to strict types: the number 12 becomes the text "12", which names no
    // built-in and so gets charcoal's look.
    QTest::newRow("numeric id") << "{\"id\":12}"
                                << charcoal.copyWith({.id = "12", .name = "Custom"}).encode();
    QTest::newRow("not a map") << "[1,2]" << charcoal.encode();
  }
  void fromJsonFallbacks() {
    QFETCH(QString, map);
    QFETCH(QString, expected);
    QCOMPARE(AppearanceSpec::fromJson(*jsonParse(map)).encode(), expected);
  }

  // The comma in the expected text matters: it ends the number, so 800.0 has to be written
  // exactly, with one decimal.
  void integerNoteWidthIsWrittenAsReal() {
    const QString encoded = fromJsonText("{\"id\":\"paper\",\"noteWidth\":800}").encode();
    QVERIFY(encoded.contains(QStringLiteral("\"noteWidth\":800.0,")));
  }

  // Whatever the text, decode returns a full spec. These rows name the built-in that must come
  // out, with charcoal standing in wherever the text cannot be used.
  void decode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("id");
    // In the older form only the part before the first bar selects the look; the result is the
    // plain forest built-in.
    QTest::newRow("older form") << "forest|dark|1" << "forest";
    QTest::newRow("bare id") << "midnight" << "midnight";
    // The "light" after the bar does not affect the fallback either: the result is charcoal, which
    // is dark.
    QTest::newRow("older form, unknown id") << "sepia|light" << "charcoal";
    // Only the closing brace is missing, but the id is not rescued from broken JSON, so snow is
    // not chosen.
    QTest::newRow("broken JSON") << "{\"id\":\"snow\"" << "charcoal";
    QTest::newRow("JSON list") << "[\"snow\"]" << "charcoal";
    QTest::newRow("empty") << "" << "charcoal";
    QTest::newRow("blanks") << "   " << "charcoal";
    QTest::newRow("JSON with blanks around") << "  {\"id\":\"snow\"}\n" << "snow";
    QTest::newRow("id is case-sensitive") << "Forest|dark" << "charcoal";
  }
  void decode() {
    QFETCH(QString, text);
    QFETCH(QString, id);
    // The temporary Latin-1 bytes live until the end of the whole statement, so the pointer stays
    // valid while builtin looks up the id.
    compareFields(AppearanceSpec::decode(text), builtin(id.toLatin1().constData()));
  }

  // asCustom changes just the id and the name. The literal checks on font and line height repeat
  // quill's golden values, so the test does not rest only on comparing two derived copies.
  void asCustomKeepsTheLook() {
    const AppearanceSpec quill = builtin("quill");
    const AppearanceSpec custom = quill.asCustom();
    QVERIFY(custom.isCustom());
    QVERIFY(!quill.isCustom());
    compareFields(custom, quill.copyWith({.id = "custom", .name = "Custom"}));
    QCOMPARE(custom.contentFont(), QStringLiteral("palatino"));
    QCOMPARE(custom.lineHeight(), 1.68);
    // The custom look survives the stored form, though "custom" names no built-in.
    compareFields(AppearanceSpec::decode(custom.encode()), custom);
  }

  // Ink starts with scale 1.0 and radius 7.0. Setting them to 1.2 and 12 and then putting the old
  // values back must give ink again, which shows that no other field moved.
  void copyWithReplacesOnlyWhatIsGiven() {
    const AppearanceSpec ink = builtin("ink");
    const AppearanceSpec changed = ink.copyWith({.scale = 1.2, .radius = 12});
    compareFields(changed.copyWith({.scale = ink.scale(), .radius = ink.radius()}), ink);
    QCOMPARE(changed.scale(), 1.2);
    QCOMPARE(changed.radius(), 12.0);
    // Colours have their own copyWith with the same rule: the outline changes and the primary is
    // still ink's.
    const AppearanceColors colors = ink.colors().copyWith({.outline = QColor(1, 2, 3)});
    QCOMPARE(colors.outline(), QColor(1, 2, 3));
    QCOMPARE(colors.primary(), ink.colors().primary());
  }

  void encodeIsByteStableForOddTexts() {
    // Names are the user's own text: quotes, non-ASCII and control characters survive.
    const AppearanceSpec spec = builtin("paper").asCustom().copyWith({.name = QStringLiteral("Ä \"quoted\"\n")});
    const QString expected = QStringLiteral("\"name\":\"Ä \\\"quoted\\\"\\n\"");
    QVERIFY2(spec.encode().contains(expected), qPrintable(spec.encode()));
    // The escapes must also be undone on reading, so the decoded name equals the original, line
    // break included.
    compareFields(AppearanceSpec::decode(spec.encode()), spec);
  }
};

// QColor works as a plain value here, so a core application is enough and the tests need no
// display.
QTEST_GUILESS_MAIN(TestAppearanceSpec)
#include "tst_appearance_spec.moc"
