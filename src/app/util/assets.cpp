#include "app/util/assets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The folder of the running program, read from the kernel so that it needs no
// application object.
QString programDir() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(); }

QString assetsRoot() {
  static const QString root = [] {
    const QString dir = programDir();
    const QString built = dir + QStringLiteral("/assets");
    if (QFileInfo(built).isDir()) return built;
    return QDir::cleanPath(dir + QStringLiteral("/../share/corvel"));
  }();
  return root;
}

}  // namespace

QString Assets::path(const QString& relative) {
  return QDir(assetsRoot()).filePath(relative);
}

QUrl Assets::url(const QString& relative) {
  return QUrl::fromLocalFile(path(relative));
}

std::optional<QByteArray> Assets::read(const QString& relative) {
  QFile file(path(relative));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}
