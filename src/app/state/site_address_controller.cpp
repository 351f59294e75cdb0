/*
 * Manages the site's hosted name and its custom domains as two separate flows over one client.
 * Typing a name restarts a timer, the timer runs the availability check, and a positive answer is
 * what lets claim() proceed; a successful claim reloads the record. Domain additions and
 * verifications hold a shared busy flag until the list has been reloaded. After each change the
 * server's record is read again instead of being edited locally.
 */
#include "app/state/site_address_controller.h"

#include <QPointer>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/util/domain_name.h"
#include "app/util/futures.h"

SiteAddressController::SiteAddressController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client) {
  // Single shot and restarted by each edit, so edits at 0, 200 and 400 ms lead to one check at
  // about 850 ms.
  _checkTimer.setSingleShot(true);
  _checkTimer.setInterval(kCheckDelayMs);
  connect(&_checkTimer, &QTimer::timeout, this, &SiteAddressController::runCheck);
}

// The two requests are independent, so their answers can come in either order and loaded() is
// emitted for each one that succeeds.
void SiteAddressController::start() {
  loadVhost();
  loadDomains();
}

QString SiteAddressController::hostedSuffix() const { return DomainName::hostedSuffix(_vhost.fallbackHost, _vhost.host); }

// `done` runs after success and failure alike, and at once without a client, so callers can use it
// to end a busy state. It does not run if the controller has gone.
void SiteAddressController::loadVhost(std::function<void()> done) {
  if (!_client) {
    if (done) done();
    return;
  }
  QPointer<SiteAddressController> self(this);
  Futures::then(_client->getVhost(), this, [self, done = std::move(done)](QFuture<Vhost> f) {
    if (!self) return;
    try {
      self->_vhost = f.result();
      self->_addressLoaded = true;
      // Replaces whatever was typed with the name on record.
      self->_typed = self->_vhost.name;
      emit self->vhostLoaded();
      emit self->addressChanged();
      emit self->loaded();
    } catch (...) {
      // Without the record the address stays unknown.
    }
    if (done) done();
  });
}

void SiteAddressController::setTypedName(const QString& text) {
  // A pending check is cancelled first, since the early return below must leave none running.
  _checkTimer.stop();
  _typed = text.trimmed().toLower();
  resetCheck();
  emit addressChanged();
  // With "notes" on record, typing " Notes " becomes "notes" and needs no check: the name is
  // already the site's own.
  if (_typed.isEmpty() || _typed == _vhost.name) return;
  _checkTimer.start();
}

// Raising the serial makes any answer still on its way stale; clearing _available blocks a claim
// until a new check succeeds.
void SiteAddressController::resetCheck() {
  ++_checkSerial;
  _checkMessage.clear();
  _available = false;
}

void SiteAddressController::runCheck() {
  // The name is tested again because loadVhost() may have replaced it since the timer started.
  if (!_client || _typed.isEmpty() || _typed == _vhost.name) return;
  const quint64 serial = _checkSerial;
  QPointer<SiteAddressController> self(this);
  Futures::then(_client->checkVhost(_typed), this, [self, serial](QFuture<VhostCheck> f) {
    // If "abc" was sent with serial 4 and an edit raised it to 5, the answer for "abc" still
    // carries 4 and is dropped.
    if (!self || serial != self->_checkSerial) return;
    try {
      const VhostCheck answer = f.result();
      self->_available = answer.available;
      self->_checkMessage = answer.available      ? QStringLiteral("Available")
                            : answer.reason.isEmpty() ? QStringLiteral("Unavailable")
                                                      : answer.reason;
    } catch (...) {
      // A failed check says nothing and keeps the claim disabled.
    }
    emit self->addressChanged();
  });
}

// _available belongs to the current _typed because each edit clears it through resetCheck().
bool SiteAddressController::canClaim() const {
  return _client && !_claiming && !renameLocked() && _available && !_typed.isEmpty() && _typed != _vhost.name;
}

void SiteAddressController::claim() {
  if (!canClaim()) return;
  _claiming = true;
  emit addressChanged();
  // Name and suffix are copied now, since typing or a reload can change the fields before the
  // answer comes.
  const QString name = _typed;
  const QString suffix = hostedSuffix();
  QPointer<SiteAddressController> self(this);
  Futures::then(_client->setVhost(name), this, [self, name, suffix](QFuture<void> f) {
    if (!self) return;
    auto finish = [self] {
      if (!self) return;
      self->_claiming = false;
      emit self->addressChanged();
    };
    try {
      f.waitForFinished();
    } catch (...) {
      emit self->notice(QStringLiteral("Could not claim that address."));
      return finish();
    }
    emit self->notice(QStringLiteral("Your address is now ") + name + suffix);
    // The claim stays busy until the record is reloaded. The check is reset before finish() so
    // that its addressChanged() already shows the cleared state.
    self->loadVhost([self, finish] {
      if (!self) return;
      self->resetCheck();
      finish();
    });
  });
}

void SiteAddressController::loadDomains(std::function<void()> done) {
  if (!_client) {
    if (done) done();
    return;
  }
  QPointer<SiteAddressController> self(this);
  Futures::then(_client->listDomains(), this, [self, done = std::move(done)](QFuture<QList<Domain>> f) {
    if (!self) return;
    // The list and its loaded flag change only when result() does not throw.
    try {
      self->_domains = f.result();
      self->_domainsLoaded = true;
      emit self->domainsChanged();
      emit self->loaded();
    } catch (...) {
      // The previous list stays.
    }
    if (done) done();
  });
}

void SiteAddressController::setDomainBusy(bool busy) {
  _domainBusy = busy;
  emit domainsChanged();
}

// An empty name, a pending domain action or a missing client returns false silently; a malformed
// name also gives a notice. True means the request was sent, not that the server accepted it.
bool SiteAddressController::addDomain(const QString& typed) {
  const QString domain = DomainName::normalized(typed);
  if (domain.isEmpty() || _domainBusy || !_client) return false;
  if (const std::optional<QString> problem = DomainName::problem(domain)) {
    emit notice(*problem);
    return false;
  }
  setDomainBusy(true);
  QPointer<SiteAddressController> self(this);
  auto finish = [self] {
    if (self) self->setDomainBusy(false);
  };
  Futures::then(_client->addDomain(domain), this, [self, finish](QFuture<void> f) {
    if (!self) return;
    try {
      f.waitForFinished();
    } catch (const ApiException& e) {
      // The server's own explanation is shown when there is one; other errors get the general
      // text.
      emit self->notice(e.message());
      return finish();
    } catch (...) {
      emit self->notice(QStringLiteral("Could not add that domain."));
      return finish();
    }
    emit self->domainAdded();
    // finish() goes along as the reload's `done`, so busy ends after the reload, even a failed
    // one.
    self->loadDomains(finish);
  });
  return true;
}

void SiteAddressController::verifyDomain(const QString& domain) {
  if (_domainBusy || !_client) return;
  setDomainBusy(true);
  QPointer<SiteAddressController> self(this);
  auto finish = [self] {
    if (self) self->setDomainBusy(false);
  };
  Futures::then(_client->verifyDomain(domain), this, [self, domain, finish](QFuture<bool> f) {
    if (!self) return;
    bool verified = false;
    try {
      verified = f.result();
    } catch (const ApiException& e) {
      emit self->notice(e.message());
      return finish();
    } catch (...) {
      emit self->notice(QStringLiteral("Could not verify that domain."));
      return finish();
    }
    // The notice waits for the reload, so a list that loaded is already updated when the user
    // reads the result.
    self->loadDomains([self, domain, verified, finish] {
      if (!self) return;
      emit self->notice(verified ? domain + QStringLiteral(" is verified. HTTPS provisions automatically.")
                                 : QStringLiteral("Not verified yet."));
      finish();
    });
  });
}

void SiteAddressController::removeDomain(const QString& domain) {
  if (!_client) return;
  QPointer<SiteAddressController> self(this);
  Futures::then(_client->removeDomain(domain), this, [self](QFuture<void> f) {
    if (!self) return;
    try {
      f.waitForFinished();
    } catch (...) {
      emit self->notice(QStringLiteral("Could not remove that domain."));
      return;
    }
    // The domain leaves the list through this reload; on failure the list is untouched.
    self->loadDomains();
  });
}
