#include "app/util/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <memory>

namespace PrivateFiles {

namespace {
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Writes all of `bytes` to `fd`; false on the first failure.
bool writeAll(int fd, const QByteArray& bytes) {
  const char* at = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    left -= n;
  }
  return true;
}
}  // namespace

QString handOffFolder() {
  static QMutex mutex;
  static std::unique_ptr<QTemporaryDir> dir;
  const QMutexLocker lock(&mutex);
  // Made anew if it was removed under the running app (a cleaner of the temporary folder).
  if (!dir || !dir->isValid() || !QFileInfo(dir->path()).isDir()) {
    // mkdtemp: a fresh folder of mode 0700, created only if nothing is at that name.
    dir = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("corvel-XXXXXX")));
    if (!dir->isValid()) {
      dir.reset();
      return QString();
    }
  }
  return dir->path();
}

Written writeHandOff(const QString& fileName, const QByteArray& bytes) {
  if (fileName.isEmpty() || fileName.contains(u'/') || fileName == QLatin1String(".") ||
      fileName == QLatin1String("..") || fileName.contains(QChar(0)))
    return {QString(), QStringLiteral("Not a file name: %1").arg(fileName)};
  const QString folder = handOffFolder();
  if (folder.isEmpty()) return {QString(), QStringLiteral("No private folder for %1").arg(fileName)};
  const QString path = folder + u'/' + fileName;
  // Written beside under a fresh name (mkstemp: mode 0600, never an existing file or link)
  // and renamed into place, which replaces a link of that name rather than following it.
  QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.part-XXXXXX"));
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return {QString(), QStringLiteral("Could not write %1: %2").arg(path, systemError())};
  bool ok = writeAll(fd, bytes);
  QString error = ok ? QString() : systemError();
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = systemError();
  }
  if (ok && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
    ok = false;
    error = systemError();
  }
  if (!ok) {
    ::unlink(temporary.constData());
    return {QString(), QStringLiteral("Could not write %1: %2").arg(path, error)};
  }
  return {path, QString()};
}

bool makeFolder(const QString& path) {
  if (!QDir().mkpath(path)) return false;
  struct stat st {};
  // A link at that name is not made the app's folder.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

void tighten(const QString& root) {
  auto apply = [](const QString& path) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0) return;
    if (S_ISDIR(st.st_mode) && (st.st_mode & 0777) != 0700) ::chmod(name.constData(), 0700);
    if (S_ISREG(st.st_mode) && (st.st_mode & 0777) != 0600) ::chmod(name.constData(), 0600);
  };
  struct stat st {};
  if (::lstat(QFile::encodeName(root).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  apply(root);
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) apply(it.next());
}

}  // namespace PrivateFiles
