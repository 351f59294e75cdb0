#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <utility>

// A folder (a library's) that fails as a machine's disk does. Both mount a file system
// over the folder, which needs root; where that cannot be done, `reason()` says why and
// the test skips.

// A small file system of its own at `path`, which the test fills and frees.
class SmallDisk {
 public:
  explicit SmallDisk(const QString& path, qint64 bytes = 8 << 20) : _path(path) {
    if (::geteuid() != 0) {
      _reason = QStringLiteral("a small disk is a tmpfs mount, which needs root");
      return;
    }
    QDir().mkpath(path);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
      _reason = QStringLiteral("mounting a tmpfs failed: ") + QString::fromLocal8Bit(std::strerror(errno));
      return;
    }
    _mounted = true;
  }
  ~SmallDisk() {
    if (_mounted) ::umount2(QFile::encodeName(_path).constData(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return _mounted; }
  QString reason() const { return _reason; }
  // Takes every block left.
  void fill() {
    const int fd = ::open(QFile::encodeName(filler()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    ::close(fd);
  }
  void free() { QFile::remove(filler()); }

 private:
  QString filler() const { return _path + QStringLiteral("/.filler"); }
  QString _path;
  QString _reason;
  bool _mounted = false;
};

// `path` seen read-only from now on: a read-only bind mount of the folder over itself.
// Files opened before stay as they were opened.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const QString& path) : _path(QFile::encodeName(path)) {
    if (::geteuid() != 0) {
      _reason = QStringLiteral("a read-only folder is a bind mount, which needs root");
      return;
    }
    if (::mount(_path.constData(), _path.constData(), nullptr, MS_BIND, nullptr) != 0) {
      _reason = QStringLiteral("bind-mounting the folder failed: ") + QString::fromLocal8Bit(std::strerror(errno));
      return;
    }
    _mounted = true;
    if (::mount(nullptr, _path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      _reason = QStringLiteral("making the bind mount read-only failed: ") + QString::fromLocal8Bit(std::strerror(errno));
      makeWritable();
    }
  }
  ~ReadOnlyFolder() { makeWritable(); }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool readOnly() const { return _mounted; }
  QString reason() const { return _reason; }
  // The folder takes writes again.
  void makeWritable() {
    if (std::exchange(_mounted, false)) ::umount2(_path.constData(), MNT_DETACH);
  }

 private:
  QByteArray _path;
  QString _reason;
  bool _mounted = false;
};
