/*
 * Shows the map style picker either as one layers button or as an open panel with a header and a
 * row per style. setState() stores the style and the expansion and calls rebuild(), which discards
 * the current child widgets and makes those for the new state. A click changes nothing here by
 * itself: it only calls onToggle or onSelect, so the look follows once setState() is called with
 * the new values.
 */
#include "app/screens/covers/basemap_layer_control.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/covers/covers_layout.h"
#include "app/services/map_tile_styles.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/icon_tool_button.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"

namespace {

AppIcon styleIcon(MapBasemapStyle style) {
  switch (style) {
    case MapBasemapStyle::streets: return AppIcon::terrain;
    case MapBasemapStyle::light: return AppIcon::lightMode;
    case MapBasemapStyle::dark: return AppIcon::darkMode;
    case MapBasemapStyle::satellite: return AppIcon::globe;
  }
  return AppIcon::terrain;
}

QLabel* iconLabel(AppIcon icon, const QColor& color, int size, QWidget* parent) {
  auto* label = plainLabel(parent);
  // Drawn for the parent's pixel ratio, so the icon stays sharp on a high-density screen.
  label->setPixmap(iconPixmap(icon, color, size, parent->devicePixelRatioF()));
  label->setFixedSize(size, size);
  // Lets the pointer through to the row's button, on which these labels lie.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

QLabel* textLabel(const QString& text, double pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent) {
  auto* label = plainLabel(text, parent);
  QFont font = label->font();
  // QFont takes whole pixels, so the sizes 12.5 and 13.5 used below become 13 and 14.
  font.setPixelSize(qRound(pixelSize));
  font.setWeight(weight);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

// Either callback may be empty; the click handlers check before calling. The layout is installed
// before rebuild(), which fetches it through layout().
BasemapLayerControl::BasemapLayerControl(std::function<void()> onToggle, std::function<void(MapBasemapStyle)> onSelect,
                                         QWidget* parent)
    : MapControlCard(parent, 2), _onToggle(std::move(onToggle)), _onSelect(std::move(onSelect)) {
  setObjectName(QStringLiteral("basemapLayerControl"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  rebuild();
}

void BasemapLayerControl::setState(MapBasemapStyle style, bool expanded) {
  // Repeating the current state keeps the existing widgets, and with them hover and focus.
  if (_built && style == _style && expanded == _expanded) return;
  _style = style;
  _expanded = expanded;
  rebuild();
}

void BasemapLayerControl::rebuild() {
  _built = true;
  QLayout* layout = this->layout();
  // takeAt() hands over the item, and deleting an item does not delete its widget, so the two are
  // disposed of separately.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      // A row may be the sender of the click that rebuilds: it goes after the click.
      old->hide();
      // The old widgets live on until the event loop deletes them. Without their names, a search
      // by object name finds only the new ones.
      old->setObjectName(QString());
      for (QObject* child : old->findChildren<QObject*>()) child->setObjectName(QString());
      old->deleteLater();
    }
    if (item->layout()) delete item->layout();
    delete item;
  }
  const ThemeColors& theme = ThemeColors::current();
  const QString label = MapTileStyles::of(_style).label;
  if (!_expanded) {
    QToolButton* button = iconToolButton(this, AppIcon::layers, theme.primary, QStringLiteral("Map style · ") + label,
                                         QStringLiteral("mapStyleButton"), 20, 34);
    connect(button, &QToolButton::clicked, this, [this] { if (_onToggle) _onToggle(); });
    layout->addWidget(button);
    // Shown now: a layout shows new children only on the next turn, after the size is taken.
    button->show();
    // Undoes the open panel's fixed width: setFixedWidth() sets minimum and maximum alike, so the
    // minimum is then put back to 0. Otherwise the button would keep the panel's width after
    // closing.
    setFixedWidth(QWIDGETSIZE_MAX);
    setMinimumWidth(0);
    adjustSize();
    return;
  }
  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(8, 4, 2, 2);
  headerRow->setSpacing(6);
  headerRow->addWidget(iconLabel(AppIcon::layers, theme.primary, 16, header));
  headerRow->addWidget(textLabel(QStringLiteral("Map style"), 12.5, QFont::Bold, theme.onSurface, header), 1);
  QToolButton* close = iconToolButton(header, AppIcon::close, theme.muted(), QStringLiteral("Close"),
                                      QStringLiteral("mapStyleClose"), 16, 26);
  // Closing uses the same callback as opening, so the receiver has to work out the direction from
  // its own state.
  connect(close, &QToolButton::clicked, this, [this] { if (_onToggle) _onToggle(); });
  headerRow->addWidget(close);
  layout->addWidget(header);
  header->show();
  for (const MapTileStyles::Style& style : MapTileStyles::all()) {
    const bool chosen = style.style == _style;
    auto* row = new QPushButton(this);
    row->setObjectName(QStringLiteral("mapStyleRow"));
    row->setProperty("corvelRole", QStringLiteral("text"));
    // The button has no text of its own, as a child label shows it, so assistive tools get the
    // name from here.
    row->setAccessibleName(style.label);
    row->setCursor(Qt::PointingHandCursor);
    row->setFlat(true);
    // A push button's size hint does not count a layout placed inside it, so the row's height is
    // set outright.
    row->setMinimumHeight(34);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(8, 0, 8, 0);
    rowLayout->setSpacing(10);
    rowLayout->addWidget(iconLabel(styleIcon(style.style), chosen ? theme.primary : theme.muted(), 18, row));
    // The stretch lets the text fill the row, which pushes the check mark of the chosen style to
    // the right edge.
    rowLayout->addWidget(textLabel(style.label, 13.5, chosen ? QFont::Bold : QFont::Medium,
                                   chosen ? theme.primary : theme.onSurface, row),
                         1);
    if (chosen) rowLayout->addWidget(iconLabel(AppIcon::check, theme.primary, 16, row));
    // Captured by value, since the click comes long after the loop variable is gone.
    const MapBasemapStyle value = style.style;
    connect(row, &QPushButton::clicked, this, [this, value] { if (_onSelect) _onSelect(value); });
    layout->addWidget(row);
    row->show();
  }
  // The card's own margins are added so that the rows inside get the full kPanelWidth.
  setFixedWidth(CoversLayout::kPanelWidth + contentsMargins().left() + contentsMargins().right());
  adjustSize();
}
