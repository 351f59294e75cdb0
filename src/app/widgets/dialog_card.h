#pragma once

#include <QFrame>
#include <functional>
#include <optional>

class ModalLayer;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

// The card of a modal dialog in the theme's look: the surface colour, corner radius 14
// with an outline border, a bold title, a content column and a row of buttons at the
// right. A card without a title has no heading.
class DialogCard : public QFrame {
  Q_OBJECT
 public:
  explicit DialogCard(const QString& title, QWidget* parent = nullptr);

  QVBoxLayout* content() const { return _content; }
  // A text button (the primary colour, no fill) or a filled one; filled buttons take
  // the error colours when `destructive`.
  QPushButton* addButton(const QString& text, bool filled, bool destructive = false, QSize minimum = QSize(88, 40));
  // Content text: 13 px in the muted colour, wrapped.
  QLabel* addText(const QString& text, int maxWidth = 320);
  void setCornerRadius(qreal radius);
  // Enter in the dialog: the focused button, else the filled one.
  void pressDefault();

  // Opens the card centred over the window of `context` (over `context` itself when
  // `overContext`, inside the window), on a dark barrier. As a desktop dialog, a click
  // outside it does nothing but shake it, unless `outsideCancels` (then it closes with no
  // value, as Cancel does).
  static ModalLayer* open(QWidget* context, DialogCard* card, std::function<void(std::optional<int>)> closed,
                          bool outsideCancels = false, bool overContext = false);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* _content = nullptr;
  QHBoxLayout* _buttons = nullptr;
  QPushButton* _primary = nullptr;
  qreal _radius = 14;
};
