#pragma once

#include <QSet>

#include "app/models/catalog_pack.h"
#include "app/models/installed_pack.h"
#include "app/widgets/settings_page.h"

class CorvelClient;
class KnowledgePacksController;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// "Knowledge packs": searches the server's pack catalog, installs a pack by its slug,
// lists the installed ones and imports a pack file; after each install or import, one
// line tells what the server did.
class PacksSettingsScreen : public SettingsPage {
  Q_OBJECT
 public:
  explicit PacksSettingsScreen(CorvelClient* client, QWidget* parent = nullptr);

  void reload();
  void install(const QString& slug);
  void importFile(const QString& path);

 signals:
  // A reload finished (both lists asked).
  void reloaded();

 private:
  void refresh();
  QWidget* catalogTile(const CatalogPack& pack, const QSet<QString>& installed);
  QWidget* installedTile(const InstalledPack& pack);

  KnowledgePacksController* _packs;

  QLineEdit* _search = nullptr;
  QPushButton* _searchButton = nullptr;
  QLabel* _errorLine = nullptr;
  QLabel* _resultLine = nullptr;
  QWidget* _spinner = nullptr;
  QLabel* _catalogEmpty = nullptr;
  QLabel* _installedEmpty = nullptr;
  QVBoxLayout* _catalogList = nullptr;
  QVBoxLayout* _installedList = nullptr;
  QPushButton* _importButton = nullptr;
};
