#pragma once

#include <functional>

#include "app/util/app_icons.h"
#include "app/widgets/hover_button.h"

class QTimer;

// A floating action button in the theme's look: the primary colour, no elevation,
// corner radius of the theme plus 5. A long press (held 500 ms), a right-click or the
// context-menu key runs the long-press action, when one is set, instead of the press action.
class FabButton : public HoverButton {
  Q_OBJECT
 public:
  static constexpr int kLongPressMs = 500;

  FabButton(int side, AppIcon icon, const QString& tooltip, std::function<void()> onPress,
            std::function<void()> onLongPress = {}, QWidget* parent = nullptr);

  QSize sizeHint() const override { return QSize(_side, _side); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  int _side;
  AppIcon _icon;
  std::function<void()> _onPress;
  std::function<void()> _onLongPress;
  QTimer* _longPress = nullptr;
  bool _longPressed = false;
};
