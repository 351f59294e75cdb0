#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "app/models/catalog_pack.h"
#include "app/models/installed_pack.h"
#include "app/models/pack_install.h"

class CorvelClient;

// The conversation behind the knowledge packs: the catalog matching the search and the
// installed packs, the install of a catalog pack by its slug and the import of a pack
// file. After an install or an import, result() tells what the server did and both
// lists load again; failures are one line in error().
class KnowledgePacksController : public QObject {
  Q_OBJECT
 public:
  explicit KnowledgePacksController(CorvelClient* client, QObject* parent = nullptr);

  // The search the next load of the catalog asks for.
  void setQuery(const QString& query) { _query = query; }
  // Asks the catalog, then the installed packs.
  void reload();
  void install(const QString& slug);
  void importFile(const QString& path);

  const QList<CatalogPack>& catalog() const { return _catalog; }
  const QList<InstalledPack>& installed() const { return _installed; }
  // The catalog has not answered yet.
  bool loading() const { return _loading; }
  // An install or an import is under way.
  bool busy() const { return _busy; }
  const std::optional<QString>& error() const { return _error; }
  const std::optional<QString>& result() const { return _result; }

  static QString installLine(const QString& name, const PackInstall& counts);

 signals:
  // Anything above changed.
  void changed();
  // A reload finished (both lists asked).
  void reloaded();

 private:
  void loadInstalled(bool catalogFailed);
  void finishAction(const QString& name, const PackInstall& counts);
  void failAction(const QString& message);

  CorvelClient* _client;
  QString _query;
  QList<CatalogPack> _catalog;
  QList<InstalledPack> _installed;
  bool _loading = true;
  bool _busy = false;
  std::optional<QString> _error;
  std::optional<QString> _result;
};
