#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

// One block of the fallback PDF's body.
struct NotePdfBlock {
  enum class Kind { heading, taskBullet, bullet, quote, image, code, blank, paragraph };
  Kind kind = Kind::paragraph;
  int level = 0;   // headings: the number of "#"
  QString symbol;  // bullets: "☑", "☐" or "•"
  QString text;    // the shown text (for images the alt text, for code the lines)

  bool operator==(const NotePdfBlock&) const = default;
};

// The note's Markdown laid out natively as an A4 PDF, for when the reading page cannot
// print it. Only a small subset of Markdown is recognised.
class NotePdfLayout {
 public:
  // The monospace font is required; the logo is optional (no logo, no logo slot).
  struct Resources {
    QByteArray monospaceFont;
    std::optional<QImage> logo;
  };

  // The bundled font and logo; none when the font cannot be read.
  static std::optional<Resources> loadResources(QString* error = nullptr);

  // The encoded PDF; none (with the reason in error) when it cannot be made.
  static std::optional<QByteArray> build(const QString& markdown, const QString& title, const Resources& resources,
                                         QString* error = nullptr);

  static QList<NotePdfBlock> render(const QString& markdown);
  static NotePdfBlock bullet(const QString& symbol, const QString& text);
  // Inline markup removed: links become their labels, emphasis and code marks go.
  static QString plain(const QString& text);
};

// build() with the bundled font and logo.
std::optional<QByteArray> buildNotePdf(const QString& markdown, const QString& title, QString* error = nullptr);
