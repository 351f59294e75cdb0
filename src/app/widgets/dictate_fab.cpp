/*
 * Configures the base button as a 40-pixel microphone button without a long-press action.
 */
#include "app/widgets/dictate_fab.h"

DictateFab::DictateFab(std::function<void()> onPress, QWidget* parent)
    : FabButton(40, AppIcon::micOutlined, QStringLiteral("Dictate a note"), std::move(onPress), {}, parent) {
  setObjectName(QStringLiteral("dictateFab"));
}
