/*
 * Turns each share call into one entry of the shared list, filling just the fields that its kind
 * uses, and then reports failWith through the callback. The entry is appended before the callback
 * runs, so code in the callback already sees it, even when an error is reported.
 */
#include "support/recording_share_sheet.h"

#include <QFile>

void RecordingShareSheet::shareText(const QString& text, const QString& subject, const QRect& origin, Done done) {
  Shared item;
  item.kind = Shared::Kind::text;
  item.text = text;
  item.subject = subject;
  item.hasSubject = true;
  item.origin = origin;
  shared.append(item);
  done(failWith);
}

void RecordingShareSheet::shareFile(const QString& path, const QString& mimeType, const std::optional<QString>& subject,
                                    const QRect& origin, Done done) {
  Shared item;
  item.kind = Shared::Kind::file;
  item.path = path;
  item.mimeType = mimeType;
  item.subject = subject.value_or(QString());
  // Keeps a missing subject apart from an empty one, as both leave the same text.
  item.hasSubject = subject.has_value();
  QFile file(path);
  // A file that cannot be opened is still recorded, with empty bytes.
  if (file.open(QIODevice::ReadOnly)) item.bytes = file.readAll();
  item.origin = origin;
  shared.append(item);
  done(failWith);
}

void RecordingShareSheet::sharePdf(const QByteArray& bytes, const QString& fileName, const QRect& origin, Done done) {
  Shared item;
  item.kind = Shared::Kind::pdf;
  item.bytes = bytes;
  item.fileName = fileName;
  item.origin = origin;
  shared.append(item);
  done(failWith);
}
