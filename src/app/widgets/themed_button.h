#pragma once

#include <QPushButton>
#include <optional>

#include "app/util/app_icons.h"

class BusySpinner;

// A push button in the theme's colours, following appearance changes: filled (the primary
// colour), tonal (a tint of it), outlined or plain text. While busy it is disabled and a
// small progress ring stands in for its label, or for its icon when it has one.
class ThemedButton : public QPushButton {
  Q_OBJECT
 public:
  enum class Kind { filled, tonal, outlined, text };

  ThemedButton(const QString& text, Kind kind, QWidget* parent = nullptr);

  // The label, kept out of sight while the ring stands in for it.
  void setLabel(const QString& text);
  QString label() const { return _label; }
  // An icon drawn in the button's text colour, `size` pixels.
  void setAppIcon(AppIcon icon, int size = 16);
  void setBusy(bool busy);
  bool isBusy() const { return _busy; }

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void restyle();
  void placeRing();
  bool ringForIcon() const { return _icon.has_value(); }

  Kind _kind;
  bool _busy = false;
  QString _label;
  std::optional<AppIcon> _icon;
  int _iconSize = 16;
  BusySpinner* _ring = nullptr;
};
