/*
 * Ties a callback to the appearance singleton, with the owner as the connection's context.
 */
#include "app/widgets/follow_theme.h"

#include "app/state/app_appearance.h"

void followTheme(QObject* owner, std::function<void()> apply) {
  // Comes first, since `apply` is moved into the connection below.
  apply();
  QObject::connect(&AppAppearance::instance(), &ObservableBase::changed, owner, std::move(apply));
}
