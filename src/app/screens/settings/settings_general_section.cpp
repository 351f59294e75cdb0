#include "app/screens/settings/settings_general_section.h"

#include <QVBoxLayout>

#include "app/screens/settings/settings_context.h"

SettingsGeneralSection::SettingsGeneralSection(SettingsContext* ctx, QWidget* parent) : QWidget(parent), _ctx(ctx) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
}
