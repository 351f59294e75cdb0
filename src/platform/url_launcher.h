#pragma once

#include <QObject>
#include <QUrl>

#include "platform/platform_export.h"

// Opens an address with the program the desktop chooses for it.
class CORVEL_PLATFORM_EXPORT UrlLauncher : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  virtual bool canOpen(const QUrl& url) const = 0;
  // Whether the desktop took it.
  virtual bool open(const QUrl& url) = 0;
};
