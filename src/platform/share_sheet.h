#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include "platform/platform_export.h"

// Hands content to the user to keep or pass on; `origin` is the screen rectangle the
// sheet points at. Each future finishes when the sheet has closed.
class CORVEL_PLATFORM_EXPORT ShareSheet : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  virtual QFuture<void> shareText(const QString& text, const QString& subject, const QRect& origin) = 0;
  virtual QFuture<void> shareFiles(const QStringList& paths, const QString& mimeType, const QString& subject,
                                   const QRect& origin) = 0;
  virtual QFuture<void> sharePdf(const QByteArray& bytes, const QString& fileName, const QRect& origin) = 0;
};
