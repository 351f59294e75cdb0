#include "app/screens/settings/settings_agents_section.h"

#include <QVBoxLayout>

#include "app/screens/settings/settings_context.h"

SettingsAgentsSection::SettingsAgentsSection(SettingsContext* ctx, QWidget* parent) : QWidget(parent), _ctx(ctx) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
}
