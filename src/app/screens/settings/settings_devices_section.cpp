/*
 * Builds the column for signed-in devices: an explanation, a button for the pairing code and a
 * token list limited to devices. The code here only places these parts and opens the pairing page
 * through the context.
 */
#include "app/screens/settings/settings_devices_section.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/settings/settings_context.h"
#include "app/screens/settings/settings_token_list.h"
#include "app/widgets/screen_routes.h"
#include "app/widgets/settings_parts.h"

using namespace SettingsParts;

SettingsDevicesSection::SettingsDevicesSection(SettingsContext* ctx, QWidget* parent) : QWidget(parent), _ctx(ctx) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bodyText(
      QStringLiteral("Phones, tablets, and computers signed in to your library. To add one, show a pairing code here "
                     "and open it on the new device (\"Pair this device\" on its welcome screen, or \"Pair with a "
                     "link\" in its Settings)."),
      this));
  // Without a saved server address and token there is nothing to pair another device with, so the
  // button is left out.
  if (ctx->configured()) {
    column->addWidget(gap(10));
    auto* show = button(QStringLiteral("Show pairing code"), ButtonKind::outlined, AppIcon::qrCode, true, this);
    show->setObjectName(QStringLiteral("showPairingCodeButton"));
    connect(show, &QPushButton::clicked, this, [this] { showPairingCode(_ctx); });
    column->addWidget(show);
  }
  column->addWidget(gap(12));
  column->addWidget(new SettingsTokenList(ctx, SettingsTokenList::Kind::devices, this));
}

// Static, so that the hosting section's buttons open the same page without an instance of this
// section.
void SettingsDevicesSection::showPairingCode(SettingsContext* ctx) { ctx->push(ScreenRoutes::current().pairShow(ctx->client())); }
