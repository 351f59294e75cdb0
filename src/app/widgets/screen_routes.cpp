/*
 * Holds the one installed ScreenRoutes pointer, which install() sets and current() hands out as a
 * reference.
 */
#include "app/widgets/screen_routes.h"

namespace {
ScreenRoutes* installed = nullptr;
}

// Asking before install() has run ends the program through qFatal rather than dereferencing null.
ScreenRoutes& ScreenRoutes::current() {
  if (!installed) qFatal("Screen routes asked for before the shell installed them");
  return *installed;
}

void ScreenRoutes::install(ScreenRoutes* routes) { installed = routes; }
