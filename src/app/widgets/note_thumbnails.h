#pragma once

#include <QCache>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

// The decoded thumbnails of note rows, by address. Each address is loaded once; rows that
// are painted again take the decoded image from memory. A failed address is not asked
// again and draws nothing.
class NoteThumbnails : public QObject {
  Q_OBJECT
 public:
  // Gives the image of an address (a server attachment or a web address).
  using Loader = std::function<QFuture<QImage>(const QString& address)>;

  static constexpr int kCacheBytes = 48 * 1024 * 1024;

  explicit NoteThumbnails(Loader loader = {}, QObject* parent = nullptr);

  // The image when it has arrived; otherwise none, and the load starts.
  const QImage* image(const QString& address);
  bool hasFailed(const QString& address) const { return _failed.contains(address); }

 signals:
  void imageReady(const QString& address);

 private:
  Loader _loader;
  QCache<QString, QImage> _images{kCacheBytes};
  QSet<QString> _loading;
  QSet<QString> _failed;
};
