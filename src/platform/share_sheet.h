#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

// The system share sheet. On Linux a stand-in: text goes to the clipboard, files and PDF
// bytes to a save dialog. Every call answers once, on the GUI thread: no error when the
// item was shared or the user dismissed the sheet, the reason otherwise.
class ShareSheet {
 public:
  using Done = std::function<void(std::optional<QString> error)>;

  virtual ~ShareSheet() = default;

  // origin: the screen rectangle the sheet points at.
  virtual void shareText(const QString& text, const QString& subject, const QRect& origin, Done done) = 0;
  // The file at path, completely written before the call.
  virtual void shareFile(const QString& path, const QString& mimeType, const std::optional<QString>& subject,
                         const QRect& origin, Done done) = 0;
  // The sheet writes its own file of that name.
  virtual void sharePdf(const QByteArray& bytes, const QString& fileName, const QRect& origin, Done done) = 0;
};
