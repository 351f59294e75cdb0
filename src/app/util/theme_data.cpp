/*
 * Builds the look of the window from one AppearanceSpec: a colour scheme, some derived colours, a
 * QPalette and a style sheet. fromAppearance fills them in that order because later steps read
 * earlier ones: text styles take scale, family and colours from the ThemeData under construction,
 * and the style sheet takes its fonts from those text styles. The style sheet picks widgets by
 * type and by their corvelRole property. text and font hand the same styles to callers that need
 * them directly.
 */
#include "app/util/theme_data.h"

#include <QFontDatabase>
#include <algorithm>
#include <cmath>

#include "app/models/appearance_colors.h"

namespace {

// A translucent colour is written as rgba() with its alpha as a fraction of two decimals, so the
// selection colour ends in "0.30".
QString css(const QColor& c) {
  if (c.alpha() == 255) return colorToHex(c);
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(QString::number(c.alphaF(), 'f', 2));
}

// Halves round away from zero: the 12.5 of a notice at scale 1.0 becomes 13px.
QString px(double value) { return QString::number(std::lround(value)) + QStringLiteral("px"); }

QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(float(alpha));
  return c;
}

}  // namespace

ThemeData ThemeData::fromAppearance(const AppearanceSpec& spec) {
  const AppearanceColors& a = spec.colors();
  const bool dark = spec.isDark();
  // A primary colour with a luminance above 0.55 gets near-black text, any other gets white. The
  // same choice serves the secondary colour, bright text and the thumb of a switched-on switch.
  const QColor onPrimary =
      relativeLuminance(a.primary()) > 0.55 ? QColor(0x06, 0x14, 0x0C) : QColor(255, 255, 255);

  ThemeData t;
  t.brightness = spec.brightness();
  // Bounding scale and radius here bounds each size computed from them: the navigation bar's 62 *
  // S stays between 53px and 81px.
  t.scale = std::clamp(spec.scale(), 0.85, 1.3);
  t.radius = std::clamp(spec.radius(), 2.0, 24.0);
  t.fontFamily = spec.chromeFamily();

  // The seed fills the whole scheme first; the assignments below then replace the roles the
  // appearance defines, so they must follow it.
  ColorScheme c = ColorScheme::fromSeed(a.primary(), spec.brightness());
  c.primary = a.primary();
  c.onPrimary = onPrimary;
  c.primaryContainer = a.surfaceElevated();
  c.onPrimaryContainer = a.accent();
  c.secondary = a.accent();
  c.onSecondary = onPrimary;
  // The tint behind whatever is selected: menu items, the checked navigation item and segment, and
  // list rows.
  c.secondaryContainer = lerpColor(a.surface(), a.primary(), 0.18);
  c.onSecondaryContainer = a.accent();
  c.surface = a.surface();
  c.onSurface = a.foreground();
  c.onSurfaceVariant = a.muted();
  c.surfaceContainerLowest = a.background();
  c.surfaceContainerLow = a.surface();
  c.surfaceContainer = c.surfaceContainerHigh = c.surfaceContainerHighest = a.surfaceElevated();
  c.outline = c.outlineVariant = a.outline();
  // Must come before the first use of the font lambda below, since text() reads its colours from
  // t.colors.
  t.colors = c;

  t.background = a.background();
  t.divider = a.outline();
  // Translucent, and the text on it keeps the foreground colour, both in the palette and in the
  // style sheet's input fields.
  t.selection = withAlpha(a.primary(), 0.30);
  // Menus in a dark theme take the elevated surface and a stronger shadow, 0.50 against 0.18.
  t.menuBackground = dark ? a.surfaceElevated() : a.surface();
  t.menuShadow = withAlpha(QColor(0, 0, 0), dark ? 0.50 : 0.18);
  t.switchThumbOn = onPrimary;
  t.switchThumbOff = a.muted();
  t.switchTrackOn = a.primary();
  t.switchTrackOff = a.surfaceElevated();

  QPalette& p = t.palette;
  const auto all = QPalette::All;
  p.setColor(all, QPalette::Window, a.background());
  p.setColor(all, QPalette::WindowText, a.foreground());
  p.setColor(all, QPalette::Base, a.surfaceElevated());
  p.setColor(all, QPalette::AlternateBase, a.surface());
  p.setColor(all, QPalette::Text, a.foreground());
  p.setColor(all, QPalette::PlaceholderText, a.muted());
  p.setColor(all, QPalette::Button, a.surface());
  p.setColor(all, QPalette::ButtonText, a.foreground());
  p.setColor(all, QPalette::BrightText, onPrimary);
  p.setColor(all, QPalette::Highlight, t.selection);
  p.setColor(all, QPalette::HighlightedText, a.foreground());
  p.setColor(all, QPalette::ToolTipBase, a.surfaceElevated());
  p.setColor(all, QPalette::ToolTipText, a.foreground());
  p.setColor(all, QPalette::Link, a.primary());
  p.setColor(all, QPalette::LinkVisited, a.accent());
  p.setColor(all, QPalette::Light, a.surfaceElevated());
  p.setColor(all, QPalette::Midlight, a.surfaceElevated());
  p.setColor(all, QPalette::Mid, a.outline());
  p.setColor(all, QPalette::Dark, a.outline());
  p.setColor(all, QPalette::Shadow, QColor(0, 0, 0));
  // Has to follow the calls above: they set all colour groups, Disabled included, and would
  // overwrite the muted colour.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, a.muted());

  // Every selector keeps to colours and sizes of this theme; QSS takes whole pixels.
  const double S = t.scale, R = t.radius;
  // Writes a role as QSS declarations; button at scale 1.0 gives "font-size: 13px; font-weight:
  // 600;" and then its colour. Letter spacing and line height are not carried over, and the family
  // comes from the "*" rule. It reads t by reference, so scale and colours must be set before it
  // is called.
  auto font = [&t](ThemeText role) {
    const TextStyle s = t.text(role);
    QString out = QStringLiteral("font-size: %1; font-weight: %2;")
                      .arg(px(s.fontSize.value_or(14)))
                      .arg(s.fontWeight.value_or(400));
    if (s.color) out += QStringLiteral(" color: %1;").arg(css(*s.color));
    return out;
  };
  const QString bg = css(a.background()), surface = css(a.surface()),
                elevated = css(a.surfaceElevated()), primary = css(a.primary()),
                fg = css(a.foreground()), muted = css(a.muted()), outline = css(a.outline()),
                onP = css(onPrimary), secContainer = css(c.secondaryContainer),
                accent = css(a.accent()), selection = css(t.selection);
  QString q;
  // Without a chosen family no rule is written, and widgets keep the font they have. The quotes
  // allow names with spaces.
  if (t.fontFamily) q += QStringLiteral("* { font-family: \"%1\"; }\n").arg(*t.fontFamily);
  // Here and below, arg with several strings fills all places in one pass, so a number may repeat
  // and inserted text is not searched for further places.
  q += QStringLiteral(
           "QMainWindow, QStackedWidget#root { background: %1; }\n"
           "*[corvelRole=\"topBar\"] { background: %1; color: %2; border: none; }\n"
           "QLabel[corvelRole=\"topBarTitle\"] { %3 }\n")
           .arg(bg, fg, font(ThemeText::topBarTitle));
  q += QStringLiteral(
           "*[corvelRole=\"card\"] { background: %1; border: 1px solid %2; border-radius: %3; }\n")
           .arg(surface, outline, px(R));
  // The item's font brings its own colour, so the disabled state needs a rule of its own to look
  // muted.
  q += QStringLiteral(
           "QMenu { background: %1; border: 1px solid %2; border-radius: 12px; padding: 4px; }\n"
           "QMenu::item { %3 padding: 6px 14px; border-radius: 6px; background: transparent; }\n"
           "QMenu::item:selected { background: %4; }\n"
           "QMenu::item:disabled { color: %5; }\n"
           "QMenu::separator { height: 1px; background: %2; margin: 4px 6px; }\n")
           .arg(css(t.menuBackground), outline, font(ThemeText::menuItem), secContainer, muted);
  // Equal minimum and maximum heights pin the bar's height, so it grows only with the scale. A
  // checked item swaps its whole font, from weight 400 in the muted colour to 700 in the
  // foreground colour.
  q += QStringLiteral(
           "*[corvelRole=\"navBar\"] { background: %1; border: none; min-height: %2; max-height: %2; }\n"
           "QToolButton[corvelRole=\"navItem\"] { background: transparent; border: none; %3 }\n"
           "QToolButton[corvelRole=\"navItem\"]:checked { background: %4; border-radius: 16px; %5 }\n")
           .arg(surface, px(62 * S), font(ThemeText::navLabel), secContainer,
                font(ThemeText::navLabelSelected));
  // Rounder than a card by 5px: a radius of 14 gives 19px here.
  q += QStringLiteral(
           "*[corvelRole=\"fab\"] { background: %1; color: %2; border: none; border-radius: %3; }\n")
           .arg(primary, onP, px(R + 5));
  // The size is written out instead of using a role's font, since the fields need the foreground
  // colour and fieldLabel, also 13, is muted.
  q += QStringLiteral(
           "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {"
           " background: %1; color: %2; border: 1px solid %3; border-radius: %4; padding: 4px 8px;"
           " selection-background-color: %5; selection-color: %2; font-size: %6; }\n"
           "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus,"
           " QDoubleSpinBox:focus, QComboBox:focus { border: 2px solid %7; }\n")
           .arg(elevated, fg, outline, px(R), selection, px(13 * S), primary);
  const QString buttonText = font(ThemeText::button);
  // The plain QPushButton rule also matches the outlined and text buttons, so those restate only
  // what differs and keep its radius, minimum height and font. The colour inside %4 is followed by
  // another, and in QSS the later declaration wins.
  q += QStringLiteral(
           "QPushButton { background: %1; color: %2; border: none; border-radius: %3;"
           " min-height: 32px; padding: 0 12px; %4 color: %2; }\n"
           "QPushButton:disabled { background: %5; color: %6; }\n"
           "QPushButton[corvelRole=\"outlined\"] { background: transparent; color: %7;"
           " border: 1px solid %8; }\n"
           "QPushButton[corvelRole=\"text\"] { background: transparent; color: %1; border: none;"
           " padding: 0 6px; }\n")
           .arg(primary, onP, px(R), buttonText, elevated, muted, fg, outline);
  // Replaces the filled look of the plain button rule, whose minimum height and padding still
  // apply to a segment.
  q += QStringLiteral(
           "QPushButton[corvelRole=\"segment\"] { background: transparent; color: %1;"
           " border: 1px solid %2; border-radius: %3; %4 color: %1; }\n"
           "QPushButton[corvelRole=\"segment\"]:checked { background: %5; color: %6; }\n")
           .arg(fg, outline, px(R), font(ThemeText::segmented), secContainer, accent);
  q += QStringLiteral(
           "QDialog { background: %1; border: 1px solid %2; border-radius: 14px; }\n"
           "QLabel[corvelRole=\"dialogTitle\"] { %3 }\n"
           "QLabel[corvelRole=\"dialogContent\"] { %4 }\n")
           .arg(surface, outline, font(ThemeText::dialogTitle), font(ThemeText::dialogContent));
  q += QStringLiteral(
           "*[corvelRole=\"notice\"] { background: %1; border: 1px solid %2; border-radius: %3; %4 }\n")
           .arg(elevated, outline, px(R), font(ThemeText::notice));
  // The views paint no background, so what lies behind them shows through. "outline: 0" removes
  // the focus frame around the current item, leaving the row's tint as its mark.
  q += QStringLiteral(
           "QListView, QTreeView { background: transparent; color: %1; border: none; outline: 0; }\n"
           "QListView::item, QTreeView::item { padding-top: 6px; padding-bottom: 6px; }\n"
           "QListView::item:selected, QTreeView::item:selected { background: %2; color: %1; }\n"
           "QLabel[corvelRole=\"listTitle\"] { %3 }\n"
           "QLabel[corvelRole=\"listSubtitle\"] { %4 }\n")
           .arg(fg, secContainer, font(ThemeText::listTitle), font(ThemeText::listSubtitle));
  q += QStringLiteral(
           // The indicator's room only: ToggleBox draws the box with its tick, or the
           // switch with its knob, itself.
           "QCheckBox { color: %1; }\n"
           "QCheckBox::indicator { width: 18px; height: 18px; border: none; background: transparent; }\n"
           "QCheckBox[corvelRole=\"switch\"]::indicator { width: 36px; height: 20px; }\n")
           .arg(fg);
  // The negative margin lets the handle stand out from the 4px groove: 4 + 5 + 5 makes it 14px
  // high, equal to its width, and a radius of 7px turns that square into a circle.
  q += QStringLiteral(
           "QProgressBar { background: %1; border: none; border-radius: 2px; max-height: 4px; }\n"
           "QProgressBar::chunk { background: %2; border-radius: 2px; }\n"
           "QSlider::groove:horizontal { height: 4px; background: %3; border-radius: 2px; }\n"
           "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }\n"
           "QSlider::handle:horizontal { background: %2; width: 14px; margin: -5px 0;"
           " border-radius: 7px; }\n")
           .arg(elevated, primary, outline);
  // The divider's height is pinned to 1px while its width has only a minimum, so it can stretch
  // along a row.
  q += QStringLiteral(
           "QToolTip { background: %1; color: %2; border: 1px solid %3; }\n"
           "QFrame[corvelRole=\"divider\"] { background: %3; border: none; min-height: 1px;"
           " max-height: 1px; min-width: 1px; }\n")
           .arg(elevated, fg, outline);
  // For these labels the property value is the role's own name: a QLabel with corvelRole
  // "bodySmall" gets the bodySmall style.
  for (auto [role, style] : {std::pair{"titleLarge", ThemeText::titleLarge},
                             std::pair{"titleSmall", ThemeText::titleSmall},
                             std::pair{"bodyMedium", ThemeText::bodyMedium},
                             std::pair{"bodySmall", ThemeText::bodySmall}})
    q += QStringLiteral("QLabel[corvelRole=\"%1\"] { %2 }\n").arg(QLatin1String(role), font(style));
  t.styleSheet = q;
  return t;
}

// Computes a style on each call from the current scale, family and colours, so it follows changes
// to those fields. Sizes stay unrounded: listTitle at scale 1.3 is 17.55, which only the style
// sheet rounds, to 18px.
TextStyle ThemeData::text(ThemeText role) const {
  const QColor& fg = colors.onSurface;
  const QColor& muted = colors.onSurfaceVariant;
  // Spacing and height stay unset unless a role gives them, which keeps "not specified" distinct
  // from zero.
  auto style = [this](double size, int weight, const QColor& color, std::optional<double> spacing = {},
                      std::optional<double> height = {}) {
    TextStyle s;
    s.fontFamily = fontFamily;
    s.fontSize = size * scale;
    s.fontWeight = weight;
    s.color = color;
    s.letterSpacing = spacing;
    s.height = height;
    return s;
  };
  // Without a default label a compiler can warn about a role that has no case; the return after
  // the switch covers values outside the enum.
  switch (role) {
    case ThemeText::topBarTitle: return style(17, 700, fg, -0.3);
    case ThemeText::menuItem: return style(13, 500, fg, -0.1);
    case ThemeText::navLabel: return style(11, 400, muted);
    case ThemeText::navLabelSelected: return style(11, 700, fg);
    case ThemeText::fieldLabel: return style(13, 400, muted);
    // Coloured for text on the primary fill, so a button without that fill must set another
    // colour, as the outlined and text rules do.
    case ThemeText::button: return style(13, 600, colors.onPrimary);
    case ThemeText::segmented: return style(13, 400, fg);
    case ThemeText::dialogTitle: return style(15, 700, fg, -0.2);
    case ThemeText::dialogContent: return style(13, 400, muted, {}, 1.35);
    case ThemeText::notice: return style(12.5, 400, fg);
    case ThemeText::listTitle: return style(13.5, 600, fg);
    case ThemeText::listSubtitle: return style(12, 400, muted);
    case ThemeText::titleLarge: return style(20, 700, fg);
    case ThemeText::titleSmall: return style(13, 700, fg);
    case ThemeText::bodyMedium: return style(14, 400, fg);
    case ThemeText::bodySmall: return style(12, 400, muted);
  }
  return style(14, 400, fg);
}

// The body style applied with the system's general font as its base, for text drawn without a role
// of its own.
QFont ThemeData::font() const {
  return text(ThemeText::bodyMedium).toFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}
