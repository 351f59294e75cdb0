#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "app/models/domain.h"
#include "app/models/vhost.h"

class CorvelClient;

// The conversation behind the site's address: the hosted address with its availability
// check (after a pause in typing) and claim, and the custom domains with adding,
// verification and removal. Loads that fail leave what was there, without a word; the
// actions that fail say so through notice().
class SiteAddressController : public QObject {
  Q_OBJECT
 public:
  // The availability check waits this long after the last change of the typed name.
  static constexpr int kCheckDelayMs = 450;

  explicit SiteAddressController(CorvelClient* client, QObject* parent = nullptr);

  // Loads the address record and the domain list, together.
  void start();

  bool addressLoaded() const { return _addressLoaded; }
  bool domainsLoaded() const { return _domainsLoaded; }
  const Vhost& vhost() const { return _vhost; }
  bool renameLocked() const { return _vhost.canRenameAt.has_value(); }
  // The hosted suffix after the name, its dot included.
  QString hostedSuffix() const;

  // The name as typed (trimmed, lower case); a change starts the check over.
  void setTypedName(const QString& text);
  QString typedName() const { return _typed; }
  QString checkMessage() const { return _checkMessage; }
  bool available() const { return _available; }
  bool claiming() const { return _claiming; }
  bool canClaim() const;
  void claim();

  const QList<Domain>& domains() const { return _domains; }
  bool domainBusy() const { return _domainBusy; }
  // A name no DNS could hold is refused here, never sent. True when sent.
  bool addDomain(const QString& typed);
  void verifyDomain(const QString& domain);
  void removeDomain(const QString& domain);

 signals:
  // The address record has loaded (again): the name shown as typed is its name.
  void vhostLoaded();
  // The address record, the check or the claim changed.
  void addressChanged();
  // The domain list or its busy state changed.
  void domainsChanged();
  // The address record or the domain list has loaded (again).
  void loaded();
  // A domain was added: the field that named it can be emptied.
  void domainAdded();
  void notice(const QString& text);

 private:
  void loadVhost(std::function<void()> done = {});
  void loadDomains(std::function<void()> done = {});
  void runCheck();
  void resetCheck();
  void setDomainBusy(bool busy);

  CorvelClient* _client;
  bool _addressLoaded = false;
  Vhost _vhost;
  QString _typed;
  QTimer _checkTimer;
  // Tells a check's answer from one for a name typed since.
  quint64 _checkSerial = 0;
  QString _checkMessage;
  bool _available = false;
  bool _claiming = false;
  bool _domainsLoaded = false;
  QList<Domain> _domains;
  bool _domainBusy = false;
};
