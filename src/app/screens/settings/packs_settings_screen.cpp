/*
 * Lists the packs of a catalog and those installed, with search, install and import. The
 * KnowledgePacksController holds the state: the field and buttons pass their actions to it, and
 * its changed signal leads to refresh(). That method sets the widgets that depend on the state and
 * builds both tile lists anew, so no pointer to a tile may be kept from one refresh to the next.
 */
#include "app/screens/settings/packs_settings_screen.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/settings/data_parts.h"
#include "app/screens/settings/settings_layout.h"
#include "app/state/knowledge_packs_controller.h"
#include "app/util/count_texts.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

using DataParts::Tone;

namespace {
// Empties the layout from the front. takeAt() hands the item to the caller, who must delete it,
// and deleting the item does not delete its widget, so both are dealt with here.
void clear(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion waits for the event loop, so the old tile is hidden at once or it would still be
      // drawn among the new ones. It is delayed because a refresh can come while an Install button
      // on that very tile is still handling its click.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

// Without a subtitle no label is made, so the title stays centred with no empty line below it.
// `trailing` may be null; otherwise the layout makes it a child of the box.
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

PacksSettingsScreen::PacksSettingsScreen(CorvelClient* client, QWidget* parent)
    : SettingsPage(QStringLiteral("Knowledge packs"), parent), _packs(new KnowledgePacksController(client, this)) {
  connect(_packs, &KnowledgePacksController::changed, this, &PacksSettingsScreen::refresh);
  // Passes the controller's signal on as the screen's own, so that others can wait for a reload
  // without reaching the controller.
  connect(_packs, &KnowledgePacksController::reloaded, this, &PacksSettingsScreen::reloaded);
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
  // Starts with an empty icon, which the theme callback below fills in; the action must exist
  // before that callback is set up.
  QAction* lens = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
  followTheme(_search, [s = _search, lens] {
    const ThemeColors& t = ThemeColors::current();
    lens->setIcon(makeIcon(AppIcon::search, t.muted(), 18));
    s->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; border: 1px solid %2;"
                                    " border-radius: %3px; padding: 4px 8px; }")
                         .arg(t.onSurface.name(QColor::HexArgb), t.outline.name(QColor::HexArgb))
                         .arg(int(t.radius)));
  });
  // Typing only hands the text to the controller. From this screen, a reload is asked for with
  // Enter or the Search button and not on each key.
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& q) { _packs->setQuery(q); });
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
  // Takes the spare height, so a short page stays at the top.
  col->addStretch(1);
  setBody(body);
  // Run before the first reload so that the error line, result line and spinner match the
  // controller from the start instead of standing there empty. It needs all the widgets created
  // above.
  refresh();
  reload();
}

// `busy` disables the buttons, while `loading` only holds back the notes for empty lists; either
// one shows the spinner.
void PacksSettingsScreen::refresh() {
  const bool busy = _packs->busy();
  const bool loading = _packs->loading();
  _searchButton->setEnabled(!busy);
  _importButton->setEnabled(!busy);
  // A label is visible just while the controller has a message, and value_or() wipes the old text
  // when it has none.
  _errorLine->setVisible(_packs->error().has_value());
  _errorLine->setText(_packs->error().value_or(QString()));
  _resultLine->setVisible(_packs->result().has_value());
  _resultLine->setText(_packs->result().value_or(QString()));
  _spinner->setVisible(busy || loading);
  // An empty list says nothing while the answer is still on its way, so "No packs match." waits
  // until loading has ended.
  _catalogEmpty->setVisible(!loading && _packs->catalog().isEmpty());
  _installedEmpty->setVisible(!loading && _packs->installed().isEmpty());
  // Lets each catalog tile look up its pack without walking the installed list. Packs without a
  // slug are left out, as they cannot be matched.
  QSet<QString> installed;
  for (const InstalledPack& pack : _packs->installed())
    if (!pack.slug.isEmpty()) installed.insert(pack.slug);
  clear(_catalogList);
  // Shown at once: a tile left to the layout would appear only on the next turn of the loop.
  for (const CatalogPack& pack : _packs->catalog()) {
    QWidget* tile = catalogTile(pack, installed);
    // The tile has no parent until this call. Showing it earlier would open it as a window of its
    // own.
    _catalogList->addWidget(tile);
    tile->show();
  }
  clear(_installedList);
  for (const InstalledPack& pack : _packs->installed()) {
    QWidget* tile = installedTile(pack);
    _installedList->addWidget(tile);
    tile->show();
  }
}

// The summary goes on its own line above the details, and missing parts are skipped. An author
// "Team", a note count of 0 and the system flag give "Team · system".
QWidget* PacksSettingsScreen::catalogTile(const CatalogPack& pack, const QSet<QString>& installed) {
  const QString& slug = pack.slug;
  const QString title = pack.title.isEmpty() ? slug : pack.title;
  QStringList details;
  if (!pack.author.isEmpty()) details << pack.author;
  if (pack.noteCount > 0) details << CountTexts::plural(pack.noteCount, QStringLiteral("note"));
  if (pack.system) details << QStringLiteral("system");
  QStringList lines;
  // Trimmed before the test, so a summary of nothing but spaces does not leave a blank line.
  if (const QString summary = pack.summary.trimmed(); !summary.isEmpty()) lines << summary;
  if (!details.isEmpty()) lines << details.join(QStringLiteral(" · "));
  QWidget* trailing = nullptr;
  if (!slug.isEmpty() && installed.contains(slug)) {
    trailing = DataParts::line(QStringLiteral("Installed"), 13, 600, Tone::primary);
    trailing->setObjectName(QStringLiteral("packInstalled"));
  } else {
    auto* b = DataParts::button(QStringLiteral("Install"), DataParts::Look::text);
    b->setObjectName(QStringLiteral("packInstall"));
    // Fixed when the tile is made; it follows `busy` because each refresh replaces the tile.
    // Without a slug there is nothing to ask the controller for.
    b->setEnabled(!_packs->busy() && !slug.isEmpty());
    // The slug is captured by value: `pack` is a reference into a list that may be gone by the
    // time of the click.
    connect(b, &QPushButton::clicked, this, [this, slug] { install(slug); });
    trailing = b;
  }
  return tileBox(title, lines.join(QLatin1Char('\n')), trailing, nullptr);
}

// The heading falls back from title to slug to the word "Pack", so a tile is never without one.
QWidget* PacksSettingsScreen::installedTile(const InstalledPack& pack) {
  QString title = pack.title;
  if (title.isEmpty()) title = pack.slug;
  if (title.isEmpty()) title = QStringLiteral("Pack");
  const QString subtitle = QStringLiteral("v%1 · ").arg(pack.version) + CountTexts::plural(pack.noteCount, QStringLiteral("note"));
  return tileBox(title, subtitle, nullptr, nullptr);
}

// Returns no result, like the two methods below: what comes of the call reaches the screen through
// the controller's signals.
void PacksSettingsScreen::reload() { _packs->reload(); }

void PacksSettingsScreen::install(const QString& slug) { _packs->install(slug); }

void PacksSettingsScreen::importFile(const QString& path) { _packs->importFile(path); }
