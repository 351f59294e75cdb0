#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// How an appearance's font keys ("system", "rounded", "serif", "palatino", "menlo",
// "mono", or any other text) map to families in the app and to CSS stacks in the
// editor page.

// The family name the app asks for to get the monospace font it ships.
inline constexpr const char* kShippedMonoFamily = "JetBrainsMono";

// The app's family for a key; none means the platform's system font.
std::optional<QString> appFontFamily(const QString& key);
// The fallback families of note text for a key (empty for most keys).
QStringList appFontFallbacks(const QString& key);
// The CSS font-family list for a key; unknown keys get the "mono" stack.
QString cssFontStack(const QString& key);

// Registers the bundled monospace font and makes kShippedMonoFamily resolve to it.
// Needs a QGuiApplication; answers false when the font file cannot be loaded.
bool registerBundledFonts();
