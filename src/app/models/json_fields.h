#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

// Typed reads of one key of a JSON object, shared by the records. A missing key counts as
// null; a value of the wrong type throws FormatError naming the key.
namespace json_fields {

using Json = nlohmann::ordered_json;

// A value's text form: a text unchanged, anything else as its JSON text (a number in decimal).
QString textForm(const Json& value);

std::optional<QString> optText(const Json& object, const char* key);
QString text(const Json& object, const char* key);  // null gives the empty text
bool boolean(const Json& object, const char* key);  // null gives false
std::optional<double> optNumber(const Json& object, const char* key);
qint64 integer(const Json& object, const char* key);  // truncated toward zero; null gives 0
// An integer of any JSON number, truncated toward zero and held within 64 bits.
qint64 truncateNumber(const Json& number);

// A Qt text as a JSON value, and back.
inline std::string utf8(const QString& text) { return text.toStdString(); }
inline QString qtext(const std::string& text) { return QString::fromStdString(text); }
Json optionalText(const std::optional<QString>& text);
Json optionalNumber(const std::optional<double>& number);
Json textArray(const QStringList& list);

}  // namespace json_fields
