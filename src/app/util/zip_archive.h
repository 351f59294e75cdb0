#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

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
  // Reads an archive entry by entry, each entry's content in pieces, so that what an
  // entry inflates to never has to fit in memory (a small archive can inflate to
  // gigabytes). The archive's bytes must outlive the reader. Every call throws
  // std::runtime_error for bytes that are no archive or an entry that cannot be read.
  class Reader {
   public:
    explicit Reader(const QByteArray& archive);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    qint64 count() const;
    // The entry's name and kind; `bytes` stays empty.
    Entry entry(qint64 index) const;
    // Hands the entry's content to `sink` piece by piece (at most kPieceBytes each) until
    // the end or until `sink` returns false.
    static constexpr qint64 kPieceBytes = 64 * 1024;
    void read(qint64 index, const std::function<bool(const char* data, qint64 size)>& sink) const;

   private:
    struct zip* _archive = nullptr;
  };
};
