/*
 * Configures the base FabButton with a 56 size, add icon and tooltip, passing both callbacks on to
 * it.
 */
#include "app/widgets/new_note_fab.h"

NewNoteFab::NewNoteFab(std::function<void()> onPress, std::function<void()> onLongPress, QWidget* parent)
    : FabButton(56, AppIcon::add, QStringLiteral("New note · right-click for templates"), std::move(onPress),
                std::move(onLongPress), parent) {
  setObjectName(QStringLiteral("newNoteFab"));
}
