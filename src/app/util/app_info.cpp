#include "app/util/app_info.h"

namespace {
QString& stored() {
  static QString v;
  return v;
}
}  // namespace

QString AppInfo::version() { return stored(); }
void AppInfo::setVersion(const QString& version) { stored() = version; }
