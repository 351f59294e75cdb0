#pragma once

#include <QString>

class EditorCore;
class QWidget;

// A drawing of the editor page opened in DrawScreen over the window: what the user saves
// there goes back into the note and the note is saved; anything else reaches the page as
// a cancel. The focus then returns to the document.
class EditorDrawing {
 public:
  // `pane` is the editor pane the drawing belongs to. A drawing already open keeps its
  // screen: a second request is dropped.
  static void open(EditorCore* core, QWidget* pane, const QString& kind, const QString& svgB64);
};
