#pragma once

#include <QLabel>
#include <QTextDocument>

// A label that shows its text as it is. A QLabel left to guess reads text that looks like
// markup as rich text, so a note title or a server's answer could bring headings, colours
// and links into the window: every label is made here, and the few that show markup of
// their own say so with setTextFormat(Qt::RichText).
inline QLabel* plainLabel(const QString& text, QWidget* parent = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}
inline QLabel* plainLabel(QWidget* parent = nullptr) { return plainLabel(QString(), parent); }

// A tooltip of text as it is: tooltips guess rich text the same way, so one that would be
// read as markup is given as escaped text in a paragraph of its own.
inline QString plainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
