#pragma once

class QWidget;
class WebPage;

// The screens' web views, made by the web module when the first is asked for. Where the
// module cannot be loaded, a notice that says so stands where the view would.
class WebViews {
 public:
  static QWidget* make(QWidget* parent);
  // Shows `page` in a view make() gave (none: the view lets go of its page).
  static void show(QWidget* view, WebPage* page);
};
