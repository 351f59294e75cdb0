/*
 * Makes the small pieces that settings pages are put together from: themed texts, fixed gaps and a
 * clickable tile. The text functions choose a font, a colour and an object name; label() does the
 * rest and hands the widget to followTheme(), which colours it at once and again whenever the
 * appearance changes. The tile's frame and icons need no such hook, since paintEvent() reads the
 * current theme each time it runs.
 */
#include "app/screens/settings/settings_parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/state/app_appearance.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {

QLabel* label(const QString& text, QFont font, bool muted, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(font);
  l->setWordWrap(true);
  // With text interaction off, a QLabel lets mouse events pass to its parent, which is how a click
  // on a tile's title reaches the tile.
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  SettingsParts::followTheme(l, [l, muted] {
    const ThemeColors& t = ThemeColors::current();
    // HexArgb writes the alpha too, so a translucent theme colour stays translucent in the style
    // sheet.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                         .arg((muted ? t.muted() : t.onSurface).name(QColor::HexArgb)));
  });
  return l;
}

// The tile: painted here so that its border, hover and focus follow the theme.
class DataTile : public QWidget {
 public:
  DataTile(AppIcon icon, const QString& title, const QString& subtitle, std::function<void()> action,
           QWidget* parent)
      : QWidget(parent), _icon(icon), _action(std::move(action)) {
    setObjectName(QStringLiteral("dataTile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    // The margins leave room for the icons that paintEvent() draws. The left icon covers 16 to 40
    // and the text starts at 56; the chevron starts 40 from the right edge and the text ends at 48
    // from it. Change both places together.
    row->setContentsMargins(16 + 24 + 16, 12, 16 + 24 + 8, 12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* t = label(title, uiFont(14, 500), false, this);
    t->setObjectName(QStringLiteral("dataTileTitle"));
    texts->addWidget(t);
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
    // The half pixel inset puts the centre of the 1 pixel pen in the middle of a pixel, so
    // straight edges stay sharp under antialiasing.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (underMouse() || hasFocus()) {
      p.setPen(Qt::NoPen);
      p.setBrush(withAlpha(t.onSurface, 0.05));
      p.drawRoundedRect(box, 8, 8);
    }
    p.setPen(QPen(hasFocus() ? t.primary : t.outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 8, 8);
    const double mid = height() / 2.0;
    paintIcon(p, QRectF(16, mid - 12, 24, 24), _icon, t.muted());
    paintIcon(p, QRectF(width() - 16 - 24, mid - 12, 24, 24), AppIcon::chevronRight, t.muted());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The widget that was pressed also gets the release, wherever the pointer is by then; the rect
    // test lets the user cancel by dragging off the tile.
    if (rect().contains(e->position().toPoint()) && e->button() == Qt::LeftButton) run();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
      run();
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  void run() {
    if (_action) _action();
  }
  AppIcon _icon;
  std::function<void()> _action;
};

}  // namespace

namespace SettingsParts {

void followTheme(QWidget* widget, std::function<void()> apply) {
  apply();
  // The widget is the connection's context object, so the connection ends with it and an apply
  // that captured the widget's pointer is not called after its destruction.
  QObject::connect(&AppAppearance::instance(), &ObservableBase::changed, widget, [apply = std::move(apply)] {
    apply();
  });
}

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
                  QWidget* parent) {
  return new DataTile(icon, title, subtitle, std::move(action), parent);
}

QWidget* gap(int height, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setFixedHeight(height);
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  return w;
}

}  // namespace SettingsParts
