#include "app/screens/settings/settings_packs_section.h"

#include <QVBoxLayout>

#include "app/screens/settings/settings_context.h"

SettingsPacksSection::SettingsPacksSection(SettingsContext* ctx, QWidget* parent) : QWidget(parent), _ctx(ctx) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
}
