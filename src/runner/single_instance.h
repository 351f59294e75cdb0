#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One Corvel per user: the first process listens on a local socket only this user can
// reach; a later one forwards its links (and its activation token) there and exits.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxMessageBytes = 1 << 20;

  // `name` empty: derived from the user id.
  explicit SingleInstance(QString name = {}, QObject* parent = nullptr);
  ~SingleInstance() override;

  static QString defaultName();

  // True when this process is the first and now listens; false when another one
  // answered and took `links` (this process should then exit 0).
  bool claimOrForward(const QStringList& links, const QByteArray& activationToken);

 signals:
  void linksReceived(const QStringList& links, const QByteArray& activationToken);

 private:
  bool forward(const QStringList& links, const QByteArray& activationToken);
  void onConnection();

  QString _name;
  QLocalServer* _server = nullptr;
};
