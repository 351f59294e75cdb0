#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "app/widgets/plain_label.h"

// The few parts the plain screens and panes are made of: a title, a line of text and
// text buttons, on the surface colour.
namespace StandInParts {

inline QVBoxLayout* column(QWidget* owner, const QString& objectName) {
  owner->setObjectName(objectName);
  owner->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(8);
  return layout;
}

inline QLabel* title(const QString& text, QWidget* parent) {
  auto* label = plainLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(17);
  font.setWeight(QFont::Bold);
  label->setFont(font);
  return label;
}

inline QLabel* line(const QString& text, QWidget* parent) {
  auto* label = plainLabel(text, parent);
  label->setWordWrap(true);
  label->setProperty("corvelRole", QStringLiteral("listSubtitle"));
  return label;
}

// A text button that runs the action; `objectName` lets tests find it.
inline QPushButton* button(const QString& text, const QString& objectName, std::function<void()> action,
                           QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(objectName);
  b->setProperty("corvelRole", QStringLiteral("text"));
  b->setCursor(Qt::PointingHandCursor);
  QObject::connect(b, &QPushButton::clicked, parent, [action = std::move(action)] {
    if (action) action();
  });
  return b;
}

}  // namespace StandInParts
