#include "app/screens/settings/settings_site_section.h"

#include <QVBoxLayout>

#include "app/screens/settings/settings_context.h"

SettingsSiteSection::SettingsSiteSection(SettingsContext* ctx, QWidget* parent) : QWidget(parent), _ctx(ctx) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
}
