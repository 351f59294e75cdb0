/*
 * Builds the settings entry for knowledge packs: a paragraph of text, a gap, and a tile that
 * pushes the full pack screen when activated. All of it is made once, in the constructor.
 */
#include "app/screens/settings/settings_packs_section.h"

#include <QVBoxLayout>

#include "app/screens/settings/packs_settings_screen.h"
#include "app/screens/settings/settings_context.h"
#include "app/widgets/settings_parts.h"

SettingsPacksSection::SettingsPacksSection(SettingsContext* ctx, QWidget* parent) : QWidget(parent), _ctx(ctx) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(SettingsParts::bodyText(
      QStringLiteral("Install a versioned set of notes from the catalog, or import a .kbun file. Packs never overwrite "
                     "notes you have edited."),
      this));
  column->addWidget(SettingsParts::gap(16, this));
  // The subtitle is put together once from the domain the context gives at this moment. The click
  // handler holds the bare context pointer, so the context has to outlive the tile.
  QWidget* tile = SettingsParts::dataTile(
      AppIcon::inventoryOutlined, QStringLiteral("Browse and install packs"),
      QStringLiteral("Onboarding, the Agent Guide, and packs published on ") + ctx->cloudDomain() +
          QLatin1Char('.'),
      [ctx] { ctx->push(new PacksSettingsScreen(ctx->client())); }, this);
  tile->setObjectName(QStringLiteral("packsTile"));
  column->addWidget(tile);
}
