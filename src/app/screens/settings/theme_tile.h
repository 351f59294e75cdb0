#pragma once

#include <QWidget>
#include <functional>

#include "app/models/appearance_spec.h"

class QVariantAnimation;

// One appearance in the theme gallery: its miniature over its name on a card, marked
// when it is the current appearance. A click (or Enter/Space on it) runs the action.
class ThemeTile : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPreviewHeight = 88;

  ThemeTile(AppearanceSpec appearance, bool current, std::function<void()> action, QWidget* parent = nullptr);

  const AppearanceSpec& appearance() const { return _appearance; }
  void setAppearance(const AppearanceSpec& appearance);
  bool isCurrent() const { return _current; }
  void setCurrent(bool current);
  // The name as drawn: one line, cut with an ellipsis to the card's width.
  QString shownName() const;
  static int tileHeight();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QFont nameFont() const;

  AppearanceSpec _appearance;
  bool _current;
  std::function<void()> _action;
  // 0 plain, 1 marked; moves over 200 ms when the mark changes.
  double _mark;
  QVariantAnimation* _markAnimation = nullptr;
};
