#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class EditorPageBridge;

// The full page that hosts the drawing page "assets/editor/draw.html" in a web view of
// its own. It closes once, with the drawing's saved text or with nothing; the back action
// does not close it directly but asks the page, whose answer closes it.
class DrawScreen : public QWidget {
  Q_OBJECT
 public:
  using Closed = std::function<void(const std::optional<QString>& saved)>;

  // `kind` is the painter the editor page asked for, `svgB64` the drawing to open (empty
  // for a new one).
  DrawScreen(const QString& kind, const QString& svgB64, bool dark, Closed closed, QWidget* parent = nullptr);
  ~DrawScreen() override;

  // The painter the page opens for a kind: "pixel" for exactly that, else "excalidraw".
  static QString painterFor(const QString& kind);

  // The back action or gesture.
  void requestBack();
  bool finished() const { return _finished; }
  // None until the web view exists.
  EditorPageBridge* bridge() const { return _bridge; }
  QWidget* view() const { return _view; }

 signals:
  // The web view exists; its page loads right after.
  void viewCreated();

 private:
  void _createView();
  void _finish(const std::optional<QString>& saved);

  QString _kind;
  QString _svgB64;
  bool _dark = false;
  Closed _closed;
  EditorPageBridge* _bridge = nullptr;
  QWidget* _view = nullptr;
  bool _finished = false;
};
