/*
 * Supplies the small widgets and helpers that the data screens build on. Tones and looks are
 * turned into colours from the current theme, and the widgets register with followTheme so that
 * they repaint or restyle when it changes. The helpers for pages, notices and the file picker find
 * their window-level service when called and cope with its absence.
 */
#include "app/screens/settings/data_parts.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/settings/settings_layout.h"
#include "app/state/notice.h"
#include "app/util/futures.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "platform/pickers.h"
#include "platform/stand_ins.h"

namespace DataParts {

// Reads the theme at the time of the call, so a result that is kept goes stale when the theme
// changes. Callers ask again on each paint or inside a followTheme callback.
QColor colour(Tone tone) {
  const ThemeColors& t = ThemeColors::current();
  switch (tone) {
    case Tone::muted:
      return t.muted();
    case Tone::onSurface:
      return t.onSurface;
    case Tone::primary:
      return t.primary;
    case Tone::error:
      return t.error;
    case Tone::onErrorContainer:
      return t.onErrorContainer.isValid() ? t.onErrorContainer : t.onError;
    case Tone::onSecondaryContainer:
      return t.onSurface;
  }
  return t.onSurface;
}

namespace {
// The background that goes with a tone. Container colours are optional in a theme, so each falls
// back to a plain colour; primary has no container here and uses a 15% tint of itself.
QColor fillOf(Tone tone) {
  const ThemeColors& t = ThemeColors::current();
  switch (tone) {
    case Tone::error:
    case Tone::onErrorContainer:
      return t.errorContainer.isValid() ? t.errorContainer : t.error;
    case Tone::onSecondaryContainer:
      return t.secondaryContainer.isValid() ? t.secondaryContainer : t.secondary;
    case Tone::muted:
    case Tone::onSurface:
      return t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface;
    case Tone::primary:
      return withAlpha(t.primary, 0.15);
  }
  return t.surface;
}

// Keeps the tone, not a colour, and looks the colour up in paintEvent, so a theme change needs
// only a repaint.
class IconBox : public QWidget {
 public:
  IconBox(AppIcon icon, Tone tone, int size, QWidget* parent) : QWidget(parent), _icon(icon), _tone(tone) {
    setFixedSize(size, size);
    followTheme(this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintIcon(p, QRectF(rect()), _icon, colour(_tone));
  }

 private:
  AppIcon _icon;
  Tone _tone;
};
}  // namespace

QLabel* line(const QString& text, double pixels, int weight, Tone tone, QWidget* parent) {
  auto* l = plainLabel(text, parent);
  l->setFont(uiFont(pixels, weight));
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  followTheme(l, [l, tone] {
    // HexArgb keeps the alpha; the default name() would drop it and turn a translucent colour
    // solid.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour(tone).name(QColor::HexArgb)));
  });
  return l;
}

QPushButton* button(const QString& text, Look look, std::optional<AppIcon> icon, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(uiFont(13.5, 600));
  b->setMinimumHeight(SettingsLayout::kControlHeight);
  // The colours and the icon are set only in this callback, so anything that depends on the theme
  // belongs here and not in the code around it.
  followTheme(b, [b, look, icon] {
    const ThemeColors& t = ThemeColors::current();
    QColor fg = t.primary, bg = Qt::transparent, border = Qt::transparent;
    switch (look) {
      case Look::filled:
        fg = t.onPrimary;
        bg = t.primary;
        break;
      case Look::outlined:
        border = t.outline;
        break;
      case Look::text:
        break;
      case Look::tonal:
        fg = t.onSurface;
        bg = withAlpha(t.primary, 0.18);
        break;
      case Look::danger:
        fg = colour(Tone::onErrorContainer);
        bg = fillOf(Tone::error);
        break;
    }
    const QColor off = withAlpha(t.onSurface, 0.38);
    // The order of the arg calls matters, since each fills the lowest markers still left: the
    // first takes %1 to %3, the radius %4 and the last %5 to %7. On hover a filled background gets
    // 10% lighter, while a transparent one gets a faint primary tint, as lightening it would show
    // nothing.
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: %4px;"
                                    " padding: 6px 14px; }"
                                    "QPushButton:hover { background: %5; }"
                                    "QPushButton:disabled { color: %6; background: %7; border-color: %7; }")
                         .arg(fg.name(QColor::HexArgb), bg.name(QColor::HexArgb), border.name(QColor::HexArgb))
                         .arg(int(t.radius))
                         .arg((bg.alpha() ? bg.lighter(110) : withAlpha(t.primary, 0.08)).name(QColor::HexArgb),
                              off.name(QColor::HexArgb),
                              (look == Look::text || look == Look::outlined ? QColor(Qt::transparent)
                                                                             : withAlpha(t.onSurface, 0.12))
                                  .name(QColor::HexArgb)));
    // The icon is drawn in the text colour, so it has to be made again with each restyle.
    if (icon) b->setIcon(makeIcon(*icon, fg, 18));
  });
  return b;
}

Frame::Frame(QWidget* parent, int padding) : QFrame(parent) {
  setContentsMargins(padding, padding, padding, padding);
  followTheme(this, [this] { update(); });
}

void Frame::setBorder(std::optional<Tone> tone, double width) {
  _tone = tone;
  _width = width;
  update();
}

void Frame::setFill(std::optional<Tone> tone) {
  _fill = tone;
  update();
}

void Frame::paintEvent(QPaintEvent*) {
  const ThemeColors& t = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so half its width would fall outside the widget. With a width of
  // 2 the box moves in by 1 on each side and the whole line stays visible.
  const double inset = _width / 2;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // A fill takes precedence: once set, the border's tone is not drawn, though the width still
  // decides the inset.
  if (_fill) {
    p.setPen(Qt::NoPen);
    p.setBrush(fillOf(*_fill));
  } else {
    p.setPen(QPen(_tone ? colour(*_tone) : (t.outline.isValid() ? t.outline : t.onSurface), _width));
    p.setBrush(Qt::NoBrush);
  }
  p.drawRoundedRect(box, 8, 8);
}

// Without a picker, or when the choice is cancelled or empty, `picked` is not called at all, so a
// caller must not wait for it to learn of a cancel.
void pickFile(QWidget* context, const QString& title, const QStringList& filters,
              std::function<void(const QString& path)> picked) {
  Pickers* pickers = StandIns::pickers();
  if (!pickers) return;
  QPointer<QWidget> guard(context);
  Futures::then(pickers->pickFiles(title, filters, false), context,
                [guard, picked = std::move(picked)](const std::optional<QStringList>& files) {
                  if (guard && files && !files->isEmpty() && !files->first().isEmpty())
                    picked(files->first());
                });
}

// Takes over `page` in either case: it is pushed, or deleted when there is no navigator, so the
// caller must not use it afterwards without a check. A null `from` means the root navigator.
void pushPage(QWidget* from, QWidget* page) {
  RootNavigator* nav = from ? RootNavigator::of(from) : RootNavigator::root();
  if (!nav) {
    delete page;
    return;
  }
  nav->push(page);
}

void notify(QWidget* from, const QString& text) {
  if (NoticeArea* area = NoticeArea::of(from)) area->showNotice(Notice::plain(text));
}

QWidget* iconLabel(AppIcon icon, Tone tone, int size, QWidget* parent) { return new IconBox(icon, tone, size, parent); }

}  // namespace DataParts
