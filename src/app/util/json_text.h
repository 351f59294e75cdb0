#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Small helpers for the JSON texts kept in the preference store.

// A JSON value read as text: a text as itself, a number in its JSON form (800, 0.5),
// true/false, a list or map as its compact JSON; null gives none.
std::optional<QString> jsonText(const nlohmann::ordered_json& value);

// Compact JSON in the value's own key order; invalid UTF-8 is replaced, never thrown.
QString jsonDump(const nlohmann::ordered_json& value);

// Parses without throwing; none for text that is not JSON.
std::optional<nlohmann::ordered_json> jsonParse(const QString& text);
