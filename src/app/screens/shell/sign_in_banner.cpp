/*
 * Shows an error-coloured strip with an icon, two lines of text and a button that runs the given
 * callback. The background and the icon look up the theme at paint time, while the texts and the
 * button carry the colour in their style sheets. After a theme change refreshColors() therefore
 * has to be called, or those three keep the old colour.
 */
#include "app/screens/shell/sign_in_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/icon_painter.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"

namespace {
// Takes a function rather than a colour, so a repaint is enough to pick up a new theme.
class BannerIcon : public QWidget {
 public:
  BannerIcon(std::function<QColor()> color, QWidget* parent) : QWidget(parent), _color(std::move(color)) {
    setFixedSize(24, 24);
    setAccessibleName(QStringLiteral("Not signed in"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintIcon(p, QRectF(rect()), AppIcon::linkOff, _color());
  }

 private:
  std::function<QColor()> _color;
};
}  // namespace

SignInBanner::SignInBanner(std::function<void()> onReconnect, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("signInBanner"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 8, 10);
  row->setSpacing(14);
  row->addWidget(new BannerIcon([this] { return foreground(); }, this), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  _title = plainLabel(QStringLiteral("This device is no longer signed in."), this);
  QFont bold = _title->font();
  bold.setWeight(QFont::DemiBold);
  _title->setFont(bold);
  _hint = plainLabel(QStringLiteral("Settings → Hosting & Sync → Pair another, then paste a pairing link."), this);
  _hint->setWordWrap(true);
  texts->addWidget(_title);
  texts->addWidget(_hint);
  row->addLayout(texts, 1);
  _reconnect = new QPushButton(QStringLiteral("Reconnect"), this);
  _reconnect->setObjectName(QStringLiteral("reconnectButton"));
  _reconnect->setCursor(Qt::PointingHandCursor);
  row->addWidget(_reconnect, 0, Qt::AlignVCenter);
  connect(_reconnect, &QPushButton::clicked, this, [onReconnect = std::move(onReconnect)] {
    if (onReconnect) onReconnect();
  });
  // Comes last because it uses both labels and the button.
  refreshColors();
}

// A theme without a container colour falls back to the plain error colour.
QColor SignInBanner::background() const {
  const ThemeColors& t = ThemeColors::current();
  return t.errorContainer.isValid() ? t.errorContainer : t.error;
}

// The container's text colour needs both container colours to be valid. Where errorContainer is
// missing, background() gives error, and onError is the text colour that goes with it.
QColor SignInBanner::foreground() const {
  const ThemeColors& t = ThemeColors::current();
  return t.errorContainer.isValid() && t.onErrorContainer.isValid() ? t.onErrorContainer : t.onError;
}

void SignInBanner::refreshColors() {
  const QString color = foreground().name();
  _title->setStyleSheet(QStringLiteral("color: %1;").arg(color));
  _hint->setStyleSheet(QStringLiteral("color: %1;").arg(color));
  _reconnect->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                           " padding: 8px 12px; font-weight: 600; }"
                                           "QPushButton:hover { background: rgba(0,0,0,0.08); border-radius: 6px; }")
                                .arg(color));
  // Repaints the background, which no style sheet covers.
  update();
}

void SignInBanner::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), background()); }
