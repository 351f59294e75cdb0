#pragma once

#include <QMimeData>
#include <functional>
#include <memory>

#include "platform/share_sheet.h"

class QWidget;

// The desktop's share sheet: a small dialog that saves the content where the user picks
// or copies it to the clipboard.
class DialogShareSheet : public ShareSheet {
  Q_OBJECT
 public:
  // Dialogs open over `window`, or over the active window when none is given.
  explicit DialogShareSheet(QWidget* window = nullptr, QObject* parent = nullptr);

  QFuture<void> shareText(const QString& text, const QString& subject, const QRect& origin) override;
  QFuture<void> shareFiles(const QStringList& paths, const QString& mimeType, const QString& subject,
                           const QRect& origin) override;
  QFuture<void> sharePdf(const QByteArray& bytes, const QString& fileName, const QRect& origin) override;

 private:
  struct Content {
    QString label;       // shown in the dialog
    QString saveName;    // proposed file name
    std::function<bool(const QString& target)> save;
    std::function<std::unique_ptr<QMimeData>()> clip;
  };
  QFuture<void> present(Content content);
  QWidget* window() const;

  QWidget* _window;
};
