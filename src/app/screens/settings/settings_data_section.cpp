/*
 * Builds one column of tiles and cards for getting data out, bringing it in and moving the
 * library, then shows or hides some of them by who hosts the server. The tiles push a page through
 * the context when clicked, while the two download cards sit in the column itself. The column is
 * built once; afterwards only showHosting() changes it, on each changed() of the context.
 */
#include "app/screens/settings/settings_data_section.h"

#include <QVBoxLayout>

#include "app/screens/settings/backup_settings_screen.h"
#include "app/screens/settings/download_prepare_card.h"
#include "app/screens/settings/move_hosting_screen.h"
#include "app/screens/settings/restore_import_screen.h"
#include "app/screens/settings/settings_context.h"
#include "app/widgets/settings_parts.h"

SettingsDataSection::SettingsDataSection(SettingsContext* ctx, QWidget* parent) : QWidget(parent), _ctx(ctx) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(SettingsParts::bodyText(
      QStringLiteral("Your notes are yours — take them anywhere. Get a copy out, bring one in, or move your whole "
                     "library to a different home whenever you like."),
      this));
  column->addWidget(SettingsParts::gap(16, this));
  column->addWidget(SettingsParts::subLabel(QStringLiteral("Back up"), this));
  column->addWidget(SettingsParts::gap(10, this));
  // The page is made inside the click handler, so each click gets a new one with the client of
  // that moment, and push() takes it over.
  _bucketTile = SettingsParts::dataTile(
      AppIcon::backup, QStringLiteral("Back up to a bucket"),
      QStringLiteral("Continuous replication to Amazon S3, Backblaze B2, or any S3 store."),
      [ctx] { ctx->push(new BackupSettingsScreen(ctx->client())); }, this);
  _bucketTile->setObjectName(QStringLiteral("bucketTile"));
  column->addWidget(_bucketTile);
  // Kept as a member so that it hides along with its tile. Left visible, it would add its 10 to
  // the 10 under the heading and put the backup card 20 below it.
  _bucketGap = SettingsParts::gap(10, this);
  column->addWidget(_bucketGap);
  auto* backup = new DownloadPrepareCard(
      ctx->client(), PrepareKind::backup, QStringLiteral("Download full backup (.zip)"),
      QStringLiteral("An exact snapshot — database plus attachments. This is the file you Replace-restore from."),
      AppIcon::backup, this);
  backup->setObjectName(QStringLiteral("backupCard"));
  column->addWidget(backup);
  column->addWidget(SettingsParts::gap(10, this));
  auto* exportCard = new DownloadPrepareCard(
      ctx->client(), PrepareKind::exportNotes, QStringLiteral("Export notes (Markdown .zip)"),
      QStringLiteral("A portable copy — every note as a plain Markdown file, readable in any app. This is the file "
                     "you Merge from."),
      AppIcon::document, this);
  exportCard->setObjectName(QStringLiteral("exportCard"));
  column->addWidget(exportCard);
  column->addWidget(SettingsParts::gap(20, this));
  column->addWidget(SettingsParts::subLabel(QStringLiteral("Restore or import"), this));
  column->addWidget(SettingsParts::gap(10, this));
  QWidget* restore = SettingsParts::dataTile(
      AppIcon::restore, QStringLiteral("Restore or import…"),
      QStringLiteral("Replace everything from a full backup, or merge in notes from an export. Restore is how you bring "
                     "a downloaded backup into a new home."),
      [ctx] { ctx->push(new RestoreImportScreen(ctx->client(), false)); }, this);
  restore->setObjectName(QStringLiteral("restoreTile"));
  column->addWidget(restore);
  column->addWidget(SettingsParts::gap(20, this));
  // Shared by both move tiles, which differ only in direction. Each tile's handler holds its own
  // copy, so it still works after the constructor has returned.
  const auto move = [ctx](bool toCloud) {
    ctx->push(new MoveHostingScreen(ctx->client(), toCloud, [ctx] { ctx->configChanged(); }));
  };
  _toCloudTile = SettingsParts::dataTile(
      AppIcon::cloudUpload, QStringLiteral("Move to Corvel Cloud"),
      QStringLiteral("Let us host it for you — a short, guided move in three steps."), [move] { move(true); }, this);
  _toCloudTile->setObjectName(QStringLiteral("moveToCloudTile"));
  column->addWidget(_toCloudTile);
  // There is no gap between the two move tiles because at most one of them is visible.
  _toSelfTile = SettingsParts::dataTile(
      AppIcon::dns, QStringLiteral("Move to self-hosting"),
      QStringLiteral("Run Corvel on your own hardware — a short, guided move in three steps."), [move] { move(false); },
      this);
  _toSelfTile->setObjectName(QStringLiteral("moveToSelfTile"));
  column->addWidget(_toSelfTile);
  connect(ctx, &SettingsContext::changed, this, &SettingsDataSection::showHosting);
  // The hosting may be known already, and changed() tells only of later news, so the first state
  // is set here.
  showHosting();
}

void SettingsDataSection::showHosting() {
  // An empty optional equals neither false nor true, so while the hosting is unknown all four
  // widgets stay hidden. False shows the bucket tile, its gap and the move to the cloud; true
  // shows only the move to self-hosting. Writing `!managed` instead would be true for the unknown
  // case.
  const std::optional<bool> managed = _ctx->managed();
  _bucketTile->setVisible(managed == false);
  _bucketGap->setVisible(managed == false);
  _toCloudTile->setVisible(managed == false);
  _toSelfTile->setVisible(managed == true);
}
