/*
 * Makes the captions, hints, tiles, buttons and confirmation dialog used by settings screens. The
 * text pieces all go through one label helper and differ in font, muting and object name; the tile
 * reuses that helper for its two texts but paints its own box and icons. Colours are read from the
 * current theme inside the theme callbacks or at paint time, not stored in the widgets. Most
 * functions return a widget owned by the parent passed in, or by the caller when there is none.
 */
#include "app/widgets/settings_parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_card.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/pressable_tile.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/themed_button.h"
#include "app/widgets/ui_font.h"

namespace {

// `muted` picks between the two text colours. The text wraps and cannot be selected.
QLabel* label(const QString& text, QFont font, bool muted, QWidget* parent) {
  auto* l = plainLabel(text, parent);
  l->setFont(font);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  // The label is both the owner of the callback and what it captures, and the colour is looked up
  // anew on each run.
  followTheme(l, [l, muted] {
    const ThemeColors& t = ThemeColors::current();
    // HexArgb keeps the colour's alpha in the style sheet; the default name format would drop it
    // and draw a translucent colour as opaque.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                         .arg((muted ? t.muted() : t.onSurface).name(QColor::HexArgb)));
  });
  return l;
}

// The tile: painted here so that its border, hover and focus follow the theme.
class DataTile : public PressableTile {
 public:
  // The action goes to the PressableTile base, which also gets the title; this class adds the
  // texts and the look.
  DataTile(AppIcon icon, const QString& title, const QString& subtitle, std::function<void()> action,
           QWidget* parent, AppIcon trailing)
      : PressableTile(title, std::move(action), false, parent), _icon(icon), _trailing(trailing) {
    setObjectName(QStringLiteral("dataTile"));
    auto* row = new QHBoxLayout(this);
    // Leaves room for the icons that paintEvent() draws, which no layout knows about: 16 + 24 + 16
    // = 56 px on the left and 16 + 24 + 8 = 48 px on the right. Change these together with the
    // icon rectangles there.
    row->setContentsMargins(16 + 24 + 16, 12, 16 + 24 + 8, 12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* t = label(title, uiFont(14, 500), false, this);
    t->setObjectName(QStringLiteral("dataTileTitle"));
    texts->addWidget(t);
    // Without a subtitle no second label is made, so the title is centred alone and takes no extra
    // spacing.
    if (!subtitle.isEmpty()) {
      auto* s = label(subtitle, uiFont(12.5), true, this);
      s->setObjectName(QStringLiteral("dataTileSubtitle"));
      texts->addWidget(s);
    }
    row->addLayout(texts, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeColors& t = ThemeColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the 1 px outline falls on whole pixels and is not cut off
    // at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Hover and keyboard focus share this faint fill; only focus also turns the outline to the
    // primary colour.
    if (underMouse() || hasFocus()) {
      p.setPen(Qt::NoPen);
      p.setBrush(withAlpha(t.onSurface, 0.05));
      p.drawRoundedRect(box, 8, 8);
    }
    p.setPen(QPen(hasFocus() ? t.primary : t.outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 8, 8);
    // Centres both icons whatever height the wrapped texts need: in a tile 60 px high the middle
    // is 30, and the icons run from 18 to 42.
    const double mid = height() / 2.0;
    paintIcon(p, QRectF(16, mid - 12, 24, 24), _icon, t.muted());
    paintIcon(p, QRectF(width() - 16 - 24, mid - 12, 24, 24), _trailing, t.muted());
  }

 private:
  AppIcon _icon;
  AppIcon _trailing;
};

}  // namespace

namespace SettingsParts {

QWidget* sectionLabel(const QString& text, QWidget* parent) {
  auto* l = label(text, uiFont(11, 700, 1.5), true, parent);
  l->setObjectName(QStringLiteral("sectionLabel"));
  return l;
}

QWidget* subLabel(const QString& text, QWidget* parent) {
  auto* l = label(text, uiFont(13.5, 700), false, parent);
  l->setObjectName(QStringLiteral("subLabel"));
  return l;
}

QWidget* emptyHint(const QString& text, QWidget* parent) {
  auto* l = label(text, uiFont(13), true, parent);
  l->setObjectName(QStringLiteral("emptyHint"));
  return l;
}

QWidget* bodyText(const QString& text, QWidget* parent) {
  auto* l = label(text, uiFont(12.5), true, parent);
  l->setObjectName(QStringLiteral("bodyText"));
  return l;
}

QWidget* dataTile(AppIcon icon, const QString& title, const QString& subtitle, std::function<void()> action,
                  QWidget* parent, AppIcon trailing) {
  return new DataTile(icon, title, subtitle, std::move(action), parent, trailing);
}

QWidget* gap(int height, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setFixedHeight(height);
  // Clicks on the gap reach whatever lies beneath it, as if the gap were not there.
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  return w;
}

}  // namespace SettingsParts

namespace SettingsParts {

ThemedButton* button(const QString& text, ButtonKind kind, std::optional<AppIcon> icon, bool fullWidth,
                     QWidget* parent) {
  auto* b = new ThemedButton(text, kind, parent);
  b->setFont(uiFont(13, 600));
  // Text buttons may be as low as 32 px, the other kinds 38.
  b->setMinimumHeight(kind == ButtonKind::text ? 32 : 38);
  // Maximum keeps a button from growing past its size hint, while Expanding lets it fill the row.
  b->setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
  if (icon) b->setAppIcon(*icon, 18);
  return b;
}

QWidget* badge(const QString& text, QWidget* parent) {
  auto* l = plainLabel(text, parent);
  l->setObjectName(QStringLiteral("badge"));
  l->setFont(uiFont(11, 700));
  // Keeps the pill as wide as its text when the layout has room to spare.
  l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  followTheme(l, [l] {
    const ThemeColors& t = ThemeColors::current();
    // The background needs the ARGB form, since its 15 % tint lives in the alpha channel.
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 2px 7px;")
                         .arg(t.primary.name(QColor::HexArgb), withAlpha(t.primary, 0.15).name(QColor::HexArgb)));
  });
  return l;
}

// Ends through the layer's finish(): 1 from the action button, 0 from Cancel. An outcome without a
// value is read as 0, so `done` then gets false.
ModalLayer* confirm(QWidget* context, const QString& title, const QString& text, const QString& action,
                    std::function<void(bool)> done) {
  auto* card = new DialogCard(title);
  card->addText(text);
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  QPushButton* ok = card->addButton(action, true);
  ok->setObjectName(QStringLiteral("confirmButton"));
  ok->setDefault(true);
  // The callback may run after the context widget is gone; in that case `done` is skipped, as it
  // may refer to that widget.
  QPointer<QWidget> alive(context);
  ModalLayer* layer = DialogCard::open(context, card, [alive, done = std::move(done)](std::optional<int> result) {
    if (alive && done) done(result.value_or(0) == 1);
  });
  QObject::connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(0); });
  QObject::connect(ok, &QPushButton::clicked, layer, [layer] { layer->finish(1); });
  // Set after the layer is open, so the action button holds the focus and Enter confirms straight
  // away.
  ok->setFocus();
  return layer;
}

}  // namespace SettingsParts
