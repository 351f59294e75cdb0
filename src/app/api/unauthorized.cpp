/*
 * Spells the text twice because what() needs a pointer that stays valid.
 */
#include "app/api/unauthorized.h"

QString Unauthorized::defaultMessage() { return QStringLiteral("Unauthorized — check your token."); }

const char* Unauthorized::what() const noexcept { return "Unauthorized — check your token."; }
