/*
 * Builds the styled widgets that the onboarding pages are put together from, and the frame that
 * holds such a page. Widgets with a style sheet set it inside a followTheme callback that reads
 * ThemeColors::current(), while the icon widget looks its colour up at paint time. Labels and
 * icons both resolve a Tone through toneColor, so a tone gives the same colour in either. errorBox
 * and setError are a pair: the first makes a hidden label, the second fills it and shows it.
 */
#include "app/screens/onboarding/onboarding_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/onboarding/onboarding_layout.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_page.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/themed_button.h"
#include "app/widgets/ui_font.h"

namespace OnboardingParts {
namespace {

// Tone::normal leaves the switch and takes onSurface. With no default branch, a compiler that
// checks enum switches can point out a tone added to the enum but not here.
QColor toneColor(Tone tone) {
  const ThemeColors& t = ThemeColors::current();
  switch (tone) {
    case Tone::muted: return t.muted();
    case Tone::primary: return t.primary;
    case Tone::error: return t.error;
    case Tone::success: return QColor(0x66, 0xbb, 0x6a);  // green 400
    case Tone::normal: break;
  }
  return t.onSurface;
}

// Keeps the tone rather than a colour and resolves it on each paint, so a repaint after a theme
// change is enough to show the new colour.
class IconBox : public QWidget {
 public:
  IconBox(AppIcon icon, int size, Tone tone, QWidget* parent) : QWidget(parent), _icon(icon), _tone(tone) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintIcon(p, QRectF(rect()), _icon, toneColor(_tone));
  }

 private:
  AppIcon _icon;
  Tone _tone;
};

}  // namespace

// The screen must not have a layout yet, since Qt refuses a second one. The page gets stretch 1 in
// a QVBoxLayout, so a widget that a caller adds below it, as PairScanScreen does, keeps its own
// height.
SettingsPage* pageChrome(QWidget* screen, const QString& title) {
  screen->setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(screen);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* page = new SettingsPage(title, screen);
  // The chrome lives and goes with the screen.
  page->setAttribute(Qt::WA_DeleteOnClose, false);
  column->addWidget(page, 1);
  QObject::connect(page, &SettingsPage::backRequested, screen, [screen] { screen->close(); });
  return page;
}

QLabel* text(const QString& value, double size, int weight, Tone tone, QWidget* parent) {
  auto* l = plainLabel(value, parent);
  l->setWordWrap(true);
  l->setFont(uiFont(size, weight));
  followTheme(l, [l, tone] {
    // HexArgb writes the alpha too, which plain name() would drop, so a translucent tone stays
    // translucent.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(toneColor(tone).name(QColor::HexArgb)));
  });
  return l;
}

QWidget* icon(AppIcon which, int size, Tone tone, QWidget* parent) { return new IconBox(which, size, tone, parent); }

ThemedButton* filledButton(const QString& label, int height, QWidget* parent) {
  auto* b = new ThemedButton(label, ThemedButton::Kind::filled, parent);
  b->setFont(uiFont(14, 600));
  if (height > 0) b->setFixedHeight(height);
  b->setMinimumWidth(OnboardingLayout::kButtonMinWidth);
  return b;
}

ThemedButton* textButton(const QString& label, QWidget* parent, std::optional<AppIcon> withIcon) {
  auto* b = new ThemedButton(label, ThemedButton::Kind::text, parent);
  if (withIcon) b->setAppIcon(*withIcon, 16);
  return b;
}

QLineEdit* field(const QString& hint, QWidget* parent) {
  auto* f = new QLineEdit(parent);
  f->setPlaceholderText(hint);
  f->setFont(uiFont(14));
  f->setMinimumHeight(OnboardingLayout::kFieldMinHeight);
  followTheme(f, [f] {
    const ThemeColors& t = ThemeColors::current();
    // Only the disabled colour is written as HexArgb: it is onSurface at 0.38 alpha, and without
    // the alpha disabled text would look like enabled text.
    f->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; border: 1px solid %2;"
                                    " border-radius: 6px; padding: 6px 10px; }"
                                    "QLineEdit:focus { border: 2px solid %3; }"
                                    "QLineEdit:disabled { color: %4; }")
                         .arg(t.onSurface.name(), t.outline.name(), t.primary.name(),
                              withAlpha(t.onSurface, 0.38).name(QColor::HexArgb)));
  });
  return f;
}

QLabel* errorBox(QWidget* parent) {
  auto* box = plainLabel(parent);
  box->setObjectName(QStringLiteral("errorBox"));
  box->setWordWrap(true);
  box->setFont(uiFont(13.5));
  box->hide();
  followTheme(box, [box] {
    const ThemeColors& t = ThemeColors::current();
    // A QColor that was never set is invalid; a theme without container colours falls back to the
    // plain error pair here.
    const QColor fill = t.errorContainer.isValid() ? t.errorContainer : t.error;
    const QColor ink = t.onErrorContainer.isValid() ? t.onErrorContainer : t.onError;
    box->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 12px; }")
                           .arg(ink.name(), fill.name()));
  });
  return box;
}

// An empty message hides the box, so clearing an error also gives back its room in the layout.
void setError(QLabel* box, const QString& message) {
  box->setText(message);
  box->setVisible(!message.isEmpty());
}

QWidget* commandBox(const QString& command, QWidget* parent) {
  auto* box = new QWidget(parent);
  // The id selector in the style sheet below must match this name; it keeps the fill and the
  // rounding off the label and the button inside.
  box->setObjectName(QStringLiteral("commandBox"));
  box->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 12, 8, 12);
  auto* value = plainLabel(command, box);
  value->setObjectName(QStringLiteral("command"));
  value->setWordWrap(true);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont mono = uiFont(12.5);
  mono.setFamily(QStringLiteral("monospace"));
  // The hint lets Qt pick another fixed-width font where no family is called "monospace".
  mono.setStyleHint(QFont::Monospace);
  value->setFont(mono);
  row->addWidget(value, 1);
  auto* copy = new QToolButton(box);
  copy->setObjectName(QStringLiteral("copyCommand"));
  copy->setToolTip(QStringLiteral("Copy"));
  copy->setAccessibleName(QStringLiteral("Copy"));
  copy->setCursor(Qt::PointingHandCursor);
  copy->setAutoRaise(true);
  copy->setIconSize(QSize(OnboardingLayout::kCopyIcon, OnboardingLayout::kCopyIcon));
  row->addWidget(copy, 0, Qt::AlignTop);
  // Copies the captured string, not the label's text or selection, so a command of several lines
  // keeps its line breaks. With box as the context, the connection ends when box is destroyed.
  QObject::connect(copy, &QToolButton::clicked, box, [box, command] {
    QGuiApplication::clipboard()->setText(command);
    snack(box, QStringLiteral("Copied"));
  });
  followTheme(box, [box, value, copy] {
    const ThemeColors& t = ThemeColors::current();
    const QColor fill = t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface;
    box->setStyleSheet(QStringLiteral("#commandBox { background: %1; border-radius: 8px; }").arg(fill.name()));
    value->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.onSurface.name()));
    copy->setIcon(makeIcon(AppIcon::contentCopy, t.muted(), OnboardingLayout::kCopyIcon));
  });
  return box;
}

// Where no notice area is found for the context, the message is dropped silently.
void snack(QWidget* context, const QString& message) {
  if (NoticeArea* area = NoticeArea::of(context)) area->showNotice(Notice::plain(message));
}

}  // namespace OnboardingParts
