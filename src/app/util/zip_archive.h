#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// ZIP archives held in memory (libzip).
class ZipArchive {
 public:
  struct Entry {
    QString name;  // "/" between levels, UTF-8 in the archive
    QByteArray bytes;
    bool isDirectory = false;
    bool isSymlink = false;  // a Unix symbolic link; `bytes` is its target
  };

  ZipArchive() = delete;

  // Regular files of mode 0644 modified at `modified`, deflated. Throws std::runtime_error.
  static QByteArray encode(const QList<Entry>& files, const QDateTime& modified);
  // Every entry in archive order. Throws std::runtime_error for bytes that are no archive.
  static QList<Entry> decode(const QByteArray& archive);
};
