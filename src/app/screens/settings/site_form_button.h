#pragma once

#include <QPushButton>
#include <optional>

#include "app/util/app_icons.h"

class BusySpinner;

// The buttons of the site, profile and inbox forms, in the theme's colours: filled (the
// primary colour), tonal (a tint of it), outlined or plain text. While busy a button is
// disabled and a small progress ring stands in for its label (or for its icon, when
// `ringForIconOnly`).
class SiteFormButton : public QPushButton {
  Q_OBJECT
 public:
  enum class Kind { filled, tonal, outlined, text };

  SiteFormButton(const QString& text, Kind kind, QWidget* parent = nullptr);

  // The label, kept out of sight while a ring stands in for it.
  void setLabel(const QString& text);
  QString label() const { return _label; }
  // An icon drawn in the button's text colour, `size` pixels.
  void setAppIcon(AppIcon icon, int size);
  void setBusy(bool busy, int ringSize = 16, bool ringForIconOnly = false);
  bool isBusy() const { return _busy; }

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void restyle();
  void placeRing();

  Kind _kind;
  bool _busy = false;
  bool _ringForIconOnly = false;
  QString _label;
  std::optional<AppIcon> _icon;
  int _iconSize = 18;
  BusySpinner* _ring = nullptr;
};
