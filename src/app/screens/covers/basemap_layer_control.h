#pragma once

#include <functional>

#include "app/screens/covers/map_control_card.h"
#include "app/services/app_prefs.h"

class QToolButton;

// The "Map style" control: a layers button, or, expanded, the list of base map styles
// with the chosen one checked.
class BasemapLayerControl : public MapControlCard {
  Q_OBJECT
 public:
  BasemapLayerControl(std::function<void()> onToggle, std::function<void(MapBasemapStyle)> onSelect,
                      QWidget* parent = nullptr);

  void setState(MapBasemapStyle style, bool expanded);
  MapBasemapStyle style() const { return _style; }
  bool expanded() const { return _expanded; }

 private:
  void rebuild();

  std::function<void()> _onToggle;
  std::function<void(MapBasemapStyle)> _onSelect;
  MapBasemapStyle _style = MapBasemapStyle::streets;
  bool _expanded = false;
  bool _built = false;
};
