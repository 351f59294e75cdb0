#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "app/util/app_icons.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/themed_button.h"

class QPushButton;
class QWidget;

// The small building blocks every settings section draws with, so that captions, hints
// and tiles look the same in all of them. Colours are the app's current ones.
namespace SettingsParts {

// A small upper-case caption ("CONNECTION"): 11 px, bold, letter spacing 1.5, muted.
QWidget* sectionLabel(const QString& text, QWidget* parent = nullptr);
// A sub-heading ("Back up"): 13.5 px, bold, on-surface.
QWidget* subLabel(const QString& text, QWidget* parent = nullptr);
// A quiet line for an empty list: 13 px, muted.
QWidget* emptyHint(const QString& text, QWidget* parent = nullptr);
// A paragraph in the small body style, muted, wrapping.
QWidget* bodyText(const QString& text, QWidget* parent = nullptr);
// A navigation tile: a bordered box (radius 8) with the icon, the title, the subtitle
// under it and a chevron (or `trailing`: a tile that opens elsewhere); a click (or
// Enter/Space on it) runs `action`.
QWidget* dataTile(AppIcon icon, const QString& title, const QString& subtitle, std::function<void()> action,
                  QWidget* parent = nullptr, AppIcon trailing = AppIcon::chevronRight);
// A fixed vertical gap.
QWidget* gap(int height, QWidget* parent = nullptr);

}  // namespace SettingsParts

namespace SettingsParts {
// The settings' buttons, themed buttons at the settings' size. `icon` is drawn before the
// text; `fullWidth` stretches.
using ButtonKind = ThemedButton::Kind;
ThemedButton* button(const QString& text, ButtonKind kind, std::optional<AppIcon> icon = std::nullopt,
                     bool fullWidth = false, QWidget* parent = nullptr);
// A small pill ("This device", "Managed"): 11 px bold, primary on primary at 15 %.
QWidget* badge(const QString& text, QWidget* parent = nullptr);

}  // namespace SettingsParts
