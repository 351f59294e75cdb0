/*
 * Shows appearances as a grid of tiles and applies the one that is clicked. Each click goes
 * through choose to the shared AppAppearance, and refresh, registered with followTheme, brings the
 * tiles back in line with the current value. One more tile than there are built-ins is created up
 * front, and refresh shows or hides it instead of building it on demand. The grid has no Qt
 * layout, so it must be told to lay itself out after a tile's visibility changes.
 */
#include "app/screens/settings/theme_gallery.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/models/builtin_appearances.h"
#include "app/screens/settings/theme_editor_screen.h"
#include "app/screens/settings/theme_tile.h"
#include "app/state/app_appearance.h"
#include "app/state/client_connection.h"
#include "app/util/gallery_grid.h"
#include "app/util/theme_data.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"

namespace {

// Places its visible children on the gallery's grid; its height follows its width.
class TileGrid : public QWidget {
 public:
  using QWidget::QWidget;

  // isHidden tests the tile's own hidden flag, so tiles count even before the gallery is on
  // screen, when isVisible would still be false. The order is that of creation.
  QList<QWidget*> shown() const {
    QList<QWidget*> out;
    for (QObject* o : children())
      if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden()) out << w;
    return out;
  }
  void relayout() {
    const QList<QWidget*> tiles = shown();
    const double h = ThemeTile::tileHeight();
    const QList<QRectF> boxes = GalleryGrid::tiles(width(), int(tiles.size()), h);
    for (int i = 0; i < tiles.size(); ++i) tiles[i]->setGeometry(boxes[i].toAlignedRect());
    const int need = int(GalleryGrid::height(width(), int(tiles.size()), h));
    // Setting the height can trigger resizeEvent and so this method again. The needed height
    // depends on the width and the tile count, not on the height, so the second pass finds it
    // already set and the cycle ends.
    if (minimumHeight() != need) setFixedHeight(need);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    relayout();
  }
};

}  // namespace

ThemeGallery::ThemeGallery(CorvelClient* client, QWidget* parent)
    : QWidget(parent), _connection(new ClientConnection(client, this)) {
  setObjectName(QStringLiteral("themeGallery"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* title = plainLabel(QStringLiteral("Theme"), this);
  title->setProperty(ThemeData::kRoleProperty, QStringLiteral("titleSmall"));
  column->addWidget(title);
  column->addWidget(SettingsParts::gap(4, this));
  column->addWidget(SettingsParts::bodyText(QStringLiteral("Colors, fonts, and size for the app chrome and notes."), this));
  column->addWidget(SettingsParts::gap(12, this));

  _grid = new TileGrid(this);
  _grid->setObjectName(QStringLiteral("themeGrid"));
  const QList<AppearanceSpec>& builtins = builtinAppearances();
  for (int i = 0; i <= builtins.size(); ++i) {
    // The last tile is the custom appearance's, shown only while it is in use.
    const AppearanceSpec& spec = i < builtins.size() ? builtins[i] : AppAppearance::instance().value();
    // The click captures the index, not the spec, so the custom tile applies whatever appearance
    // refresh gave it last. It starts as not current; refresh sets the mark.
    _tiles << new ThemeTile(spec, false, [this, i] { choose(i); }, _grid);
  }
  // Replaces the name the tile derived from its appearance's id, giving this tile a fixed name
  // whatever spec it started with.
  _tiles.last()->setObjectName(QStringLiteral("themeTile_custom"));
  column->addWidget(_grid);
  column->addWidget(SettingsParts::gap(4, this));

  _customize = new QPushButton(QStringLiteral("Customize fonts, size, colors"), this);
  _customize->setObjectName(QStringLiteral("themeCustomize"));
  _customize->setProperty(ThemeData::kRoleProperty, QStringLiteral("text"));
  _customize->setCursor(Qt::PointingHandCursor);
  // An icon is drawn in one fixed colour, so it has to be made anew for each theme.
  followTheme(_customize,
              [this] { _customize->setIcon(makeIcon(AppIcon::tune, ThemeColors::current().primary, 18)); });
  _customize->setIconSize(QSize(18, 18));
  connect(_customize, &QPushButton::clicked, this, &ThemeGallery::openEditor);
  column->addWidget(_customize, 0, Qt::AlignLeft);

  // Registered last because refresh uses the grid and expects the custom tile at the end of
  // _tiles.
  followTheme(this, [this] { refresh(); });
}

QList<ThemeTile*> ThemeGallery::tiles() const {
  QList<ThemeTile*> out;
  for (ThemeTile* t : _tiles)
    if (!t->isHidden()) out << t;
  return out;
}

int ThemeGallery::columns() const { return GalleryGrid::columns(_grid->width()); }

void ThemeGallery::refresh() {
  const AppearanceSpec& current = AppAppearance::instance().value();
  ThemeTile* custom = _tiles.last();
  const bool customShown = current.isCustom();
  // Must come before the loop below, which compares the id of the appearance each tile holds.
  // While hidden, the custom tile keeps its previous appearance.
  if (customShown) custom->setAppearance(current);
  custom->setVisible(customShown);
  for (ThemeTile* t : _tiles) t->setCurrent(t->appearance().id() == current.id());
  // Showing or hiding a tile does not resize the grid, so no resizeEvent would close the gap or
  // make room.
  static_cast<TileGrid*>(_grid)->relayout();
  update();
}

void ThemeGallery::choose(int index) {
  // A second click on the current tile sets it again, as the first did.
  AppAppearance::instance().set(_tiles[index]->appearance(), _connection->client());
}

// The editor starts from the appearance in use, built-in or custom. Outside a navigator there is
// nowhere to push it, and the click does nothing.
void ThemeGallery::openEditor() {
  RootNavigator* nav = RootNavigator::of(this);
  if (!nav) return;
  nav->push(new ThemeEditorScreen(_connection->client(), AppAppearance::instance().value()));
}
