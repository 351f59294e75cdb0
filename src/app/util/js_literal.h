#pragma once

#include <QString>

// The text as a JSON string literal that is also a valid JavaScript literal: quotes,
// backslashes, control characters, U+2028, U+2029 and unpaired surrogates are escaped.
QString jsStringLiteral(const QString& text);
