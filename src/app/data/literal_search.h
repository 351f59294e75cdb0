#pragma once

#include <sqlite3.h>

#include <string_view>

// A literal text anywhere in another, matched as SQLite's built-in LIKE matches
// '%literal%' with every "%", "_" and "\" escaped: ASCII letters in either case, every
// other byte exactly. Searching the notes' text needs no pattern, and a plain substring
// search is several times faster than LIKE's matcher over 100 MB of bodies.
bool containsLiteral(std::string_view haystack, std::string_view needle);

// Registers containsLiteral on a connection as "contains_literal(haystack, needle)":
// 1 or 0, NULL when either is NULL (as LIKE gives).
void registerLiteralSearch(sqlite3* db);
