/*
 * Takes one picture as a chain of signals: the camera starts, the capture reports that it is
 * ready, a frame is asked for, and the frame is encoded as JPEG. Success, an error and the
 * deadline end in settle(), which answers the future once and stops the camera. The state lives on
 * the heap because take() returns before the picture is there.
 */
#include "platform/camera_still.h"

#include <QBuffer>
#include <QCamera>
#include <QImage>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPromise>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

namespace {
// A camera that never delivers a frame must not leave the caller waiting for ever.
constexpr int kCaptureDeadlineMs = 15000;

struct Capture {
  QPromise<std::optional<QByteArray>> promise;
  QMediaCaptureSession session;
  std::unique_ptr<QCamera> camera;
  QImageCapture capture;
  QTimer deadline;
  bool settled = false;
  // Lets go of the capture's hold on itself.
  std::function<void()> release;
};

void settle(const std::shared_ptr<Capture>& c, std::optional<QByteArray> bytes) {
  // More than one ending can arrive, such as an error and then the deadline; only the first may
  // finish the promise.
  if (c->settled) return;
  c->settled = true;
  c->deadline.stop();
  c->promise.addResult(std::move(bytes));
  c->promise.finish();
  if (c->camera) c->camera->stop();
  // The hook is emptied before it runs, so it cannot run twice.
  if (c->release) std::exchange(c->release, {})();
}
}  // namespace

bool CameraStill::available() { return !QMediaDevices::videoInputs().isEmpty(); }

QFuture<std::optional<QByteArray>> CameraStill::take() {
  auto c = std::make_shared<Capture>();
  c->promise.start();
  QFuture<std::optional<QByteArray>> future = c->promise.future();
  const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
  if (inputs.isEmpty()) {
    // No camera or hook exists yet here, so this only finishes the future.
    settle(c, std::nullopt);
    return future;
  }
  c->camera = std::make_unique<QCamera>(inputs.first());
  c->session.setCamera(c->camera.get());
  c->session.setImageCapture(&c->capture);
  // The handlers below are stored with objects the capture owns; a shared pointer in them would
  // keep it alive for good.
  std::weak_ptr<Capture> weak = c;
  auto finish = [weak](std::optional<QByteArray> bytes) {
    if (auto held = weak.lock()) settle(held, std::move(bytes));
  };
  QObject::connect(&c->capture, &QImageCapture::imageCaptured, &c->capture, [finish](int, const QImage& image) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "JPEG", 90)) return finish(std::nullopt);
    finish(jpeg);
  });
  QObject::connect(&c->capture, &QImageCapture::errorOccurred, &c->capture,
                   [finish](int, QImageCapture::Error, const QString&) { finish(std::nullopt); });
  QObject::connect(c->camera.get(), &QCamera::errorOccurred, &c->capture,
                   [finish](QCamera::Error, const QString&) { finish(std::nullopt); });
  QObject::connect(&c->capture, &QImageCapture::readyForCaptureChanged, &c->capture, [weak](bool ready) {
    if (auto held = weak.lock(); held && ready && !held->settled) held->capture.capture();
  });
  c->deadline.setSingleShot(true);
  QObject::connect(&c->deadline, &QTimer::timeout, &c->capture, [finish] { finish(std::nullopt); });
  c->deadline.start(kCaptureDeadlineMs);
  // The capture holds itself until it settles, and goes from the event loop: it settles
  // inside its own signals.
  auto* self = new std::shared_ptr<Capture>(c);
  // Set before the camera starts, so that an error raised during start() finds it.
  c->release = [self] { QTimer::singleShot(0, [self] { delete self; }); };
  c->camera->start();
  return future;
}
