/*
 * Lays out a page as a fixed bar, holding the back button and the title, over a scroll area that
 * takes the remaining height. A body is never put into the scroll area directly: setBody() wraps
 * it in a holder that adds the padding, and takeBody() lifts it out of that holder again. The page
 * paints its own surface colour, and the scroll area is styled transparent so that it shows
 * through.
 */
#include "app/widgets/settings_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/widgets/accessible_role.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

SettingsPage::SettingsPage(const QString& title, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settingsPage"));
  // close() is therefore enough to get rid of the page; a caller must not keep using it
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("settingsPageBar"));
  bar->setFixedHeight(52);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(12, 0, 20, 0);
  barRow->setSpacing(8);
  auto* back = new QPushButton(QStringLiteral("Back"), bar);
  back->setObjectName(QStringLiteral("pageBack"));
  back->setCursor(Qt::PointingHandCursor);
  // Clicking Back leaves the keyboard focus where it is, and Tab does not stop on the button.
  back->setFocusPolicy(Qt::NoFocus);
  back->setFont(uiFont(13, 600));
  barRow->addWidget(back, 0, Qt::AlignVCenter);
  _title = plainLabel(title, bar);
  _title->setObjectName(QStringLiteral("pageTitle"));
  _title->setFont(uiFont(18, 700));
  barRow->addWidget(_title, 1, Qt::AlignVCenter);
  column->addWidget(bar);
  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("settingsPageScroll"));
  setAccessibleRole(_scroll, QAccessible::Pane);
  _scroll->setAccessibleName(title);
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(_scroll, 1);
  followTheme(this, [this, back] {
    const ThemeColors& t = ThemeColors::current();
    back->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                            .arg(t.primary.name()));
    _title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.onSurface.name()));
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The surface colour comes from paintEvent(), not from a style sheet, so a theme change has to
    // ask for a repaint.
    update();
  });
  connect(back, &QPushButton::clicked, this, [this] {
    // The signal goes out first, while the page is still open; close() then starts its deletion.
    emit backRequested();
    close();
  });
}

QString SettingsPage::title() const { return _title->text(); }
void SettingsPage::setTitle(const QString& title) { _title->setText(title); }

// A null body is allowed and leaves just the padding.
void SettingsPage::setBody(QWidget* body) {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("settingsPageBody"));
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(20, 16, 20, 40);
  column->setSpacing(0);
  if (body) column->addWidget(body);
  // Takes up the spare height, so a short body stays at the top.
  column->addStretch(1);
  // Deletes the old holder together with the body still inside it. A body lifted out by takeBody()
  // is no longer its child and survives. On the first call there is no widget, and deleting null
  // does nothing.
  delete _scroll->takeWidget();
  _scroll->setWidget(holder);
  _body = body;
}

// Without a parent the body belongs to the caller and is hidden until shown again. The empty
// holder stays in the scroll area until the next setBody(), and a second call returns null.
QWidget* SettingsPage::takeBody() {
  QWidget* body = _body;
  if (body) body->setParent(nullptr);
  _body = nullptr;
  return body;
}

void SettingsPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ThemeColors::current().surface);
}
