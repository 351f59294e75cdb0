#pragma once

#include <QWidget>

#include "app/util/live_status.h"

class QTimer;

// The sync status at the title bar's right end: a spinner while a run is under way,
// else an icon that tells synced, not connected, not signed in and failed apart.
class LiveDot : public QWidget {
  Q_OBJECT
 public:
  explicit LiveDot(QWidget* parent = nullptr);

  void setState(const LiveSyncState& state);
  const LiveSyncState& state() const { return _state; }
  LiveStatus status() const { return liveStatusOf(_state); }
  QSize sizeHint() const override { return QSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  LiveSyncState _state;
  QTimer* _spin = nullptr;
  int _angle = 0;
};
