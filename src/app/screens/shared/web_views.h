#pragma once

#include <functional>

class QObject;
class QWidget;
class WebPage;

// The screens' web views, made by the web module when the first is asked for. Where the
// module cannot be loaded, a notice that says so stands where the view would.
class WebViews {
 public:
  static QWidget* make(QWidget* parent);
  // Shows `page` in a view make() gave (none: the view lets go of its page).
  static void show(QWidget* view, WebPage* page);
  // Readies the web engine ahead of a view soon made: its libraries load on a worker
  // thread, then the engine starts in a turn of the event loop of its own; `ready` runs
  // in the next (also when the module could not be loaded), unless `context` is gone.
  static void prepare(QObject* context, std::function<void()> ready);
};
