#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <optional>

#include "app/models/appearance_spec.h"
#include "app/models/text_style.h"
#include "app/util/color_scheme.h"

// Text roles of the theme's component styles.
enum class ThemeText {
  topBarTitle,
  menuItem,
  navLabel,
  navLabelSelected,
  fieldLabel,
  button,
  segmented,
  dialogTitle,
  dialogContent,
  notice,
  listTitle,
  listSubtitle,
  titleLarge,
  titleSmall,
  bodyMedium,
  bodySmall,
};

// The app theme of one appearance: the colour roles, a QPalette and one style sheet
// for the whole app. Widgets pick their component style by setting the dynamic
// property kRoleProperty (values listed with styleSheet) and keep no colours of their
// own; painted widgets read the roles and text styles from here.
struct ThemeData {
  static constexpr const char* kRoleProperty = "corvelRole";

  Brightness brightness = Brightness::dark;
  ColorScheme colors;
  std::optional<QString> fontFamily;  // the chrome family; none: the system font
  double scale = 1;                   // clamped to 0.85 … 1.3
  double radius = 7;                  // clamped to 2 … 24
  QColor background;                  // window and canvas
  QColor divider;
  QColor selection;  // primary at 30 % opacity
  QColor menuBackground;
  QColor menuShadow;
  int menuElevation = 14;
  QColor switchThumbOn, switchThumbOff, switchTrackOn, switchTrackOff;
  QPalette palette;
  // Roles: topBar, topBarTitle, card, navBar, navItem, fab, outlined, text (button),
  // segment, dialogTitle, dialogContent, notice, listTitle, listSubtitle, divider,
  // switch, titleLarge, titleSmall, bodyMedium, bodySmall. Plain QPushButtons are
  // filled buttons; menus, fields, check boxes, progress bars, sliders, lists, tool
  // tips and dialogs are styled by type.
  QString styleSheet;

  static ThemeData fromAppearance(const AppearanceSpec& spec);

  TextStyle text(ThemeText role) const;
  // The theme-wide font: the chrome family at the body size.
  QFont font() const;
};
