#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/platform_export.h"
#include "platform/ready_futures.h"

// The desktop's file and folder choosers, and the still camera. A cancelled chooser gives none.
class CORVEL_PLATFORM_EXPORT Pickers : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // An existing folder's absolute path.
  virtual QFuture<std::optional<QString>> pickDirectory(const QString& title) = 0;
  // Existing files' absolute paths; `nameFilters` as "Images (*.png *.jpg)", empty for all.
  virtual QFuture<std::optional<QStringList>> pickFiles(const QString& title, const QStringList& nameFilters,
                                                        bool multiple) = 0;
  // Whether a camera is there to take a still with.
  virtual bool hasCamera() const { return false; }
  // One still from the first camera as JPEG bytes; none when it could not be taken.
  virtual QFuture<std::optional<QByteArray>> takePhoto() { return ReadyFutures::value(std::optional<QByteArray>()); }
};
