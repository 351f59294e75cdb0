/*
 * Keeps both values in function-local statics, created at first use; the version starts empty, the
 * build with the number compiled in, until a setter replaces them.
 */
#include "app/util/app_info.h"

#include "corvel_build.h"

namespace {
QString& stored() {
  static QString v;
  return v;
}
QString& storedBuild() {
  static QString b = QStringLiteral(CORVEL_BUILD_NUMBER);
  return b;
}
}  // namespace

QString AppInfo::version() { return stored(); }
void AppInfo::setVersion(const QString& version) { stored() = version; }
QString AppInfo::build() { return storedBuild(); }
void AppInfo::setBuild(const QString& build) { storedBuild() = build; }
