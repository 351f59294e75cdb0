#include "app/util/assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString assetsRoot() {
  if (QCoreApplication::instance()) {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
    if (QFileInfo(beside).isDir()) return beside;
  }
  return QStringLiteral(CORVEL_ASSETS_DIR);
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
