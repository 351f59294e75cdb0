/*
 * Checks what an appearance turns into: the payload of CSS texts for the editor, the theme (colour
 * roles, palette, sizes, style sheet) for the widgets, and the text style for notes. Most tests
 * take a built-in appearance, change one or two fields through copyWith and compare the rendered
 * result, so clamping and rounding are seen where they take effect. Expected colours are written
 * out as hex, which ties these tests to the values of the built-ins.
 */
#include <QFontInfo>
#include <QRegularExpression>
#include <QtTest>

#include "app/models/appearance_spec.h"
#include "app/models/builtin_appearances.h"
#include "app/models/text_style.h"
#include "app/util/appearance_fonts.h"
#include "app/util/json_text.h"
#include "app/util/theme_data.h"

namespace {

// The result is dereferenced unchecked, so `id` has to name an existing built-in.
AppearanceSpec builtin(const char* id) { return *builtinById(QString::fromLatin1(id)); }

// Needs a key that is present and holds a string: at() throws for a missing key and get() for
// another type. Sizes qualify because the payload stores them as text with their unit, such as
// "13.5px".
QString payloadValue(const AppearanceSpec& spec, const char* key) {
  return QString::fromStdString(spec.toEditorPayload().at(key).get<std::string>());
}

// Serves as the expected stack for "mono" and for keys that cssFontStack does not know, the empty
// one included.
const char* kMonoStack = "'JetBrains Mono', ui-monospace, SFMono-Regular, Menlo, monospace";

}  // namespace

class TestAppearanceRendering : public QObject {
  Q_OBJECT
 private slots:
  void cssFontStacks_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stack");
    QTest::newRow("system") << "system" << "-apple-system, BlinkMacSystemFont, \"Segoe UI\", Roboto, sans-serif";
    QTest::newRow("rounded")
        << "rounded" << "ui-rounded, \"SF Pro Rounded\", \"Hiragino Maru Gothic ProN\", -apple-system, sans-serif";
    QTest::newRow("serif") << "serif" << "Georgia, \"Iowan Old Style\", \"Times New Roman\", serif";
    QTest::newRow("palatino") << "palatino" << "Palatino, \"Palatino Linotype\", \"Book Antiqua\", Palatino, serif";
    QTest::newRow("menlo") << "menlo" << "Menlo, Monaco, Consolas, \"SF Mono\", monospace";
    QTest::newRow("mono") << "mono" << kMonoStack;
    QTest::newRow("unknown") << "comic" << kMonoStack;
    QTest::newRow("empty") << "" << kMonoStack;
  }
  void cssFontStacks() {
    QFETCH(QString, key);
    QFETCH(QString, stack);
    QCOMPARE(cssFontStack(key), stack);
  }

  void charcoalPayload() {
    // The whole dump is compared, so key order and number format count: two decimals for line
    // height, paragraph and letter spacing, one for the font size, none for the note width. arg()
    // fills each %1, as body, headings and code share one stack here.
    const QString expected = QStringLiteral(
        "{\"theme\":\"dark\",\"background\":\"#101012\",\"foreground\":\"#ECECEE\",\"primary\":\"#5FA777\","
        "\"accent\":\"#7FC393\",\"muted\":\"#9A9CA0\",\"surface\":\"#1A1A1C\",\"outline\":\"#2B2B30\","
        "\"fontFamily\":\"%1\",\"headingFontFamily\":\"%1\",\"codeFontFamily\":\"%1\","
        "\"fontSize\":\"13.5px\",\"lineHeight\":\"1.55\",\"paragraphSpacing\":\"0.55em\","
        "\"noteWidth\":\"720px\",\"letterSpacing\":\"0.00px\"}")
                                 .arg(QLatin1String(kMonoStack));
    QCOMPARE(jsonDump(builtin("charcoal").toEditorPayload()), expected);
  }

  // "body" and an empty heading font both mean the content font, which the test sets to serif;
  // another key stands for itself.
  void payloadHeadingFont_data() {
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("stackOf");
    QTest::newRow("body") << "body" << "serif";
    QTest::newRow("empty") << "" << "serif";
    QTest::newRow("own") << "palatino" << "palatino";
  }
  void payloadHeadingFont() {
    QFETCH(QString, heading);
    QFETCH(QString, stackOf);
    const AppearanceSpec spec = builtin("paper").copyWith({.contentFont = "serif", .headingFont = heading});
    QCOMPARE(spec.resolvedHeadingFont(), stackOf);
    QCOMPARE(payloadValue(spec, "headingFontFamily"), cssFontStack(stackOf));
  }

  // Each row sets one field and reads one payload key. Out-of-range values come out as the nearest
  // limit, not as an error: widths stay within 520 and 960 px, line heights within 1.25 and 2.
  void payloadClamps_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // The base size is 13.5 px: times 1.2 it is 16.2. A scale of 3 is cut to 1.3, giving 17.55 and
    // so 17.6; 0.5 is raised to 0.85, giving 11.475 and so 11.5.
    QTest::newRow("scale 1.2") << "scale" << 1.2 << "fontSize" << "16.2px";
    QTest::newRow("scale 3 as 1.3") << "scale" << 3.0 << "fontSize" << "17.6px";
    QTest::newRow("scale 0.5 as 0.85") << "scale" << 0.5 << "fontSize" << "11.5px";
    QTest::newRow("width 300") << "noteWidth" << 300.0 << "noteWidth" << "520px";
    QTest::newRow("width 1200") << "noteWidth" << 1200.0 << "noteWidth" << "960px";
    QTest::newRow("width 700.6") << "noteWidth" << 700.6 << "noteWidth" << "701px";
    QTest::newRow("width 700.5 rounds up") << "noteWidth" << 700.5 << "noteWidth" << "701px";
    QTest::newRow("line height low") << "lineHeight" << 1.0 << "lineHeight" << "1.25";
    QTest::newRow("line height high") << "lineHeight" << 3.0 << "lineHeight" << "2.00";
    QTest::newRow("line height quill") << "lineHeight" << 1.68 << "lineHeight" << "1.68";
    QTest::newRow("paragraphs low") << "paragraphSpacing" << 0.0 << "paragraphSpacing" << "0.20em";
    QTest::newRow("paragraphs high") << "paragraphSpacing" << 2.0 << "paragraphSpacing" << "1.40em";
    QTest::newRow("paragraphs 0.7") << "paragraphSpacing" << 0.7 << "paragraphSpacing" << "0.70em";
    QTest::newRow("spacing low") << "letterSpacing" << -1.0 << "letterSpacing" << "-0.60px";
    QTest::newRow("spacing high") << "letterSpacing" << 1.0 << "letterSpacing" << "0.60px";
    // 0.125 is exact in binary, so this is a true tie: rounding to the even digit would print
    // 0.12.
    QTest::newRow("spacing tie rounds up") << "letterSpacing" << 0.125 << "letterSpacing" << "0.13px";
    QTest::newRow("spacing 0.05") << "letterSpacing" << 0.05 << "letterSpacing" << "0.05px";
  }
  void payloadClamps() {
    QFETCH(QString, field);
    QFETCH(double, value);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // One field is set and the others stay unset, so copyWith keeps the built-in's values for
    // them. A field name that matches none of the lines below would test the unchanged appearance.
    AppearanceSpec::Changes changes;
    if (field == "scale") changes.scale = value;
    if (field == "noteWidth") changes.noteWidth = value;
    if (field == "lineHeight") changes.lineHeight = value;
    if (field == "paragraphSpacing") changes.paragraphSpacing = value;
    if (field == "letterSpacing") changes.letterSpacing = value;
    QCOMPARE(payloadValue(builtin("charcoal").copyWith(changes), key.toLatin1().constData()), expected);
  }

  void payloadLeavesOutSurfaceElevated() {
    const auto payload = builtin("snow").toEditorPayload();
    QVERIFY(!payload.contains("surfaceElevated"));
    // The count catches any further key that slips in. The sixteen are those spelled out in
    // charcoalPayload.
    QCOMPARE(payload.size(), size_t(16));
    QCOMPARE(payloadValue(builtin("snow"), "theme"), QStringLiteral("light"));
  }

  // Text on the primary colour is near-black or white, whichever suits how light that colour is.
  // The two greens lie on either side of the switch: #33FF66 gets dark text, #2F7A4A gets white.
  void onPrimaryContrast_data() {
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("onPrimary");
    QTest::newRow("white primary") << "#FFFFFF" << "#06140C";
    QTest::newRow("green primary") << "#2F7A4A" << "#FFFFFF";
    QTest::newRow("bright green") << "#33FF66" << "#06140C";
    QTest::newRow("black") << "#000000" << "#FFFFFF";
  }
  void onPrimaryContrast() {
    QFETCH(QString, primary);
    QFETCH(QString, onPrimary);
    const AppearanceSpec base = builtin("charcoal");
    // Only primary is replaced, inside a copy of the charcoal colours; the hex text has to parse,
    // since the result is dereferenced.
    const AppearanceSpec spec = base.copyWith({.colors = base.colors().copyWith({.primary = *parseHexColor(primary)})});
    const ThemeData theme = spec.toThemeData();
    QCOMPARE(colorToHex(theme.colors.onPrimary), onPrimary);
    // The same contrast colour is used for text on secondary, the thumb of a switched-on switch
    // and button labels, so these must follow a changed primary too.
    QCOMPARE(colorToHex(theme.colors.onSecondary), onPrimary);
    QCOMPARE(colorToHex(theme.switchThumbOn), onPrimary);
    QCOMPARE(colorToHex(*theme.text(ThemeText::button).color), onPrimary);
  }

  // The menu differs by brightness: #212125 in charcoal, like its highest container, but #FFFFFF
  // in paper, like its plain surface. The mix for charcoal's secondary container, worked for red:
  // surface 26, primary 95, so 26 + 0.18 × 69 = 38.4, which is 0x26.
  void themeRoles_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("color");
    // A dark and a light built-in; the secondary container is surface mixed 18 % towards primary.
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"charcoal", "primary", "#5FA777"},
        {"charcoal", "onPrimary", "#FFFFFF"},
        {"charcoal", "primaryContainer", "#212125"},
        {"charcoal", "onPrimaryContainer", "#7FC393"},
        {"charcoal", "secondary", "#7FC393"},
        {"charcoal", "secondaryContainer", "#26332C"},
        {"charcoal", "onSecondaryContainer", "#7FC393"},
        {"charcoal", "surface", "#1A1A1C"},
        {"charcoal", "onSurface", "#ECECEE"},
        {"charcoal", "onSurfaceVariant", "#9A9CA0"},
        {"charcoal", "surfaceContainerLowest", "#101012"},
        {"charcoal", "surfaceContainerLow", "#1A1A1C"},
        {"charcoal", "surfaceContainer", "#212125"},
        {"charcoal", "surfaceContainerHighest", "#212125"},
        {"charcoal", "outline", "#2B2B30"},
        {"charcoal", "outlineVariant", "#2B2B30"},
        {"charcoal", "menu", "#212125"},
        {"charcoal", "window", "#101012"},
        {"charcoal", "base", "#212125"},
        {"charcoal", "text", "#ECECEE"},
        {"charcoal", "placeholder", "#9A9CA0"},
        {"paper", "primary", "#2F7A4A"},
        {"paper", "onPrimary", "#FFFFFF"},
        {"paper", "secondaryContainer", "#DAE7DE"},
        {"paper", "surface", "#FFFFFF"},
        {"paper", "surfaceContainerLowest", "#F5F5F6"},
        {"paper", "surfaceContainerHigh", "#ECECEE"},
        {"paper", "onSurface", "#17181A"},
        {"paper", "outline", "#CBCBCF"},
        {"paper", "menu", "#FFFFFF"},
        {"paper", "window", "#F5F5F6"},
        {"paper", "text", "#17181A"},
    };
    // Rows are named by both parts, as in "paper menu", because an id or a role alone repeats.
    for (auto [id, role, color] : rows)
      QTest::addRow("%s %s", id, role) << QString::fromLatin1(id) << QString::fromLatin1(role)
                                       << QString::fromLatin1(color);
  }
  void themeRoles() {
    QFETCH(QString, id);
    QFETCH(QString, role);
    QFETCH(QString, color);
    const ThemeData t = builtinById(id)->toThemeData();
    const ColorScheme& c = t.colors;
    // Maps the role names of the table to the theme's fields. The last five entries come from the
    // theme and its palette, not from the colour scheme.
    const QHash<QString, QColor> roles = {
        {"primary", c.primary},
        {"onPrimary", c.onPrimary},
        {"primaryContainer", c.primaryContainer},
        {"onPrimaryContainer", c.onPrimaryContainer},
        {"secondary", c.secondary},
        {"secondaryContainer", c.secondaryContainer},
        {"onSecondaryContainer", c.onSecondaryContainer},
        {"surface", c.surface},
        {"onSurface", c.onSurface},
        {"onSurfaceVariant", c.onSurfaceVariant},
        {"surfaceContainerLowest", c.surfaceContainerLowest},
        {"surfaceContainerLow", c.surfaceContainerLow},
        {"surfaceContainer", c.surfaceContainer},
        {"surfaceContainerHigh", c.surfaceContainerHigh},
        {"surfaceContainerHighest", c.surfaceContainerHighest},
        {"outline", c.outline},
        {"outlineVariant", c.outlineVariant},
        {"menu", t.menuBackground},
        {"window", t.palette.color(QPalette::Window)},
        {"base", t.palette.color(QPalette::Base)},
        {"text", t.palette.color(QPalette::Text)},
        {"placeholder", t.palette.color(QPalette::PlaceholderText)},
    };
    // A misspelt role would otherwise read as a default QColor and fail with a misleading colour.
    QVERIFY(roles.contains(role));
    QCOMPARE(colorToHex(roles.value(role)), color);
  }

  void themeBrightnessAndSeededRoles() {
    const ThemeData dark = builtin("charcoal").toThemeData();
    const ThemeData light = builtin("paper").toThemeData();
    QCOMPARE(dark.brightness, Brightness::dark);
    QCOMPARE(light.brightness, Brightness::light);
    // Roles the appearance does not own come from the seed and follow the brightness.
    QVERIFY(dark.colors.error.isValid() && light.colors.error.isValid());
    // Accents on a dark ground have to be lighter than those on a light one to stand out.
    QVERIFY(dark.colors.error.lightness() > light.colors.error.lightness());
    QVERIFY(dark.colors.tertiary.lightness() > light.colors.tertiary.lightness());
    // QColor keeps alpha as an integer, so a fraction such as 0.5 does not come back exactly;
    // hence the tolerance here and below.
    QVERIFY(qAbs(dark.menuShadow.alphaF() - 0.5f) < 0.01f);
    QVERIFY(qAbs(light.menuShadow.alphaF() - 0.18f) < 0.01f);
    // rgb() leaves the alpha out: the selection is the primary colour at 30 %, and the two halves
    // are checked apart.
    QCOMPARE(dark.selection.rgb(), dark.colors.primary.rgb());
    QVERIFY(qAbs(dark.selection.alphaF() - 0.30f) < 0.01f);
  }

  // The scale is held to 1.3 at the top, as in the payload, so 3 gives a title of 17 × 1.3 = 22.1.
  // The card radius is held between 2 and 24 px.
  void themeSizesClamp_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("topBarSize");
    QTest::addColumn<QString>("cardRadius");
    QTest::newRow("defaults") << 1.0 << 7.0 << 17.0 << "border-radius: 7px";
    QTest::newRow("radius 0") << 1.0 << 0.0 << 17.0 << "border-radius: 2px";
    QTest::newRow("radius 40") << 1.0 << 40.0 << 17.0 << "border-radius: 24px";
    QTest::newRow("scale 3") << 3.0 << 7.0 << 17 * 1.3 << "border-radius: 7px";
    QTest::newRow("scale 1.2") << 1.2 << 7.0 << 17 * 1.2 << "border-radius: 7px";
  }
  void themeSizesClamp() {
    QFETCH(double, scale);
    QFETCH(double, radius);
    QFETCH(double, topBarSize);
    QFETCH(QString, cardRadius);
    const ThemeData t = builtin("charcoal").copyWith({.scale = scale, .radius = radius}).toThemeData();
    QCOMPARE(*t.text(ThemeText::topBarTitle).fontSize, topBarSize);
    QCOMPARE(*t.text(ThemeText::topBarTitle).fontWeight, 700);
    // Takes the card rule alone, up to its first closing brace, so a radius in some other rule
    // cannot satisfy the test. If the rule is missing the captured text is empty and the check
    // fails.
    const QRegularExpression card(QStringLiteral("\\*\\[corvelRole=\"card\"\\] \\{[^}]*\\}"));
    const QString cardRule = card.match(t.styleSheet).captured(0);
    QVERIFY2(cardRule.contains(cardRadius), qPrintable(cardRule));
  }

  void styleSheetUsesOnlyThemeColours_data() {
    QTest::addColumn<QString>("id");
    for (const AppearanceSpec& spec : builtinAppearances()) QTest::newRow(qPrintable(spec.id())) << spec.id();
  }
  // Collects the colours the sheet may use, then looks up each six-digit hex colour found in it.
  // The lookup compares text, so the sheet has to write colours the way colorToHex does, letter
  // case included.
  void styleSheetUsesOnlyThemeColours() {
    QFETCH(QString, id);
    const AppearanceSpec spec = *builtinById(id);
    const ThemeData t = spec.toThemeData();
    const AppearanceColors& a = spec.colors();
    QSet<QString> allowed;
    for (const QColor& c : {a.background(), a.surface(), a.surfaceElevated(), a.primary(), a.accent(),
                            a.foreground(), a.muted(), a.outline(), t.colors.onPrimary,
                            t.colors.secondaryContainer})
      allowed << colorToHex(c);
    const QRegularExpression hex(QStringLiteral("#[0-9A-Fa-f]{6}\\b"));
    for (auto it = hex.globalMatch(t.styleSheet); it.hasNext();) {
      const QString found = it.next().captured(0);
      QVERIFY2(allowed.contains(found), qPrintable(found));
    }
    // Braces that do not pair up point to a rule that was cut short or joined wrongly.
    QCOMPARE(t.styleSheet.count(QLatin1Char('{')), t.styleSheet.count(QLatin1Char('}')));
  }

  void chromeFamily() {
    // No family means that the toolkit's own font stays, so the sheet must not mention font-family
    // at all. With one, the rule for all widgets opens the sheet, where later rules can still
    // override it.
    QCOMPARE(builtin("charcoal").chromeFamily(), std::nullopt);
    QCOMPARE(builtin("terminal").chromeFamily(), std::optional<QString>("JetBrainsMono"));
    QVERIFY(builtin("terminal").toThemeData().styleSheet.startsWith("* { font-family: \"JetBrainsMono\"; }"));
    QVERIFY(!builtin("charcoal").toThemeData().styleSheet.contains("font-family"));
  }

  void shippedMonospaceFontResolves() {
    // Registration has to come first: QFontInfo reports the font really found, and for an
    // unregistered family that would be some substitute.
    QVERIFY(registerBundledFonts());
    const QFontInfo info(QFont(QString::fromLatin1(kShippedMonoFamily)));
    QCOMPARE(info.family(), QStringLiteral("JetBrains Mono"));
  }

  // The base stands for the surrounding text and has values unlike the appearances' own, so each
  // result shows whether a value was kept or replaced.
  void noteStyleOfContentFonts() {
    TextStyle base;
    base.color = QColor(1, 2, 3);
    base.fontSize = 13;
    base.fontWeight = 600;
    base.fontFamily = QStringLiteral("Chrome");
    base.letterSpacing = 0.4;

    // Quill: palatino with its fallbacks; base without a line height counts as 1.25.
    const TextStyle quill = builtin("quill").noteStyle(base);
    QCOMPARE(quill.fontFamily, std::optional<QString>("Palatino"));
    QCOMPARE(quill.fontFamilyFallback, QStringList({"Georgia", "Times New Roman"}));
    // The appearance's line height works as a factor against 1.55: 1.68 / 1.55 × 1.25 is about
    // 1.355.
    QCOMPARE(*quill.height, 1.68 / 1.55 * 1.25);
    // Quill's own spacing is not 0, so it replaces the base's 0.4.
    QCOMPARE(*quill.letterSpacing, 0.08);
    QCOMPARE(*quill.fontWeight, 600);
    QVERIFY(quill.inherit);

    // Charcoal keeps the base's spacing (its own is 0) and line height.
    base.height = 1.4;
    const TextStyle charcoal = builtin("charcoal").noteStyle(base);
    QCOMPARE(charcoal.fontFamily, std::optional<QString>("JetBrainsMono"));
    QCOMPARE(*charcoal.letterSpacing, 0.4);
    // Charcoal's line height is 1.55 itself, so the factor is 1 and the base's 1.4 stays.
    QCOMPARE(*charcoal.height, 1.4);

    // "menlo" renders in the shipped family (the editor gets the Menlo stack).
    const AppearanceSpec menlo = builtin("paper").copyWith({.contentFont = "menlo"});
    QCOMPARE(menlo.noteStyle(base).fontFamily, std::optional<QString>("JetBrainsMono"));
    // The two renderings part here on purpose: the note style names the shipped family, the
    // payload keeps the stack of the chosen key.
    QCOMPARE(payloadValue(menlo, "fontFamily"), cssFontStack("menlo"));

    // A system-font key: a fresh style with the base's look but not its family.
    const AppearanceSpec rounded = builtin("paper").copyWith({.contentFont = "rounded"});
    const TextStyle r = rounded.noteStyle(base);
    QVERIFY(!r.inherit);
    // The family has to be unset, not the base's "Chrome", while colour, size, weight and height
    // are carried over.
    QCOMPARE(r.fontFamily, std::nullopt);
    QCOMPARE(*r.color, QColor(1, 2, 3));
    QCOMPARE(*r.fontSize, 13.0);
    QCOMPARE(*r.fontWeight, 600);
    QCOMPARE(*r.height, 1.4);
    QCOMPARE(payloadValue(rounded, "fontFamily"), cssFontStack("rounded"));
    // Panther's "system" content and an unknown key behave alike.
    QCOMPARE(builtin("panther").noteStyle(base).fontFamily, std::nullopt);
    // The payload differs for an unknown key: there cssFontStack falls back to the monospace
    // stack, here no family is set.
    QCOMPARE(builtin("paper").copyWith({.contentFont = "comic"}).noteStyle(base).fontFamily, std::nullopt);
  }
};

// Fonts and palettes need a GUI application object, so this main creates one.
QTEST_MAIN(TestAppearanceRendering)
#include "tst_appearance_rendering.moc"
