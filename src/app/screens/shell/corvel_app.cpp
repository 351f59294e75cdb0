#include "app/screens/shell/corvel_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QContextMenuEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/screens/shell/home.h"
#include "app/screens/shell/shell_layout.h"
#include "app/state/app_appearance.h"
#include "app/util/app_info.h"
#include "app/util/theme_data.h"
#include "app/widgets/focus_ring.h"
#include "app/widgets/key_bindings.h"
#include "app/widgets/reading_order.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/theme_colors.h"

namespace {
// The window as it looked before a change of theme, fading out over the new one.
class ThemeFade : public QWidget {
 public:
  ThemeFade(const QPixmap& before, QWidget* parent) : QWidget(parent), _before(before) {
    setObjectName(QStringLiteral("themeFade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
  }
  void setOpacity(double opacity) {
    _opacity = opacity;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(_opacity);
    p.drawPixmap(0, 0, _before);
  }

 private:
  QPixmap _before;
  double _opacity = 1;
};
}  // namespace

CorvelApp::CorvelApp(Messenger* messenger, CorvelClient* client, std::shared_ptr<LocalStore> store,
                     KeyValueStore& prefs, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("corvelApp"));
  setWindowTitle(QString::fromLatin1(AppInfo::kProductName));
  // English (United States) is the only language of the app.
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  setCursor(Qt::ArrowCursor);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  applyAppearance(false);
  _navigator = new RootNavigator(this);
  layout->addWidget(_navigator);
  _home = new Home(messenger, client, std::move(store), prefs);
  _navigator->setFirstRoute(_home);

  // Escape at the root pops the top route; inner bindings (dialogs, fields) take it first.
  auto* keys = new KeyBindings(this);
  keys->add(plainActivator(Qt::Key_Escape), [this] { _navigator->maybePop(); },
            [this] { return _navigator->canPop(); });
  // Ctrl+Tab and Ctrl+Shift+Tab move on from any control, also from one that keeps Tab
  // for itself (the note's text indents a list item with it).
  keys->add(desktopActivator(Qt::Key_Tab), [this] { ReadingOrder::step(this, true); });
  keys->add(desktopActivator(Qt::Key_Backtab, {.shift = true}), [this] { ReadingOrder::step(this, false); });
  keys->add(desktopActivator(Qt::Key_Tab, {.shift = true}), [this] { ReadingOrder::step(this, false); });
  // Return and Enter press the focused button or card, as Space does; a control that
  // takes them itself (a field, a row that opens) is no button, and inner bindings (a
  // dialog's) come first.
  const auto focusedButton = [] {
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    return button && button->isEnabled() && !qobject_cast<QCheckBox*>(button) && !qobject_cast<QRadioButton*>(button)
               ? button
               : nullptr;
  };
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
    keys->add(plainActivator(key), [focusedButton] { if (QAbstractButton* b = focusedButton()) b->click(); },
              [focusedButton] { return focusedButton() != nullptr; });
  // Shift+F10 asks the focused control for its context menu, as the Menu key does.
  keys->add(KeyActivator{.key = Qt::Key_F10, .shift = true}, [] {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    const QPoint at = focus->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at), Qt::NoModifier);
    QApplication::sendEvent(focus, &menu);
  });
  FocusRing::install();
  connect(&AppAppearance::instance(), &ObservableBase::changed, this, [this] { applyAppearance(true); });
}

CorvelApp::~CorvelApp() = default;

bool CorvelApp::focusNextPrevChild(bool next) {
  return ReadingOrder::step(this, next) || QWidget::focusNextPrevChild(next);
}

void CorvelApp::applyAppearance(bool animate) {
  if (animate && isVisible() && width() > 0 && height() > 0) {
    if (_transition) _transition->stop();
    auto* fade = new ThemeFade(grab(), this);
    fade->show();
    fade->raise();
    auto* transition = new QVariantAnimation(fade);
    transition->setDuration(ShellLayout::kThemeChangeMs);
    transition->setStartValue(1.0);
    transition->setEndValue(0.0);
    connect(transition, &QVariantAnimation::valueChanged, fade,
            [fade](const QVariant& v) { fade->setOpacity(v.toDouble()); });
    connect(transition, &QVariantAnimation::finished, fade, &QObject::deleteLater);
    connect(transition, &QObject::destroyed, fade, &QObject::deleteLater);
    _transition = transition;
    transition->start(QAbstractAnimation::DeleteWhenStopped);
  }
  // The one theme serves as both the light and the dark one: its brightness decides.
  const ThemeData theme = AppAppearance::instance().value().toThemeData();
  ThemeColors::setCurrent(ThemeColors::fromTheme(theme));
  QApplication::setPalette(theme.palette);
  // The style sheet first: setting it again restores the palette the widget had when it
  // was first styled, which would then win over the new one.
  setStyleSheet(theme.styleSheet);
  setPalette(theme.palette);
  setFont(theme.font());
  update();
}
