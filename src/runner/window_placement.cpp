/*
 * Saves a window's normal geometry and maximised state to a key-value file and puts them back,
 * corrected for the screens attached now. restore() places the window before its frame is known,
 * through fit() or, without a full saved rect, firstPlace(). Once the shown window has a frame,
 * the event filter has refitToFrame() run fit() again with the real margins. save() runs on a
 * close event and when the application is about to quit.
 */
#include "runner/window_placement.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/key_value_store.h"

namespace {
const QString kX = QStringLiteral("window/x");
const QString kY = QStringLiteral("window/y");
const QString kWidth = QStringLiteral("window/width");
const QString kHeight = QStringLiteral("window/height");
const QString kMaximised = QStringLiteral("window/maximised");
// The strip at the top that must lie on a screen for the window to be grabbed and moved.
constexpr int kGrabStrip = 38;
}  // namespace

QString WindowPlacement::defaultPath() {
  return QFileInfo(KeyValueStore::defaultPath()).dir().filePath(QStringLiteral("window.conf"));
}

WindowPlacement::WindowPlacement(QWidget* window, const QString& filePath, QObject* parent)
    : QObject(parent), _window(window), _store(std::make_unique<KeyValueStore>(filePath)) {
  window->installEventFilter(this);
  // A quit from the menu or a signal closes no window first.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &WindowPlacement::save);
}

WindowPlacement::~WindowPlacement() = default;

QRect WindowPlacement::fit(const QRect& window, const QList<QRect>& available, const QRect& primary,
                           const QSize& least, const QMargins& frame) {
  if (!window.isValid()) return {};
  // From here on the rects include the frame, so the minimum grows by it too; each valid result
  // has the frame taken off again.
  const QRect saved = window.marginsAdded(frame);
  const QSize minimum = least.grownBy(frame);
  const QRect strip(saved.topLeft(), QSize(saved.width(), std::min(kGrabStrip, saved.height())));
  QRect screen;
  int best = 0;
  // The screen that shows the largest part of the strip wins, the first one on a tie. With two
  // 1920 wide screens side by side, an 800 wide window at x 1820 shares 100 x 38 = 3800 pixels
  // with the first and 700 x 38 = 26600 with the second, so it goes to the second.
  for (const QRect& area : available) {
    const QRect common = area.intersected(strip);
    const int shared = common.isValid() ? common.width() * common.height() : 0;
    if (shared > best) {
      best = shared;
      screen = area;
    }
  }
  QRect placed = saved;
  const bool onScreen = best > 0;
  if (!onScreen) {
    if (!primary.isValid()) return {};
    screen = primary;
  }
  // Where even the smallest window does not fit, the screen wins.
  placed.setSize(saved.size().expandedTo(minimum).boundedTo(screen.size()));
  if (!onScreen) {
    placed.moveCenter(screen.center());
    return placed.marginsRemoved(frame);
  }
  // Partly off its screen: pulled in so that all of it shows.
  placed.moveLeft(std::clamp(placed.left(), screen.left(), std::max(screen.left(), screen.right() - placed.width() + 1)));
  // QRect::bottom() is top + height - 1, hence the + 1: on a screen from 0 to 1079 a 700 high
  // window may start at 1079 - 700 + 1 = 380 at most. The max() keeps the upper bound from falling
  // below the lower one, which std::clamp requires.
  placed.moveTop(std::clamp(placed.top(), screen.top(), std::max(screen.top(), screen.bottom() - placed.height() + 1)));
  return placed.marginsRemoved(frame);
}

WindowPlacement::First WindowPlacement::firstPlace(const QRect& available, const QSize& preferred,
                                                   const QSize& minimum, const QMargins& frame) {
  // At least 1 x 1, so that a frame larger than the area cannot give an empty or negative size.
  const QSize room = available.size().shrunkBy(frame).expandedTo(QSize(1, 1));
  First first;
  first.minimum = minimum.boundedTo(room);
  // For a free area of 1000 x 700, no frame, a preferred 1200 x 600 and a minimum of 400 x 300,
  // the result is 1000 x 600.
  QRect placed(QPoint(), preferred.boundedTo(room).expandedTo(first.minimum).grownBy(frame));
  placed.moveCenter(available.center());
  first.geometry = placed.marginsRemoved(frame);
  return first;
}

void WindowPlacement::restore() {
  if (!_window) return;
  const auto x = _store->getInt(kX), y = _store->getInt(kY);
  const auto w = _store->getInt(kWidth), h = _store->getInt(kHeight);
  const QScreen* primary = QGuiApplication::primaryScreen();
  // One missing number makes the whole saved rect unusable, so this counts as a first start.
  if (!x || !y || !w || !h) {
    if (!primary) return;
    const First first = firstPlace(primary->availableGeometry(), _window->size(), _window->minimumSize());
    _window->setMinimumSize(first.minimum);
    _window->setGeometry(first.geometry);
    return;
  }
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
  const QRect placed = fit(QRect(int(*x), int(*y), int(*w), int(*h)), areas,
                           primary ? primary->availableGeometry() : QRect(), _window->minimumSize());
  if (placed.isValid()) {
    // The minimum is lowered first, since a widget does not take a geometry smaller than its
    // minimum size.
    _window->setMinimumSize(_window->minimumSize().boundedTo(placed.size()));
    _window->setGeometry(placed);
  }
  // Set after the geometry, so that leaving the maximised state has a normal place to go back to.
  if (_store->getBool(kMaximised).value_or(false))
    _window->setWindowState(_window->windowState() | Qt::WindowMaximized);
}

void WindowPlacement::save() {
  if (!_window) return;
  const bool maximised = _window->isMaximized() || _window->isFullScreen();
  // While maximised, geometry() is the filled screen; saving that would lose the size to return
  // to.
  const QRect normal = maximised ? _window->normalGeometry() : _window->geometry();
  if (normal.isValid()) {
    _store->setInt(kX, normal.x());
    _store->setInt(kY, normal.y());
    _store->setInt(kWidth, normal.width());
    _store->setInt(kHeight, normal.height());
  }
  _store->setBool(kMaximised, maximised);
  _store->sync();
}

void WindowPlacement::refitToFrame(bool activated) {
  const QRect inner = _window->geometry(), outer = _window->frameGeometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  if (_framed) return;
  // A desktop that frames the window has done so before it first activates it; a window
  // activated without a frame has none to fit.
  if (frame.isNull()) {
    // A move or resize without a frame leaves the check open for a later event; an activation
    // without one closes it for good.
    _framed = activated;
    return;
  }
  _framed = true;
  if (_window->isMaximized() || _window->isFullScreen()) return;
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
  const QScreen* primary = QGuiApplication::primaryScreen();
  // With a title bar of 30 and the window's own top at 0, the framed rect starts at -30, is pulled
  // down to 0, and the window lands at 30.
  const QRect placed = fit(inner, areas, primary ? primary->availableGeometry() : QRect(), _window->minimumSize(), frame);
  if (!placed.isValid() || placed == inner) return;
  _window->setMinimumSize(_window->minimumSize().boundedTo(placed.size()));
  _window->setGeometry(placed);
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
  // Saved before the window itself handles the event, while it is still open.
  if (watched == _window && event->type() == QEvent::Close) save();
  const QEvent::Type type = event->type();
  if (watched == _window && _window->isVisible() &&
      (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowActivate))
    refitToFrame(type == QEvent::WindowActivate);
  return QObject::eventFilter(watched, event);
}
