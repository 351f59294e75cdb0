#pragma once

#include <functional>

#include "app/screens/covers/map_control_card.h"

class QToolButton;

// "Zoom in" above "Zoom out" on one raised card.
class MapZoomButtons : public MapControlCard {
  Q_OBJECT
 public:
  MapZoomButtons(std::function<void()> onZoomIn, std::function<void()> onZoomOut, QWidget* parent = nullptr);

  QToolButton* zoomIn() const { return _in; }
  QToolButton* zoomOut() const { return _out; }

 private:
  QToolButton* _in = nullptr;
  QToolButton* _out = nullptr;
};
