#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// The application's bundled files (pages, fonts, images), found relative to the running
// program: its "assets" folder in the build tree, "<prefix>/share/corvel" once installed.
class Assets {
 public:
  // Absolute path of an asset given relative to the assets folder ("editor/reader.html").
  static QString path(const QString& relative);
  static QUrl url(const QString& relative);
  // The asset's bytes, or none when it cannot be read.
  static std::optional<QByteArray> read(const QString& relative);
};
