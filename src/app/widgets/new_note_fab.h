#pragma once

#include "app/widgets/fab_button.h"

// The regular-size button that starts a new note; a long press opens the templates.
class NewNoteFab : public FabButton {
  Q_OBJECT
 public:
  NewNoteFab(std::function<void()> onPress, std::function<void()> onLongPress, QWidget* parent = nullptr);
};
