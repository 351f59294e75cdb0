#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

#include "platform/method_channel.h"

// Holds the links that arrive before App is ready and hands them over on "ready";
// after that, each link is sent to App as "open". At most kMaxQueued links wait: a flood
// of links before start-up cannot grow the queue without bound.
class CorvelLinks : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxQueued = 100;

  explicit CorvelLinks(QObject* parent = nullptr);

  void setChannel(std::unique_ptr<MethodChannel> channel);
  MethodChannel* channel() const { return _channel.get(); }

  // A link the desktop handed to the runner.
  void deliver(const QString& link);

  bool isReady() const { return _ready; }
  const QStringList& queued() const { return _queue; }

 signals:
  // Asks the window to come to the front.
  void activateRequested();

 private:
  std::unique_ptr<MethodChannel> _channel;
  QStringList _queue;
  bool _ready = false;
};
