/*
 * Keeps the server's sharing switch as an optional value plus a busy flag. A server answer to
 * load() fills the value only while it is empty and no change is pending; set() stores the new
 * value only after the server accepts it.
 */
#include "app/state/sharing_switch_controller.h"

#include "app/api/corvel_client.h"
#include "app/util/futures.h"

SharingSwitchController::SharingSwitchController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client) {}

void SharingSwitchController::load() {
  if (!_client || !_client->isConfigured()) {
    _value = false;
    emit changed();
    return;
  }
  QPointer<SharingSwitchController> self(this);
  Futures::then(_client->getSharingEnabled(), this, [self](QFuture<bool> f) {
    if (!self) return;
    bool value = false;
    try {
      value = f.result();
    } catch (...) {
      value = false;
    }
    // A change made meanwhile is the newer word.
    if (!self->_busy && !self->_value) self->_value = value;
    emit self->changed();
  });
}

// _value is left alone, so a view reading it on changed() returns to the earlier setting.
void SharingSwitchController::fail() {
  _busy = false;
  emit setFailed();
  emit changed();
}

void SharingSwitchController::set(bool enabled) {
  if (_busy) return;
  _busy = true;
  emit changed();
  // Busy is already signalled, so without a client listeners get changed(), setFailed(),
  // changed().
  if (!_client) return fail();
  Futures::then(_client->setSharingEnabled(enabled), this, [this, enabled](QFuture<void> f) {
    try {
      // Called to rethrow the request's error.
      f.waitForFinished();
    } catch (...) {
      return fail();
    }
    _busy = false;
    _value = enabled;
    emit changed();
  });
}
