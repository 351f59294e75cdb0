/*
 * Compacts argv in place while copying the links out and blanking their bytes.
 */
#include "runner/command_line_links.h"

#include <cstring>

namespace CommandLineLinks {

namespace {
bool isLink(const char* argument) {
  static constexpr char kScheme[] = "corvel:";
  // sizeof counts the closing zero, so seven characters are compared; a shorter argument fails at
  // its own zero.
  for (size_t i = 0; i + 1 < sizeof kScheme; ++i) {
    char c = argument[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}
}  // namespace

QStringList take(int& argc, char** argv) {
  QStringList links;
  int kept = argc > 0 ? 1 : 0;
  for (int i = 1; i < argc; ++i) {
    char* argument = argv[i];
    if (!isLink(argument)) {
      // For "corvel a corvel:b c", c moves to index 2 and argc becomes 3.
      argv[kept++] = argument;
      continue;
    }
    links << QString::fromLocal8Bit(argument);
    // volatile: a store to memory nothing reads afterwards must not be left out.
    volatile char* bytes = argument;
    for (size_t n = std::strlen(argument), j = 0; j < n; ++j) bytes[j] = '\0';
  }
  for (int i = kept; i < argc; ++i) argv[i] = nullptr;
  argc = kept;
  return links;
}

}  // namespace CommandLineLinks
