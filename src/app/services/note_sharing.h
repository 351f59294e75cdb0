#pragma once

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "app/services/headless_web_view.h"

class ShareSheet;

// Shares the open note as PDF, Markdown file, plain text or PNG through the share sheet.
// The PDF is printed from the reading page in a headless web view; when that page does
// not deliver in time, the Markdown is laid out natively instead.
class NoteSharing : public QObject {
  Q_OBJECT
 public:
  struct Options {
    QUrl readerUrl;  // empty: the bundled "editor/reader.html"
    int limitMs = 15000;
    int polls = 120;
    int pollIntervalMs = 80;
  };
  // No error when shared (or the sheet was dismissed), the reason otherwise.
  using Done = std::function<void(std::optional<QString> error)>;

  // The share sheet and the factory outlive this object.
  NoteSharing(ShareSheet& sheet, HeadlessWebViewFactory viewFactory, QObject* parent = nullptr);
  NoteSharing(ShareSheet& sheet, HeadlessWebViewFactory viewFactory, Options options, QObject* parent = nullptr);

  // Fails only when the fallback layout or its sharing fails.
  void shareNotePdf(const QString& baseUrl, const QString& docJson, const QString& markdown, const QRect& origin,
                    const QString& title, Done done);
  // The reading page's PDF, or none on any error or after the time limit. Never fails.
  void renderNotePdfViaWebView(const QString& baseUrl, const QString& docJson, const QString& markdown,
                               std::function<void(std::optional<QByteArray> pdf)> done);
  void shareText(const QString& text, const QRect& origin, const QString& subject, Done done);
  // Writes "<hand-off folder>/<safe title>.md" (PrivateFiles) and shares it as
  // "text/markdown" with the title as subject.
  void shareMarkdownFile(const QString& markdown, const QRect& origin, const QString& title, Done done);
  // Writes "<hand-off folder>/<safe name>.png" (one trailing ".png" of the name dropped) and shares it.
  void sharePngBytes(const QByteArray& bytes, const QString& name, const QRect& origin, Done done);

  // The title trimmed ("note" when empty), without characters outside A-Z, a-z, 0-9,
  // blank, "_" and "-", blanks turned into "-"; "note" when nothing is left.
  static QString safeFileName(const QString& text);

 private:
  void shareFallbackPdf(const QString& markdown, const QString& title, const QString& fileName, const QRect& origin,
                        Done done);
  void writeAndShare(const QString& fileName, const QByteArray& bytes, const QString& mimeType,
                     const std::optional<QString>& subject, const QRect& origin, Done done);

  ShareSheet& _sheet;
  HeadlessWebViewFactory _viewFactory;
  Options _options;
};
