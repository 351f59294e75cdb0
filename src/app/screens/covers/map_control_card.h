#pragma once

#include <QWidget>

// The raised, nearly opaque card the map's own controls sit on.
class MapControlCard : public QWidget {
  Q_OBJECT
 public:
  explicit MapControlCard(QWidget* parent = nullptr, int padding = 4);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
