// test-options: WEBENGINE TIMEOUT 400 LIBS corvel_app_harness Qt6::WebEngineWidgets
// The general settings as the application assembles them: opened the way a user opens
// them, a theme chosen in the gallery reaching the window and the open editor page
// without reloading it, the sharing switch without a server, and pictures of the main
// window in three appearances.
#include <QAbstractButton>
#include <QPainter>
#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

#include "app/models/builtin_appearances.h"
#include "app/screens/settings/settings_screen.h"
#include "app/screens/settings/theme_editor_screen.h"
#include "app/screens/settings/theme_gallery.h"
#include "app/screens/settings/theme_tile.h"
#include "app/screens/shell/corvel_app.h"
#include "app/screens/shell/home.h"
#include "app/state/app_appearance.h"
#include "app/state/editor_core.h"
#include "app/util/theme_data.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/toggle_box.h"
#include "support/app_harness.h"
#include "support/shell_screenshots.h"
#include "support/test_wait.h"

namespace {

SettingsScreen* openSettings(AppHarness& app) {
  app.home()->openSettings();
  SettingsScreen* screen = nullptr;
  (void)TestWait::until([&] { return (screen = qobject_cast<SettingsScreen*>(app.app()->navigator()->top())) != nullptr; },
                  5000);
  return screen;
}

QString pageVar(const AppHarness& app, const char* name) {
  return app.eval(QStringLiteral("getComputedStyle(document.documentElement).getPropertyValue('%1').trim()")
                      .arg(QLatin1String(name)))
      .toString();
}

// The fade of the last change has gone and the window is painted in the new look.
bool settled(const AppHarness& app) {
  return TestWait::until([&] { return !app.app()->findChild<QWidget*>(QStringLiteral("themeFade")); }, 5000);
}

// How far apart two colours are, summed over the channels.
int distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The indicator of `box` as the window shows it, in `state`.
QImage indicatorShot(ToggleBox* box, bool state) {
  box->setChecked(state);
  QImage shot(box->indicatorRect().size(), QImage::Format_RGB32);
  shot.fill(ThemeColors::current().surface);
  QPainter p(&shot);
  box->render(&p, QPoint(), QRegion(box->indicatorRect()), QWidget::DrawChildren);
  return shot;
}

}  // namespace

class TestSettingsAppearance : public QObject {
  Q_OBJECT
 private slots:
  void aChosenThemeReachesTheOpenEditorWithoutAReload() {
    AppHarness app;
    QVERIFY(app.startToEditor());
    QVERIFY(app.composeNew());
    app.type(QStringLiteral("Words typed before the theme changed"));
    // A mark in the page: a reload would lose it.
    app.eval(QStringLiteral("window.__beforeTheme = 7"));

    SettingsScreen* settings = openSettings(app);
    QVERIFY(settings);
    QCOMPARE(settings->shownSection(), QStringLiteral("general"));
    auto* gallery = settings->findChild<ThemeGallery*>();
    QVERIFY(gallery);
    QTRY_VERIFY(gallery->isVisible());
    auto* paper = gallery->findChild<ThemeTile*>(QStringLiteral("themeTile_paper"));
    QVERIFY(paper);
    QTest::mouseClick(paper, Qt::LeftButton, {}, paper->rect().center());
    const AppearanceSpec chosen = *builtinById(QStringLiteral("paper"));
    QCOMPARE(AppAppearance::instance().value().id(), QStringLiteral("paper"));
    QVERIFY(paper->isCurrent());

    // The page takes the appearance's payload as it is.
    const nlohmann::ordered_json payload = chosen.toEditorPayload();
    const QString background = QString::fromStdString(payload["background"].get<std::string>());
    QTRY_COMPARE(pageVar(app, "--bg").toUpper(), background.toUpper());
    QCOMPARE(pageVar(app, "--note-width"), QString::fromStdString(payload["noteWidth"].get<std::string>()));
    QCOMPARE(app.eval(QStringLiteral("window.__beforeTheme")).toInt(), 7);
    QVERIFY(app.eval(QStringLiteral("document.querySelector('.doc').textContent"))
                .toString()
                .contains(QStringLiteral("Words typed before the theme changed")));

    // Back in the notes, the text typed before is there and reaches the store.
    settings->findChild<QAbstractButton*>(QStringLiteral("settingsBack"))->click();
    QTRY_VERIFY(!qobject_cast<SettingsScreen*>(app.app()->navigator()->top()));
    QCOMPARE(app.eval(QStringLiteral("window.__beforeTheme")).toInt(), 7);
    QVERIFY(TestWait::until(
        [&] { return app.noteContaining("Words typed before the theme changed").has_value(); }, 10000));
  }

  // Without a server the switch is off and answers; turning it on says it failed.
  void sharingWithoutAServerFailsAndStaysOff() {
    AppHarness app;
    QVERIFY(app.start());
    app.passWelcome();
    SettingsScreen* settings = openSettings(app);
    QVERIFY(settings);
    auto* toggle = settings->findChild<QCheckBox*>(QStringLiteral("sharingSwitch"));
    QVERIFY(toggle);
    QTRY_VERIFY(toggle->isEnabled());
    QVERIFY(!toggle->isChecked());
    toggle->click();
    NoticeArea* area = NoticeArea::of(settings);
    QVERIFY(area);
    QTRY_VERIFY(area->isShowingNotice() && area->current().text == QStringLiteral("Could not update sharing."));
    QTRY_VERIFY(toggle->isEnabled());
    QVERIFY(!toggle->isChecked());
  }

  // The editor opened from the gallery: an edit applies at once and shows as the
  // custom tile when the editor is left.
  void theEditorOpensFromTheGallery() {
    AppHarness app;
    QVERIFY(app.start());
    app.passWelcome();
    AppAppearance::instance().set(defaultAppearance());
    SettingsScreen* settings = openSettings(app);
    QVERIFY(settings);
    auto* gallery = settings->findChild<ThemeGallery*>();
    QTRY_VERIFY(gallery->isVisible());
    gallery->customizeButton()->click();
    ThemeEditorScreen* editor = nullptr;
    QTRY_VERIFY((editor = qobject_cast<ThemeEditorScreen*>(app.app()->navigator()->top())) != nullptr);
    editor->modeButton(false)->click();
    QCOMPARE(AppAppearance::instance().value().id(), QStringLiteral("custom"));
    QVERIFY(!AppAppearance::instance().value().isDark());
    editor->findChild<QAbstractButton*>(QStringLiteral("pageBack"))->click();
    QTRY_VERIFY(qobject_cast<SettingsScreen*>(app.app()->navigator()->top()));
    QCOMPARE(gallery->tiles().size(), 13);
    QVERIFY(gallery->tiles().last()->isCurrent());
  }

  // A switch and a check box in the general settings, off and on, in a dark look, a
  // light one and one with a pale primary colour: "off" stands out of the surface, and
  // on differs from off over a good part of the indicator.
  void switchesAndCheckBoxesShowTheirState() {
    AppHarness app;
    QVERIFY(app.startToEditor());
    SettingsScreen* settings = openSettings(app);
    QVERIFY(settings);
    QWidget* general = nullptr;
    QTRY_VERIFY((general = settings->sectionBody(QStringLiteral("general"))) && general->isVisible());
    ToggleBox* toggle = nullptr;
    ToggleBox* check = nullptr;
    for (ToggleBox* b : general->findChildren<ToggleBox*>()) {
      if (!b->isVisible()) continue;
      if (b->property(ThemeData::kRoleProperty).toString() == QStringLiteral("switch")) toggle = toggle ? toggle : b;
      else check = check ? check : b;
    }
    QVERIFY(toggle && check);
    const AppearanceSpec pale = builtinById(QStringLiteral("paper"))->asCustom().copyWith(
        {.colors = builtinById(QStringLiteral("paper"))->colors().copyWith({.primary = QColor("#DCE8F2")})});
    const QList<std::pair<QString, AppearanceSpec>> looks = {
        {QStringLiteral("dark"), *builtinById(QStringLiteral("charcoal"))},
        {QStringLiteral("light"), *builtinById(QStringLiteral("paper"))},
        {QStringLiteral("pale"), pale}};
    for (const auto& [name, spec] : looks) {
      AppAppearance::instance().set(spec);
      QVERIFY(settled(app));
      for (ToggleBox* box : {toggle, check}) {
        const bool was = box->isChecked();
        const QImage off = indicatorShot(box, false);
        const QImage on = indicatorShot(box, true);
        box->setChecked(was);
        const QString what = name + QLatin1Char(' ') + box->property(ThemeData::kRoleProperty).toString();
        const QRgb surface = off.pixel(0, 0);
        int strongest = 0;
        int differing = 0;
        for (int y = 0; y < off.height(); ++y)
          for (int x = 0; x < off.width(); ++x) {
            strongest = std::max(strongest, distance(off.pixel(x, y), surface));
            if (distance(off.pixel(x, y), on.pixel(x, y)) > 90) ++differing;
          }
        QVERIFY2(strongest > 150, qPrintable(what + QStringLiteral(": off barely shows")));
        QVERIFY2(differing * 5 > off.width() * off.height(), qPrintable(what + QStringLiteral(": on looks like off")));
      }
    }
  }

  void mainWindowInThreeAppearances() {
    AppHarness app;
    QVERIFY(app.startToEditor());
    const AppearanceSpec custom = builtinById(QStringLiteral("paper"))->asCustom().copyWith(
        {.colors = builtinById(QStringLiteral("paper"))->colors().copyWith(
             {.background = QColor("#F3EAD8"), .primary = QColor("#2E7D5B"), .outline = QColor("#CDBB98")}),
         .contentFont = QStringLiteral("serif"),
         .radius = 14.0});
    const QList<std::pair<QString, AppearanceSpec>> looks = {
        {QStringLiteral("dark"), *builtinById(QStringLiteral("charcoal"))},
        {QStringLiteral("light"), *builtinById(QStringLiteral("paper"))},
        {QStringLiteral("custom"), custom}};
    for (const auto& [name, spec] : looks) {
      AppAppearance::instance().set(spec);
      QVERIFY(settled(app));
      const QString background = QString::fromStdString(spec.toEditorPayload()["background"].get<std::string>());
      QTRY_COMPARE(pageVar(app, "--bg").toUpper(), background.toUpper());
      const QString path = saveScreenshot(app.app(), QStringLiteral("appearance-") + name);
      QVERIFY(QFile::exists(path));
      qInfo("saved %s", qPrintable(path));
      // Whatever paints with the window's palette shows the new background, not the first look's.
      QCOMPARE(app.app()->palette().color(QPalette::Window).name(), spec.colors().background().name());
    }
  }
};

CORVEL_APP_TEST_MAIN(TestSettingsAppearance)
#include "tst_settings_appearance.moc"
