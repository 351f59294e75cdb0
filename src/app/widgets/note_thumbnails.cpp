/*
 * Answers paint-time lookups at once and loads in the background. While a load runs, _loading
 * keeps repaints from starting a second one; its end puts the address in the cache or in _failed.
 */
#include "app/widgets/note_thumbnails.h"

#include <QDebug>
#include <exception>

#include "app/util/futures.h"

NoteThumbnails::NoteThumbnails(Loader loader, QObject* parent) : QObject(parent), _loader(std::move(loader)) {}

const QImage* NoteThumbnails::image(const QString& address) {
  if (const QImage* cached = _images.object(address)) return cached;
  if (!_loader || _failed.contains(address) || _loading.contains(address)) return nullptr;
  _loading.insert(address);
  QFuture<QImage> f = Futures::guard<QImage>([&] { return _loader(address); });
  Futures::then(f, this, [this, address](QFuture<QImage> done) {
    _loading.remove(address);
    try {
      const QImage& img = Futures::value(done);
      if (img.isNull()) throw std::runtime_error("no image in the answer");
      // The cost is in bytes, at least 1, so the limit counts memory: 100 by 100 pixels of 4 bytes
      // cost 40000.
      _images.insert(address, new QImage(img), qMax<qsizetype>(1, img.sizeInBytes()));
      emit imageReady(address);
    } catch (const std::exception& e) {
      _failed.insert(address);
      qDebug().noquote() << "note thumbnail failed: " + QString::fromUtf8(e.what());
    }
  });
  return nullptr;
}
