#pragma once

#include <QFile>
#include <QList>

#include "platform/ready_futures.h"
#include "platform/share_sheet.h"

// A share sheet that records what was shared, with the files' bytes at the time.
class RecordingShareSheet : public ShareSheet {
  Q_OBJECT
 public:
  struct Share {
    QString kind;  // "text", "files" or "pdf"
    QString text;
    QStringList paths;
    QList<QByteArray> fileBytes;
    QString mimeType;
    QString subject;
    QByteArray bytes;
    QString fileName;
    QRect origin;
  };

  using ShareSheet::ShareSheet;

  QFuture<void> shareText(const QString& text, const QString& subject, const QRect& origin) override {
    shares << Share{QStringLiteral("text"), text, {}, {}, {}, subject, {}, {}, origin};
    return ReadyFutures::done();
  }
  QFuture<void> shareFiles(const QStringList& paths, const QString& mimeType, const QString& subject,
                           const QRect& origin) override {
    Share s{QStringLiteral("files"), {}, paths, {}, mimeType, subject, {}, {}, origin};
    for (const QString& p : paths) {
      QFile f(p);
      s.fileBytes << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    shares << s;
    return ReadyFutures::done();
  }
  QFuture<void> sharePdf(const QByteArray& bytes, const QString& fileName, const QRect& origin) override {
    shares << Share{QStringLiteral("pdf"), {}, {}, {}, {}, {}, bytes, fileName, origin};
    return ReadyFutures::done();
  }

  QList<Share> shares;
};
