/*
 * Drives the appearance settings as live widgets: the gallery of tiles, the theme editor, the
 * colour picker and the preference rows. AppPrefs and AppAppearance are process-wide, so init()
 * gives each run a new server and client and puts both singletons back to a known start. A test
 * then works a widget and compares what the widget shows, what the singletons hold and which PUT
 * requests reached the server. Widget and singleton values mostly change within the call and are
 * compared directly, while sends arrive later and are polled with QTRY_COMPARE.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include "app/models/builtin_appearances.h"
#include "app/screens/settings/color_picker_dialog.h"
#include "app/screens/settings/settings_context.h"
#include "app/screens/settings/settings_general_section.h"
#include "app/screens/settings/settings_pref_row.h"
#include "app/screens/settings/theme_editor_screen.h"
#include "app/screens/settings/theme_gallery.h"
#include "app/screens/settings/theme_preview.h"
#include "app/screens/settings/theme_tile.h"
#include "app/services/app_prefs.h"
#include "app/state/app_appearance.h"
#include "app/state/theme_editor_draft.h"
#include "app/util/app_info.h"
#include "support/api_test_env.h"
#include "support/test_wait.h"

using Fields = ThemeEditorFields;

// The gallery, its tiles and the theme editor as widgets, offscreen, on the real client
// against a loopback server.
class TestThemeGallery : public QObject {
  Q_OBJECT
  std::unique_ptr<ApiTestEnv> _env;
  // Shared by the stub in init() and by the request counts, so a count covers the appearance sends
  // and no other traffic to the server.
  const QString kPath = QStringLiteral("/api/settings/appearance");

  // Joins the ids of all marked tiles, so comparing with one id proves two things: the right tile
  // is marked and no second one is. Two marks would give something like "charcoal,paper", none an
  // empty string.
  static QString marked(const ThemeGallery& g) {
    QStringList ids;
    for (ThemeTile* t : g.tiles())
      if (t->isCurrent()) ids << t->appearance().id();
    return ids.join(',');
  }

 private slots:
  // Qt's test mode points the QStandardPaths locations at separate test directories, away from the
  // user's own settings.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // Runs before each test function and again before each data row. The preferences are loaded
  // first, since the sync flag and the look set afterwards must override whatever loading brought
  // in.
  void init() {
    _env = std::make_unique<ApiTestEnv>();
    _env->server.routeJson("PUT", kPath, "{}");
    AppPrefs::load(_env->prefs);
    AppPrefs::setSyncAppearance(true);
    AppAppearance::instance().load(_env->prefs);
    AppAppearance::instance().set(defaultAppearance());
  }

  void columnsFollowTheWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    // The two rows pin the breakpoint to a single pixel: 520 gives three columns, 519 gives two.
    QTest::newRow("520") << 520 << 3;
    QTest::newRow("519") << 519 << 2;
  }
  void columnsFollowTheWidth() {
    QFETCH(int, width);
    QFETCH(int, columns);
    ThemeGallery gallery(&_env->client);
    gallery.resize(width, 800);
    gallery.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gallery));
    QCOMPARE(gallery.columns(), columns);
    const QList<ThemeTile*> tiles = gallery.tiles();
    QCOMPARE(tiles.size(), 12);
    // The first row holds `columns` tiles side by side; the next starts under the first.
    QCOMPARE(tiles[columns - 1]->y(), tiles[0]->y());
    // With three columns tiles[2] ends the first row and tiles[3] starts the second; with two it
    // is tiles[1] and tiles[2]. The list order is therefore the reading order.
    QVERIFY(tiles[columns]->y() > tiles[0]->y());
    QCOMPARE(tiles[columns]->x(), tiles[0]->x());
    // QRect::right() is the last pixel inside the tile, x + width - 1, so "less than width" means
    // the row is not cut off at the gallery's edge.
    QVERIFY(tiles[columns - 1]->geometry().right() < width);
  }

  // A built-in current: twelve tiles, the one of its id marked. A custom appearance adds
  // a thirteenth, marked, under its own name. A click sets, stores and sends.
  void tilesMarkTheCurrentAndAClickChooses() {
    ThemeGallery gallery(&_env->client);
    gallery.resize(600, 900);
    gallery.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gallery));
    QCOMPARE(marked(gallery), QStringLiteral("charcoal"));

    ThemeTile* paper = gallery.findChild<ThemeTile*>(QStringLiteral("themeTile_paper"));
    QVERIFY(paper);
    QTest::mouseClick(paper, Qt::LeftButton);
    QCOMPARE(AppAppearance::instance().value().id(), QStringLiteral("paper"));
    QCOMPARE(marked(gallery), QStringLiteral("paper"));
    // Reads through a second store opened on the same file, so the choice must have been written
    // by the time the click returns, not just held in memory.
    QCOMPARE(AppearanceSpec::decode(*KeyValueStore(_env->prefs.filePath()).getString("corvel.appearance")).id(),
             QStringLiteral("paper"));
    // The send comes after the click has returned, hence the polling. The next line's last()
    // relies on this check having found a request.
    QTRY_COMPARE(_env->server.requestsTo(kPath).size(), 1);
    QCOMPARE(_env->server.requestsTo(kPath).last().json().toObject().value("id").toString(), QStringLiteral("paper"));

    // The gallery is not rebuilt by the test: it has to follow AppAppearance by itself, adding the
    // tile for a custom look and dropping it when a built-in returns.
    AppAppearance::instance().set(builtinById(QStringLiteral("paper"))->asCustom().copyWith({.name = QStringLiteral("Mine")}));
    QCOMPARE(gallery.tiles().size(), 13);
    QCOMPARE(gallery.tiles().last()->appearance().name(), QStringLiteral("Mine"));
    QCOMPARE(marked(gallery), QStringLiteral("custom"));
    AppAppearance::instance().set(defaultAppearance());
    QCOMPARE(gallery.tiles().size(), 12);
  }

  void longNamesAreCutAndTheSquareKeepsItsRadius() {
    const AppearanceSpec longName = defaultAppearance().asCustom().copyWith(
        {.name = QStringLiteral("A very long appearance name that cannot fit on one tile line")});
    ThemeTile tile(longName, true, [] {});
    tile.resize(160, ThemeTile::tileHeight());
    // U+2026 is the single ellipsis character, so a cut name ends in one character and not in
    // three dots.
    QVERIFY(tile.shownName().endsWith(QChar(0x2026)));
    // The preview square does not copy the radius as it is. Both ends are pulled inward: 20 comes
    // out as 8, and 1 as 2.
    QCOMPARE(ThemePreview::squareRadius(defaultAppearance().copyWith({.radius = 20.0})), 8.0);
    QCOMPARE(ThemePreview::squareRadius(defaultAppearance().copyWith({.radius = 1.0})), 2.0);
  }

  // The editor shows what it can of a server's out-of-range draft and changes nothing
  // until an edit; a slider then stores its own value.
  void editorShowsTheDraftAndEditsApply() {
    // copyWith() keeps the id, so this look still counts as "charcoal" although two of its fields
    // differ from the built-in.
    const AppearanceSpec start = defaultAppearance().copyWith({.codeFont = QStringLiteral("serif"), .scale = 1.5});
    AppAppearance::instance().set(start);
    auto* editor = new ThemeEditorScreen(&_env->client, start);
    editor->resize(480, 900);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QSlider* size = editor->slider(Fields::Slider::scale);
    // QSlider clamps to its range, so the handle rests at the maximum while the label still gives
    // the draft's own 1.5 as 150%. The two may disagree until the first edit.
    QCOMPARE(size->value(), size->maximum());
    QCOMPARE(editor->sliderText(Fields::Slider::scale)->text(), QStringLiteral("150%"));
    QCOMPARE(editor->fontBox(Fields::Font::code)->currentText(), QStringLiteral("JetBrains Mono"));
    // Filling the widgets must not count as editing. If the clamped slider wrote its value back
    // here, the draft would be changed and the id would turn to "custom".
    QVERIFY(!editor->draft()->changed());
    QCOMPARE(AppAppearance::instance().value().id(), QStringLiteral("charcoal"));

    // Slider values are steps, not percentages: position 0 means a scale of 0.85. The edit touches
    // that field alone, so the "serif" the font box could not show is still in the look.
    size->setValue(0);
    QCOMPARE(AppAppearance::instance().value().scale(), 0.85);
    QCOMPARE(AppAppearance::instance().value().id(), QStringLiteral("custom"));
    QCOMPARE(AppAppearance::instance().value().codeFont(), QStringLiteral("serif"));
    QCOMPARE(editor->sliderText(Fields::Slider::scale)->text(), QStringLiteral("85%"));
    editor->modeButton(false)->click();
    QVERIFY(!AppAppearance::instance().value().isDark());
    QVERIFY(editor->modeButton(false)->isChecked() && !editor->modeButton(true)->isChecked());

    // Reset brings back the default values but not the built-in's identity: the id stays "custom".
    editor->resetButton()->click();
    QCOMPARE(AppAppearance::instance().value().scale(), defaultAppearance().scale());
    QCOMPARE(AppAppearance::instance().value().id(), QStringLiteral("custom"));
    // The editor has no parent, so the test deletes it. That deletion is the leaving on which the
    // pending edits go out.
    delete editor;
    // One send on leaving: every edit fell within the delay.
    QTRY_COMPARE(_env->server.requestsTo(kPath).size(), 1);
  }

  // The picker: "#abc" is read as #AABBCC and left as typed; a slider rewrites the field.
  void pickerKeepsTypedHex() {
    ColorPickerDialog picker(QStringLiteral("Accent"), QColor(0x11, 0x22, 0x33));
    QCOMPARE(picker.hexField()->text(), QStringLiteral("#112233"));
    // Ctrl+A selects the old text so that typing replaces it; without it the new characters would
    // be added to "#112233".
    QTest::keyClick(picker.hexField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(picker.hexField(), QStringLiteral("#abc"));
    QCOMPARE(colorToHex(picker.color()), QStringLiteral("#AABBCC"));
    QCOMPARE(picker.hexField()->text(), QStringLiteral("#abc"));
    // Typing a character the field does not take changes nothing.
    QTest::keyClicks(picker.hexField(), QStringLiteral("z"));
    QCOMPARE(picker.hexField()->text(), QStringLiteral("#abc"));
    // Moving a slider ends the "as typed" state and the field takes the six-digit form. The
    // inequality below shows that the colour really moved, not just its spelling.
    picker.slider(0)->setValue(0);
    QCOMPARE(picker.hexField()->text(), colorToHex(picker.color()));
    QVERIFY(picker.hexField()->text() != QStringLiteral("#AABBCC"));
  }

  // A colour row opens the picker; "Cancel" leaves the draft alone, "Use" applies.
  void colorRowsEditThroughThePicker() {
    QWidget window;
    window.resize(600, 900);
    auto* editor = new ThemeEditorScreen(&_env->client, defaultAppearance(), &window);
    editor->resize(window.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Clicks the accent row and waits up to three seconds for the dialog, which need not exist
    // when the click returns. On a timeout the result is null, so callers verify it before use.
    auto openPicker = [&]() -> ColorPickerDialog* {
      QWidget* row = editor->colorRow(Fields::Color::accent);
      QTest::mouseClick(row, Qt::LeftButton);
      ColorPickerDialog* picker = nullptr;
      (void)TestWait::until([&] { return (picker = window.findChild<ColorPickerDialog*>()) != nullptr; }, 3000);
      return picker;
    };
    ColorPickerDialog* picker = openPicker();
    QVERIFY(picker);
    picker->findChild<QPushButton*>(QStringLiteral("pickerCancel"))->click();
    // The first dialog must be gone before the next openPicker(), whose findChild() could
    // otherwise return the cancelled one.
    QTRY_VERIFY(!window.findChild<ColorPickerDialog*>());
    QVERIFY(!editor->draft()->changed());

    picker = openPicker();
    QVERIFY(picker);
    // setText() emits textChanged but not textEdited, so this passes only if the picker also takes
    // text that was not typed.
    picker->hexField()->setText(QStringLiteral("#123456"));
    picker->findChild<QPushButton*>(QStringLiteral("pickerUse"))->click();
    QTRY_COMPARE(colorToHex(AppAppearance::instance().value().colors().accent()), QStringLiteral("#123456"));
    QVERIFY(editor->draft()->changed());
    QCOMPARE(editor->colorRow(Fields::Color::accent)->accessibleDescription(), QStringLiteral("#123456"));
  }

  // Preference rows write at once and follow a change made elsewhere.
  void preferenceRowsFollowTheirValues() {
    QWidget screen;
    SettingsContext ctx(&_env->client, nullptr, [] {}, &screen);
    auto* section = new SettingsGeneralSection(&ctx, &screen);
    screen.resize(700, 1400);
    section->resize(700, 1400);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));

    // Set after the section was built, so the row has to follow the preference rather than read it
    // once. The lines below then check both directions: box to preference and preference to box.
    AppPrefs::setConfirmTrash(true);
    auto* trash = section->findChild<SettingsPrefRow*>(QStringLiteral("prefConfirmTrash"));
    auto* box = qobject_cast<QAbstractButton*>(trash->control());
    QVERIFY(box->isChecked());
    box->click();
    QVERIFY(!AppPrefs::confirmTrash().value());
    AppPrefs::setConfirmTrash(true);
    QVERIFY(box->isChecked());

    auto* location = section->findChild<SettingsPrefRow*>(QStringLiteral("prefLocation"));
    auto* combo = qobject_cast<QComboBox*>(location->control());
    combo->setCurrentIndex(0);
    // QComboBox emits activated() for a user's choice and not for setCurrentIndex(), so the test
    // emits it to play the user. Index 0 is LocationMode::off.
    emit combo->activated(0);
    QCOMPARE(AppPrefs::locationMode().value(), LocationMode::off);
    QCOMPARE(location->subtitle(), QStringLiteral("Do not attach GPS coordinates to notes"));
    AppPrefs::setLocationMode(LocationMode::create);
    QCOMPARE(location->subtitle(), QStringLiteral("Stamp where you were when you first wrote a note"));
    QCOMPARE(combo->currentText(), QStringLiteral("When creating a note"));

    // Sync off only stores; on sends the current look.
    auto* sync = section->findChild<SettingsPrefRow*>(QStringLiteral("prefSyncAppearance"));
    auto* syncBox = qobject_cast<QAbstractButton*>(sync->control());
    QVERIFY(syncBox->isChecked());
    syncBox->click();
    QVERIFY(!AppPrefs::syncAppearance().value());
    syncBox->click();
    QTRY_COMPARE(_env->server.requestsTo(kPath).size(), 1);

    // With neither version known, no version line.
    QCOMPARE(section->versionLine(), QString());

    // The app's version with its build number in parentheses, when the build knows one.
    AppInfo::setVersion(QStringLiteral("0.1.0"));
    AppInfo::setBuild(QStringLiteral("652"));
    // The version line is refreshed by loadVersion(), so it is called again after each change to
    // AppInfo. The text may arrive later, hence the polling.
    ctx.loadVersion();
    QTRY_COMPARE(section->versionLine(), QStringLiteral("v0.1.0 (652)"));
    AppInfo::setBuild(QString());
    ctx.loadVersion();
    QTRY_COMPARE(section->versionLine(), QStringLiteral("v0.1.0"));
    // AppInfo outlives the test, so the version is cleared again for whatever runs next.
    AppInfo::setVersion(QString());
  }
};

// Supplies main() with the application object that widgets need. The .moc include below is
// required because a Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestThemeGallery)
#include "tst_theme_gallery.moc"
