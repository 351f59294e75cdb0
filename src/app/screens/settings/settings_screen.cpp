#include "app/screens/settings/settings_screen.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

SettingsScreen::SettingsScreen(CorvelClient* client, SyncEngine* engine, std::function<void()> onConfigChanged,
                               QWidget* parent)
    : QWidget(parent), _client(client), _engine(engine), _onConfigChanged(std::move(onConfigChanged)) {
  setObjectName(QStringLiteral("settingsScreen"));
  setAttribute(Qt::WA_DeleteOnClose);
  const ThemeColors& theme = ThemeColors::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 28, 32, 28);
  column->setSpacing(12);
  auto* back = new QPushButton(QStringLiteral("Back"), this);
  back->setObjectName(QStringLiteral("settingsBack"));
  back->setCursor(Qt::PointingHandCursor);
  back->setFont(uiFont(13, 600));
  back->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                          .arg(theme.primary.name()));
  column->addWidget(back, 0, Qt::AlignLeft);
  auto* title = new QLabel(QStringLiteral("Settings"), this);
  title->setFont(uiFont(22, 700));
  title->setStyleSheet(QStringLiteral("color: %1;").arg(theme.onSurface.name()));
  column->addWidget(title);
  column->addStretch(1);
  connect(back, &QPushButton::clicked, this, &QWidget::close);
}

void SettingsScreen::showOver(QWidget* context) {
  QWidget* window = context->window();
  setParent(window);
  setGeometry(window->rect());
  window->installEventFilter(this);
  show();
  raise();
}

bool SettingsScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void SettingsScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ThemeColors::current().surface);
}
