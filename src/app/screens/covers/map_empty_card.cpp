/*
 * Stacks an icon, a bold title and a muted line on a map control card and switches both texts with
 * the recording state. The labels themselves hold the texts, and the getters read them back.
 * Colours are taken from the theme once, at construction.
 */
#include "app/screens/covers/map_empty_card.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/screens/covers/covers_layout.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"

MapEmptyCard::MapEmptyCard(QWidget* parent) : MapControlCard(parent, 16) {
  setObjectName(QStringLiteral("mapEmptyCard"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The base constructor has already set margins of 6 + 16 = 22 a side, so the widest card is 280
  // + 44 = 324.
  setMaximumWidth(CoversLayout::kEmptyCardMaxWidth + contentsMargins().left() + contentsMargins().right());
  const ThemeColors& theme = ThemeColors::current();
  auto* layout = new QVBoxLayout(this);
  // The widget's own contents margins already keep the labels off the edge; the layout's defaults
  // would add to them.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* icon = plainLabel(this);
  icon->setPixmap(iconPixmap(AppIcon::mapFolded, theme.primary, 32, devicePixelRatioF()));
  icon->setAlignment(Qt::AlignCenter);
  layout->addWidget(icon);
  _title = plainLabel(this);
  QFont titleFont = _title->font();
  titleFont.setPixelSize(15);
  titleFont.setWeight(QFont::Bold);
  _title->setFont(titleFont);
  _title->setAlignment(Qt::AlignCenter);
  _title->setWordWrap(true);
  layout->addWidget(_title);
  _line = plainLabel(this);
  QFont lineFont = _line->font();
  lineFont.setPixelSize(13);
  _line->setFont(lineFont);
  _line->setAlignment(Qt::AlignCenter);
  _line->setWordWrap(true);
  QPalette palette = _line->palette();
  palette.setColor(QPalette::WindowText, theme.muted());
  _line->setPalette(palette);
  layout->addWidget(_line);
  // Gives the labels their first texts and the card its first size, so it must follow the creation
  // of both labels.
  setRecordingOff(false);
}

void MapEmptyCard::setRecordingOff(bool off) {
  _title->setText(off ? QStringLiteral("Location recording is off") : QStringLiteral("No notes with location here"));
  _line->setText(off ? QStringLiteral("Turn on “Record location” in Settings, then write a note.")
                     : QStringLiteral("Write a note (or clear filters). Notes without a location stay off the map."));
  // The two variants differ in length, so the card is fitted again after each change; centring it
  // over the map is left to the owner.
  adjustSize();
}

QString MapEmptyCard::title() const { return _title->text(); }
QString MapEmptyCard::line() const { return _line->text(); }
