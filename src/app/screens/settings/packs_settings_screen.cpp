#include "app/screens/settings/packs_settings_screen.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/api/json_counts.h"
#include "app/screens/settings/data_parts.h"
#include "app/screens/settings/settings_layout.h"
#include "app/util/count_texts.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

using DataParts::Tone;

namespace {
QString text(const Json& item, const char* key) { return ApiJson::stringMember(item, key); }

void clear(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

QWidget* tileBox(const QString& title, const QString& subtitle, QWidget* trailing, QWidget* parent) {
  auto* box = new DataParts::Frame(parent, 12);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  auto* t = DataParts::line(title, 14, 500, Tone::onSurface, box);
  t->setObjectName(QStringLiteral("packTitle"));
  col->addWidget(t);
  if (!subtitle.isEmpty()) {
    auto* s = DataParts::line(subtitle, 12.5, 400, Tone::muted, box);
    s->setObjectName(QStringLiteral("packSubtitle"));
    col->addWidget(s);
  }
  row->addLayout(col, 1);
  if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
  return box;
}
}  // namespace

QString PacksSettingsScreen::installLine(const QString& name, const Json& answer) {
  return CountTexts::packInstallLine(name, JsonCounts::whole(answer, "created"), JsonCounts::whole(answer, "updated"), JsonCounts::whole(answer, "skipped"),
                                     JsonCounts::whole(answer, "conflicts"));
}

PacksSettingsScreen::PacksSettingsScreen(CorvelClient* client, QWidget* parent)
    : SettingsPage(QStringLiteral("Knowledge packs"), parent), _client(client) {
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(SettingsParts::bodyText(
      QStringLiteral("A pack is a versioned set of notes you can install into this library. Keyword search works "
                     "immediately. Meaning search is instant when the pack was indexed with the same embedding model."),
      body));
  col->addSpacing(16);
  _search = new QLineEdit(body);
  _search->setObjectName(QStringLiteral("packSearch"));
  _search->setPlaceholderText(QStringLiteral("Search packs"));
  _search->setClearButtonEnabled(true);
  _search->setMinimumHeight(SettingsLayout::kControlHeight);
  QAction* lens = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
  followTheme(_search, [s = _search, lens] {
    const ThemeColors& t = ThemeColors::current();
    lens->setIcon(makeIcon(AppIcon::search, t.muted(), 18));
    s->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; border: 1px solid %2;"
                                    " border-radius: %3px; padding: 4px 8px; }")
                         .arg(t.onSurface.name(QColor::HexArgb), t.outline.name(QColor::HexArgb))
                         .arg(int(t.radius)));
  });
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& q) { _query = q; });
  connect(_search, &QLineEdit::returnPressed, this, &PacksSettingsScreen::reload);
  col->addWidget(_search);
  col->addSpacing(8);
  _searchButton = DataParts::button(QStringLiteral("Search"), DataParts::Look::text, std::nullopt, body);
  _searchButton->setObjectName(QStringLiteral("searchButton"));
  connect(_searchButton, &QPushButton::clicked, this, &PacksSettingsScreen::reload);
  col->addWidget(_searchButton, 0, Qt::AlignLeft);
  _errorLine = DataParts::line(QString(), 13, 400, Tone::error, body);
  _errorLine->setObjectName(QStringLiteral("packsError"));
  col->addWidget(_errorLine);
  _resultLine = DataParts::line(QString(), 13, 500, Tone::primary, body);
  _resultLine->setObjectName(QStringLiteral("packsResult"));
  col->addWidget(_resultLine);
  auto* spinner = new BusySpinner(24, 2.5, body);
  _spinner = spinner;
  col->addWidget(_spinner, 0, Qt::AlignHCenter);
  col->addSpacing(8);
  col->addWidget(DataParts::line(QStringLiteral("Catalog"), 13.5, 700, Tone::onSurface, body));
  col->addSpacing(8);
  _catalogEmpty = DataParts::line(QStringLiteral("No packs match."), 13, 400, Tone::muted, body);
  col->addWidget(_catalogEmpty);
  _catalogList = new QVBoxLayout;
  _catalogList->setSpacing(8);
  col->addLayout(_catalogList);
  col->addSpacing(20);
  col->addWidget(DataParts::line(QStringLiteral("Installed"), 13.5, 700, Tone::onSurface, body));
  col->addSpacing(8);
  _installedEmpty =
      DataParts::line(QStringLiteral("None yet. Install a catalog pack or import a .kbun file."), 13, 400, Tone::muted, body);
  col->addWidget(_installedEmpty);
  _installedList = new QVBoxLayout;
  _installedList->setSpacing(8);
  col->addLayout(_installedList);
  col->addSpacing(20);
  _importButton =
      DataParts::button(QStringLiteral("Import a .kbun file"), DataParts::Look::outlined, AppIcon::folderOpen, body);
  _importButton->setObjectName(QStringLiteral("importPackButton"));
  connect(_importButton, &QPushButton::clicked, this, [this] {
    DataParts::pickFile(this, QStringLiteral("Import a pack"), {QStringLiteral("Packs (*.kbun *.zip)")},
                        [this](const QString& path) { importFile(path); });
  });
  col->addWidget(_importButton, 0, Qt::AlignLeft);
  col->addStretch(1);
  setBody(body);
  refresh();
  reload();
}

void PacksSettingsScreen::refresh() {
  _searchButton->setEnabled(!_busy);
  _importButton->setEnabled(!_busy);
  _errorLine->setVisible(_error.has_value());
  _errorLine->setText(_error.value_or(QString()));
  _resultLine->setVisible(_result.has_value());
  _resultLine->setText(_result.value_or(QString()));
  _spinner->setVisible(_busy || _loading);
  _catalogEmpty->setVisible(!_loading && _catalog.empty());
  _installedEmpty->setVisible(!_loading && _installed.empty());
  QSet<QString> installed;
  for (const Json& item : _installed)
    if (const QString slug = text(item, "slug"); !slug.isEmpty()) installed.insert(slug);
  clear(_catalogList);
  // Shown at once: a tile left to the layout would appear only on the next turn of the loop.
  for (const Json& item : _catalog) {
    QWidget* tile = catalogTile(item, installed);
    _catalogList->addWidget(tile);
    tile->show();
  }
  clear(_installedList);
  for (const Json& item : _installed) {
    QWidget* tile = installedTile(item);
    _installedList->addWidget(tile);
    tile->show();
  }
}

QWidget* PacksSettingsScreen::catalogTile(const Json& item, const QSet<QString>& installed) {
  const QString slug = text(item, "slug");
  QString title = text(item, "title");
  if (title.isEmpty()) title = slug;
  QStringList details;
  if (const QString author = text(item, "author"); !author.isEmpty()) details << author;
  if (const qint64 n = JsonCounts::whole(item, "note_count"); n > 0) details << QString::number(n) + QStringLiteral(" notes");
  if (JsonCounts::isTrue(item, "system")) details << QStringLiteral("system");
  QStringList lines;
  if (const QString summary = text(item, "summary").trimmed(); !summary.isEmpty()) lines << summary;
  if (!details.isEmpty()) lines << details.join(QStringLiteral(" · "));
  QWidget* trailing = nullptr;
  if (!slug.isEmpty() && installed.contains(slug)) {
    trailing = DataParts::line(QStringLiteral("Installed"), 13, 600, Tone::primary);
    trailing->setObjectName(QStringLiteral("packInstalled"));
  } else {
    auto* b = DataParts::button(QStringLiteral("Install"), DataParts::Look::text);
    b->setObjectName(QStringLiteral("packInstall"));
    b->setEnabled(!_busy && !slug.isEmpty());
    connect(b, &QPushButton::clicked, this, [this, slug] { install(slug); });
    trailing = b;
  }
  return tileBox(title, lines.join(QLatin1Char('\n')), trailing, nullptr);
}

QWidget* PacksSettingsScreen::installedTile(const Json& item) {
  QString title = text(item, "title");
  if (title.isEmpty()) title = text(item, "slug");
  if (title.isEmpty()) title = QStringLiteral("Pack");
  const QString subtitle = QStringLiteral("v%1 · %2 notes").arg(JsonCounts::whole(item, "version", 1)).arg(JsonCounts::whole(item, "note_count"));
  return tileBox(title, subtitle, nullptr, nullptr);
}

void PacksSettingsScreen::reload() {
  _loading = true;
  _error.reset();
  refresh();
  auto catalogFailed = std::make_shared<bool>(false);
  const auto installedStep = [this, catalogFailed] {
    _client->listInstalledPacks()
        .then(this,
              [this](const JsonList& items) {
                _installed = items;
                refresh();
                emit reloaded();
              })
        .onFailed(this, [this, catalogFailed](const std::exception&) {
          if (!*catalogFailed) _error = QStringLiteral("Could not load installed packs.");
          refresh();
          emit reloaded();
        });
  };
  _client->listPackCatalog(_query)
      .then(this,
            [this, installedStep](const JsonList& items) {
              _catalog = items;
              _loading = false;
              refresh();
              installedStep();
            })
      .onFailed(this, [this, catalogFailed, installedStep](const std::exception&) {
        *catalogFailed = true;
        _loading = false;
        _error = QStringLiteral("Could not load packs.");
        refresh();
        installedStep();
      });
}

void PacksSettingsScreen::failAction(const QString& message) {
  _error = message;
  _busy = false;
  refresh();
}

void PacksSettingsScreen::install(const QString& slug) {
  if (_busy || slug.isEmpty()) return;
  _busy = true;
  _error.reset();
  _result.reset();
  refresh();
  _client->installPack(slug)
      .then(this,
            [this, slug](const Json& answer) {
              _result = installLine(slug, answer);
              _busy = false;
              reload();
            })
      .onFailed(this, [this](const ApiException& e) { failAction(e.message()); })
      .onFailed(this, [this](const std::exception&) { failAction(QStringLiteral("Install failed.")); });
}

void PacksSettingsScreen::importFile(const QString& path) {
  if (_busy) return;
  QFile file(path);
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  if (bytes.isEmpty()) {
    _error = QStringLiteral("Could not read that file.");
    refresh();
    return;
  }
  const QString name = QFileInfo(path).fileName();
  _busy = true;
  _error.reset();
  _result.reset();
  refresh();
  _client->importPack(bytes, name)
      .then(this,
            [this, name](const Json& answer) {
              _result = installLine(name, answer);
              _busy = false;
              reload();
            })
      .onFailed(this, [this](const ApiException& e) { failAction(e.message()); })
      .onFailed(this, [this](const std::exception&) { failAction(QStringLiteral("Import failed.")); });
}
