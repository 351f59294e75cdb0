// Prints where the bundled file named by its argument is found, and fails when it cannot be
// read there: run from an installed prefix by the install test.
#include <cstdio>

#include "app/util/assets.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const QString relative = QString::fromLocal8Bit(argv[1]);
  std::printf("%s\n", qPrintable(Assets::path(relative)));
  return Assets::read(relative) ? 0 : 1;
}
