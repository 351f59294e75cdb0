#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/platform_export.h"

// The desktop's file and folder choosers. A cancelled chooser gives none.
class CORVEL_PLATFORM_EXPORT Pickers : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // An existing folder's absolute path.
  virtual QFuture<std::optional<QString>> pickDirectory(const QString& title) = 0;
  // Existing files' absolute paths; `nameFilters` as "Images (*.png *.jpg)", empty for all.
  virtual QFuture<std::optional<QStringList>> pickFiles(const QString& title, const QStringList& nameFilters,
                                                        bool multiple) = 0;
};
