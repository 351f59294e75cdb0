#pragma once

#include <QString>
#include <optional>

#include "app/util/app_icons.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class SettingsPage;
class ThemedButton;

// The controls the onboarding pages share, in the app's current colours (they follow an
// appearance change).
namespace OnboardingParts {

enum class Tone { normal, muted, primary, error, success };

// Makes `screen` a page that deletes itself on close, filled by a settings page chrome
// titled `title` whose Back closes the screen.
SettingsPage* pageChrome(QWidget* screen, const QString& title);
// A wrapping plain-text label.
QLabel* text(const QString& text, double size, int weight, Tone tone, QWidget* parent);
// An icon in a tone, `size` square.
QWidget* icon(AppIcon icon, int size, Tone tone, QWidget* parent);
// A full-width filled button of `height` (0: its natural height).
ThemedButton* filledButton(const QString& text, int height, QWidget* parent);
// A text button in the primary colour, optionally with an icon.
ThemedButton* textButton(const QString& text, QWidget* parent, std::optional<AppIcon> withIcon = std::nullopt);
// An outlined single-line field.
QLineEdit* field(const QString& hint, QWidget* parent);
// The error box: the message on the error-container colour; hidden while empty.
QLabel* errorBox(QWidget* parent);
void setError(QLabel* box, const QString& message);
// A command in a box of the highest surface colour, selectable, with a copy button that
// puts it on the clipboard and says "Copied".
QWidget* commandBox(const QString& command, QWidget* parent);
// A short message at the bottom of the window of `context` (4 s).
void snack(QWidget* context, const QString& message);

}  // namespace OnboardingParts
