#pragma once

#include "app/widgets/fab_button.h"

// The small button that dictates a note.
class DictateFab : public FabButton {
  Q_OBJECT
 public:
  explicit DictateFab(std::function<void()> onPress, QWidget* parent = nullptr);
};
