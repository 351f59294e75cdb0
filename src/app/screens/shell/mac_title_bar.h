#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>

#include "app/util/app_icons.h"
#include "app/util/live_status.h"
#include "app/widgets/hover_button.h"
#include "platform/method_channel.h"

class CorvelWordmark;
class LiveDot;
class QHBoxLayout;

// A compact icon button of the title bar: an 18-pixel icon, a hover tint.
class TitleBarButton : public HoverButton {
  Q_OBJECT
 public:
  explicit TitleBarButton(QWidget* parent = nullptr);
  void setLook(AppIcon icon, bool active, const QString& tooltip);
  AppIcon icon() const { return _icon; }
  bool isActive() const { return _active; }
  QSize sizeHint() const override { return QSize(28, 28); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppIcon _icon = AppIcon::sidebarFilled;
  bool _active = false;
};

// The strip across the top of the window, under the desktop's frame: the wordmark, the
// two column toggles of a multi-column layout and the live sync dot. A drag on it
// moves the window and a double-click zooms it, through the runner ("startDrag" and
// "zoom" on corvel/window). It is 38 pixels high times the text scale.
class MacTitleBar : public QWidget {
  Q_OBJECT
 public:
  explicit MacTitleBar(Messenger* messenger, QWidget* parent = nullptr);

  void setMultiColumn(bool multiColumn);
  void setColumns(bool tagsVisible, bool notesVisible);
  void setToggleActions(std::function<void()> toggleTags, std::function<void()> toggleNotes);
  // Clamped to 1.0 … 1.5, as everywhere in the app.
  void setTextScale(double scale);
  void setLiveState(const LiveSyncState& state);

  TitleBarButton* tagToggle() const { return _tags; }
  TitleBarButton* notesToggle() const { return _notes; }
  LiveDot* liveDot() const { return _dot; }
  CorvelWordmark* wordmark() const { return _wordmark; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void refreshToggles();
  void rebuildWordmark();

  MethodChannel _window;
  QHBoxLayout* _row = nullptr;
  CorvelWordmark* _wordmark = nullptr;
  QWidget* _toggles = nullptr;
  TitleBarButton* _tags = nullptr;
  TitleBarButton* _notes = nullptr;
  LiveDot* _dot = nullptr;
  std::function<void()> _toggleTags;
  std::function<void()> _toggleNotes;
  bool _tagsVisible = true;
  bool _notesVisible = true;
  double _scale = 1.0;
  QPoint _pressAt;
  bool _pressed = false;
  bool _dragSent = false;
};
