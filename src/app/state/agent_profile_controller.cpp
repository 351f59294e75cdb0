/*
 * Loads the agents' profile and writes an edited one back, with changed() emitted when either
 * starts and ends. The profile itself is handed over in profileLoaded() and not kept here. What is
 * kept is the text of the last load's failure and of the last save's outcome, beside the flags
 * that decide whether save() may run.
 */
#include "app/state/agent_profile_controller.h"

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/api/unauthorized.h"
#include "app/util/futures.h"

AgentProfileController::AgentProfileController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client) {}

void AgentProfileController::load() {
  _loading = true;
  _loadError.clear();
  emit changed();
  const QString couldNot = QStringLiteral("Could not load your profile.");
  if (!_client) {
    _loading = false;
    _loadError = couldNot;
    emit changed();
    return;
  }
  // Reads as null once the controller is destroyed, so a later answer is dropped before any member
  // is touched.
  QPointer<AgentProfileController> self(this);
  Futures::then(_client->getProfile(), this, [self, couldNot](QFuture<AgentProfile> f) {
    if (!self) return;
    try {
      const AgentProfile profile = f.result();
      self->_loaded = true;
      // Emitted while _loading is still true, so a save() called from a directly connected slot is
      // refused.
      emit self->profileLoaded(profile);
    } catch (const Unauthorized&) {
      self->_loadError = QStringLiteral("Unauthorized — this token cannot read the profile.");
    } catch (const ApiException& e) {
      self->_loadError = e.message();
    } catch (...) {
      self->_loadError = couldNot;
    }
    if (!self->_loaded && self->_loadError.isEmpty()) self->_loadError = couldNot;
    self->_loading = false;
    emit self->changed();
  });
}

bool AgentProfileController::save(const AgentProfile& profile) {
  // A reload that fails leaves _loaded true, so saving stays possible after it.
  if (_saving || _loading || !_loaded || !_client) return false;
  _saving = true;
  _status.clear();
  emit changed();
  const AgentProfile trimmed{profile.role.trimmed(), profile.focus.trimmed(), profile.projects.trimmed(),
                             profile.preferences.trimmed()};
  QPointer<AgentProfileController> self(this);
  Futures::then(_client->saveAgentProfile(trimmed), this, [self](QFuture<void> f) {
    if (!self) return;
    try {
      f.waitForFinished();
      self->_status = QStringLiteral("Saved. Agents see this on their next connection.");
    } catch (...) {
      self->_status = QStringLiteral("Could not save. Check your daemon connection.");
    }
    self->_saving = false;
    emit self->changed();
  });
  return true;
}
