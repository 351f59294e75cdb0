#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The banner above the main window while the server refuses this device's token on the
// live stream: a broken-link icon, the title, the hint and "Reconnect".
class SignInBanner : public QWidget {
  Q_OBJECT
 public:
  explicit SignInBanner(std::function<void()> onReconnect, QWidget* parent = nullptr);

  QPushButton* reconnectButton() const { return _reconnect; }
  QLabel* titleLabel() const { return _title; }
  QLabel* hintLabel() const { return _hint; }
  // Takes the current theme's colours.
  void refreshColors();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor background() const;
  QColor foreground() const;

  QLabel* _title = nullptr;
  QLabel* _hint = nullptr;
  QPushButton* _reconnect = nullptr;
};
