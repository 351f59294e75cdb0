#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/share_sheet.h"

// The share sheet on Linux: text goes to the clipboard; a file or PDF is saved where the
// user picks in a save dialog. A dismissed dialog is no error.
class DialogShareSheet : public ShareSheet {
 public:
  // The dialogs open over parent.
  explicit DialogShareSheet(QWidget* parent);

  void shareText(const QString& text, const QString& subject, const QRect& origin, Done done) override;
  void shareFile(const QString& path, const QString& mimeType, const std::optional<QString>& subject,
                 const QRect& origin, Done done) override;
  void sharePdf(const QByteArray& bytes, const QString& fileName, const QRect& origin, Done done) override;

 private:
  // Asks for a destination and hands it to write; answers done with write's error.
  void saveAs(const QString& suggestedName, const QString& filter, std::function<std::optional<QString>(const QString&)> write,
              Done done);

  QPointer<QWidget> _parent;
};
