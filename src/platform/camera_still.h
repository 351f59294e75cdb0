#pragma once

#include <QByteArray>
#include <QFuture>
#include <optional>

#include "platform/platform_export.h"

// One still from the system's first camera through Qt Multimedia.
class CORVEL_PLATFORM_EXPORT CameraStill {
 public:
  CameraStill() = delete;

  static bool available();
  // JPEG bytes of one captured frame; none when there is no camera or the capture failed.
  static QFuture<std::optional<QByteArray>> take();
};
