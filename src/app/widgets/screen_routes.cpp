#include "app/widgets/screen_routes.h"

namespace {
ScreenRoutes* installed = nullptr;
}

ScreenRoutes& ScreenRoutes::current() {
  Q_ASSERT(installed);
  return *installed;
}

void ScreenRoutes::install(ScreenRoutes* routes) { installed = routes; }
