#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class EditorAttach;
class EditorBackend;
class EditorCore;
class EditorMedia;
class QWidget;

// The app's own means for what the editor page asks to show: the tag editor, the
// address of the toolbar's link, an attachment opened or shared, files handed over, the Attach menu, a drawing, a drawing
// shared as PNG. What goes wrong is told as a notice.
class EditorPageRequests : public QObject {
  Q_OBJECT
 public:
  // `pane` hosts what opens and is where the share sheets point.
  EditorPageRequests(QWidget* pane, EditorCore* core, EditorMedia* media, EditorAttach* attach,
                     EditorBackend* backend);

 signals:
  void message(const QString& text);

 private:
  QRect _origin() const;

  QPointer<QWidget> _pane;
  QPointer<EditorCore> _core;
  QPointer<EditorBackend> _backend;
};
