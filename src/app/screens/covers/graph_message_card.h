#pragma once

#include <QString>
#include <QWidget>

#include "app/util/app_icons.h"

// A dark translucent card centred over the graph, at most 300 wide, with a large icon, a
// bold title and a message; it lets every pointer event through to the graph.
class GraphMessageCard : public QWidget {
  Q_OBJECT
 public:
  explicit GraphMessageCard(QWidget* parent = nullptr);

  void setContent(AppIcon icon, const QString& title, const QString& message);
  const QString& title() const { return _title; }
  const QString& message() const { return _message; }
  // Centres the card in its parent at the height its text needs.
  void place();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int heightFor(int width) const;

  AppIcon _icon = AppIcon::hub;
  QString _title;
  QString _message;
};
