#pragma once

#include "app/screens/covers/map_control_card.h"

class QLabel;

// Shown over the map while no note can be plotted; every pointer event goes through to
// the map underneath.
class MapEmptyCard : public MapControlCard {
  Q_OBJECT
 public:
  explicit MapEmptyCard(QWidget* parent = nullptr);

  // With location recording off the card says so instead.
  void setRecordingOff(bool off);
  QString title() const;
  QString line() const;

 private:
  QLabel* _title = nullptr;
  QLabel* _line = nullptr;
};
