#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/platform_export.h"

// Carries byte messages between the runner and App on named channels. Every
// delivery, of a message and of its reply, is queued on the GUI thread, so a
// sender never re-enters its own handler.
//
// The runner and App each hold one endpoint of a joined pair: a message sent on one
// reaches the handlers of the other, so a channel used both ways ("corvel/links")
// keeps one handler on each side. An endpoint that was never joined delivers to its
// own handlers, which lets a test play both sides on one messenger.
class CORVEL_PLATFORM_EXPORT Messenger : public QObject {
  Q_OBJECT
 public:
  // An empty reply means nobody handles the channel.
  using Reply = std::function<void(const QByteArray& reply)>;
  using Handler = std::function<void(const QByteArray& message, Reply reply)>;

  explicit Messenger(QObject* parent = nullptr);
  ~Messenger() override;

  // Joins two endpoints; each one's sends go to the other's handlers from now on.
  static void join(Messenger& a, Messenger& b);
  Messenger* peer() const { return _peer; }

  virtual void send(const QString& channel, const QByteArray& message, Reply reply = {});
  // An empty handler removes the channel's handler.
  virtual void setHandler(const QString& channel, Handler handler);

 private:
  QHash<QString, Handler> _handlers;
  QPointer<Messenger> _peer;
  bool _joined = false;
};
