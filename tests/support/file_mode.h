#pragma once

#include <sys/stat.h>

#include <QFile>
#include <QString>

// The permission bits of a file or folder (0600, 0700, ...); -1 when it is not there.
inline int fileMode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
