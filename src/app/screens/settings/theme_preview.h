#pragma once

#include <QWidget>

#include "app/models/appearance_spec.h"

class QPainter;

// A miniature of the app drawn in one appearance's own colours: a sidebar, a note list
// with its selected row, and an editor with a title and lines. It reads no app state,
// so it shows its appearance whatever the app looks like now.
class ThemePreview : public QWidget {
  Q_OBJECT
 public:
  ThemePreview(AppearanceSpec appearance, int height, QWidget* parent = nullptr);

  const AppearanceSpec& appearance() const { return _appearance; }
  void setAppearance(const AppearanceSpec& appearance);

  // The editor's square takes the appearance's corner radius, held to 2..8.
  static double squareRadius(const AppearanceSpec& appearance);
  // Draws the miniature into `box`.
  static void paint(QPainter& painter, const QRectF& box, const AppearanceSpec& appearance);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppearanceSpec _appearance;
};
