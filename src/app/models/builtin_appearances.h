#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/models/appearance_spec.h"

// The twelve built-in appearances, in gallery order; "charcoal" comes first.
const QList<AppearanceSpec>& builtinAppearances();
// The built-in whose id equals the text exactly.
std::optional<AppearanceSpec> builtinById(const QString& id);
// "charcoal": the value before anything is loaded and every reading rule's fallback.
const AppearanceSpec& defaultAppearance();
