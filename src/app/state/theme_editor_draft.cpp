/*
 * Holds the appearance being edited, shows each edit through the app-wide appearance at once and
 * sends it after a pause. apply() starts a one-shot timer that ends in send(); finish(), which the
 * destructor also runs, stops the timer, sends any changed draft and shuts out later edits.
 */
#include "app/state/theme_editor_draft.h"

#include "app/api/corvel_client.h"
#include "app/models/builtin_appearances.h"
#include "app/state/app_appearance.h"
#include "app/util/futures.h"

ThemeEditorDraft::ThemeEditorDraft(AppearanceSpec start, CorvelClient* client, std::function<void()> onSyncFailed,
                                   QObject* parent)
    : QObject(parent), _draft(std::move(start)), _client(client), _onSyncFailed(std::move(onSyncFailed)) {
  _timer.setSingleShot(true);
  _timer.setInterval(kSyncDelayMs);
  connect(&_timer, &QTimer::timeout, this, &ThemeEditorDraft::send);
}

ThemeEditorDraft::~ThemeEditorDraft() { finish(); }

void ThemeEditorDraft::apply(const AppearanceSpec& edited) {
  if (_finished) return;
  _draft = edited.asCustom();
  _changed = true;
  AppAppearance::instance().set(_draft);
  // Starting a running timer begins its interval anew, so a burst of edits ends in one send.
  _timer.start();
  emit draftChanged();
}

void ThemeEditorDraft::reset() { apply(defaultAppearance()); }

void ThemeEditorDraft::finish() {
  if (_finished) return;
  _finished = true;
  _timer.stop();
  if (_changed) send();
}

void ThemeEditorDraft::finishLater() {
  _timer.stop();
  // Without a parent this object is not deleted along with it; the deferred delete then runs the
  // destructor and so finish().
  setParent(nullptr);
  deleteLater();
}

void ThemeEditorDraft::send() {
  // The answer may come after the editor has gone: the app object outlives both.
  std::function<void()> failed = _onSyncFailed;
  Futures::then(AppAppearance::instance().setReporting(_draft, _client.data()), &AppAppearance::instance(),
                [failed](AppAppearance::Push push) {
                  if (push == AppAppearance::Push::failed && failed) failed();
                });
}
