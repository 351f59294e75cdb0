#pragma once

#include <QString>

// Text of a note or a server as the window shows it (rows, peeks, dialogs, titles): without
// the explicit bidirectional controls, the embeddings, overrides and isolates U+202A–U+202E
// and U+2066–U+2069. One of them in a title ("Links \u202Eevil\u202C title") turns the
// letters after it around, so the title reads as another ("Links live title"). What is
// stored keeps them; only what is shown goes without.
QString withoutBidiControls(const QString& text);

// Whether the character is one of those controls.
constexpr bool isBidiControl(char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }
