#pragma once

#include <QtGlobal>
#include <ctime>

// Local time +05:30 without daylight saving, so that "local" and UTC differ in every test
// whatever zone the machine runs in.
inline void useFixedLocalZone() {
  qputenv("TZ", "IST-5:30");
  tzset();
}
