#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

#include "platform/platform_export.h"

// Carries byte messages between the runner and App on named channels. Every
// delivery, of a message and of its reply, is queued on the GUI thread, so a
// sender never re-enters its own handler.
class CORVEL_PLATFORM_EXPORT Messenger : public QObject {
  Q_OBJECT
 public:
  // An empty reply means nobody handles the channel.
  using Reply = std::function<void(const QByteArray& reply)>;
  using Handler = std::function<void(const QByteArray& message, Reply reply)>;

  explicit Messenger(QObject* parent = nullptr);
  ~Messenger() override;

  virtual void send(const QString& channel, const QByteArray& message, Reply reply = {});
  // An empty handler removes the channel's handler.
  virtual void setHandler(const QString& channel, Handler handler);
  bool hasHandler(const QString& channel) const;

 private:
  QHash<QString, Handler> _handlers;
};
