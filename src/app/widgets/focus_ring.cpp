/*
 * Keeps a ring around the focused control, driven by an application-wide event filter. The filter
 * notes whether the focus moves by keyboard and schedules a queued follow() for the window
 * concerned. That call picks the target, works out its visible rectangle, then sizes, masks and
 * shows the ring or hides it. A targeted list also calls follow() directly when its current row or
 * scroll position changes. The keyboard flag is shared by the windows, while each has a ring of
 * its own.
 */
#include "app/widgets/focus_ring.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <cmath>

#include "app/state/app_appearance.h"
#include "app/widgets/theme_colors.h"

namespace {
constexpr int kRingWidth = 2;   // the ring's stroke
constexpr int kRingOutset = 2;  // how far it stands outside the control
bool gRingByKeyboard = false;

// Relative luminance from 0 (black) to 1 (white): each sRGB channel is made linear before the
// weighted sum.
double ringLuminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The accent, unless it stands out too little from the surface it is drawn on.
QColor ringColor() {
  const ThemeColors& theme = ThemeColors::current();
  const double a = ringLuminance(theme.primary), b = ringLuminance(theme.surface);
  // Runs from 1 for equal luminances to 21 for black on white. Luminances of 0.3 and 0.1 give 0.35
  // / 0.15 = 2.33, below 3, so `onSurface` is taken.
  const double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
  return contrast >= 3.0 ? theme.primary : theme.onSurface;
}
}  // namespace

// Watches the whole application: a focus change schedules the ring of the focused
// window to follow, Tab turns keyboard mode on and a mouse press turns it off.
class FocusRingWatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Other reasons leave the flag as it is, so a focus set by code keeps the current mode.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) gRingByKeyboard = true;
        schedule(qobject_cast<QWidget*>(watched));
        break;
      }
      case QEvent::FocusOut:
        schedule(qobject_cast<QWidget*>(watched));
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        if (gRingByKeyboard) {
          gRingByKeyboard = false;
          schedule(qobject_cast<QWidget*>(watched));
        }
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        // Geometry and visibility changes matter for the target and for the widgets around it,
        // whose moves shift it too. The ring's own events are left out.
        if (auto* w = qobject_cast<QWidget*>(watched); w && !w->isWindow()) {
          if (FocusRing* ring = FocusRing::of(w->window());
              ring && ring->_target && w != ring && (w == ring->_target || w->isAncestorOf(ring->_target)))
            schedule(w);
        }
        break;
      default:
        break;
    }
    return false;
  }

  static void schedule(QWidget* from) {
    QWidget* window = from ? from->window() : nullptr;
    if (!window) return;
    FocusRing* ring = FocusRing::of(window);
    if (!ring) {
      // No ring is made before the keyboard is used; an existing one is still scheduled, so that
      // follow() can hide it.
      if (!gRingByKeyboard) return;
      ring = new FocusRing(window);
    }
    // Losing and gaining focus come as two events: this flag merges them into one run, and the
    // queued call sees the focus once it has settled. It is cleared before follow(), so changes
    // made during that call can schedule another.
    if (ring->_pending) return;
    ring->_pending = true;
    QMetaObject::invokeMethod(
        ring,
        [ring] {
          ring->_pending = false;
          ring->follow();
        },
        Qt::QueuedConnection);
  }
};

void FocusRing::install() {
  static FocusRingWatcher* watcher = nullptr;
  // Without an application nothing is kept, so a later call can still install the watcher.
  if (watcher || !qApp) return;
  watcher = new FocusRingWatcher;
  watcher->setParent(qApp);
  qApp->installEventFilter(watcher);
  QObject::connect(&AppAppearance::instance(), &ObservableBase::changed, watcher, [] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (FocusRing* ring = of(window)) ring->update();
  });
}

FocusRing* FocusRing::of(const QWidget* window) {
  return window ? window->findChild<FocusRing*>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

bool FocusRing::keyboardMode() { return gRingByKeyboard; }

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
  // of() looks for this exact name among the window's direct children; under another name
  // schedule() would keep making new rings.
  setObjectName(QStringLiteral("focusRing"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void FocusRing::setTarget(QWidget* target) {
  if (_target == target) return;
  // Drops the links to the previous list, whose rows would otherwise still move the ring.
  disconnect(_current);
  disconnect(_scroll);
  _target = target;
  // A list rings its current row: it follows the row as the arrows move it and the list scrolls.
  if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
    if (view->selectionModel())
      _current =
          connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { follow(); });
    _scroll = connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { follow(); });
  }
}

// Needs a non-null `_target`, which follow() checks before calling.
QRect FocusRing::targetRect() const {
  QWidget* target = _target;
  QRect local = target->rect();
  QWidget* clipTo = target;
  if (auto* view = qobject_cast<QAbstractItemView*>(target); view && view->currentIndex().isValid()) {
    clipTo = view->viewport();
    // visualRect() is in viewport coordinates, so the mapping starts from the viewport. A row
    // scrolled half out counts with its visible half.
    local = view->visualRect(view->currentIndex()).intersected(clipTo->rect());
  }
  // What of it shows inside each of its parents up to the window.
  QRect shown(clipTo->mapTo(window(), local.topLeft()), local.size());
  // A control 40 pixels high whose lowest 10 are scrolled out of its container ends up 30 high.
  for (QWidget* w = clipTo->parentWidget(); w && w != window(); w = w->parentWidget())
    shown = shown.intersected(QRect(w->mapTo(window(), QPoint(0, 0)), w->size()));
  return shown;
}

void FocusRing::follow() {
  QWidget* focus = QApplication::focusWidget();
  setTarget(gRingByKeyboard && focus && focus->window() == window() && focus != this ? focus : nullptr);
  const QRect shown = _target ? targetRect() : QRect();
  // Covers a missing target, whose empty rectangle has width 0, and a control scrolled almost out
  // of sight. In the second case `_target` stays, so a later scroll or move can bring the ring
  // back.
  if (shown.width() < 4 || shown.height() < 4) {
    _ring = QRect();
    hide();
    return;
  }
  // Outside the control where the window leaves room for it, inside where it does not.
  _ring = shown.adjusted(-kRingOutset, -kRingOutset, kRingOutset, kRingOutset).intersected(window()->rect());
  // Has to come before the lines below: radius() and rect() read the new size.
  setGeometry(_ring);
  // The band the stroke lies in, its rounded corners included.
  const int band = kRingWidth + 1 + int(std::ceil(radius() * 0.3));
  // With a radius of 8 the band is 2 + 1 + ceil(2.4) = 6 pixels. The mask cuts away what lies
  // inside it, which leaves the control itself uncovered.
  const QRect all = rect();
  setMask(QRegion(all).subtracted(QRegion(all.adjusted(band, band, -band, -band))));
  show();
  raise();
  update();
}

double FocusRing::radius() const {
  // Half the shorter side is the limit: a ring 12 pixels high gets a radius of at most 6.
  return std::min(ThemeColors::current().radius + kRingOutset, std::min(width(), height()) / 2.0);
}

void FocusRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ringColor(), kRingWidth));
  p.setBrush(Qt::NoBrush);
  // A stroke is centred on its path, so the inset of half its width keeps both pixels inside the
  // widget.
  const double half = kRingWidth / 2.0;
  p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius(), radius());
}
