#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <optional>

#include "platform/share_sheet.h"

// A share sheet that records what was shared (a file's bytes are read at once, as the
// real sheet would) and answers at once, with an error while failWith is set.
class RecordingShareSheet : public ShareSheet {
 public:
  struct Shared {
    enum class Kind { text, file, pdf } kind = Kind::text;
    QString text;      // text
    QString subject;   // text, file (empty when none)
    bool hasSubject = false;
    QString path;      // file
    QString mimeType;  // file
    QByteArray bytes;  // file (its content), pdf
    QString fileName;  // pdf
    QRect origin;
  };

  QList<Shared> shared;
  std::optional<QString> failWith;

  void shareText(const QString& text, const QString& subject, const QRect& origin, Done done) override;
  void shareFile(const QString& path, const QString& mimeType, const std::optional<QString>& subject,
                 const QRect& origin, Done done) override;
  void sharePdf(const QByteArray& bytes, const QString& fileName, const QRect& origin, Done done) override;
};
