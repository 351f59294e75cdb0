#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "app/models/appearance_spec.h"

class CorvelClient;

// The appearance the theme editor shapes. Every edit makes it the custom appearance,
// applies it to the whole app and stores it at once; the server gets it 400 ms after
// the last edit, and once more when the editor is left (after at least one edit).
// Without an edit nothing is sent.
class ThemeEditorDraft : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSyncDelayMs = 400;

  // `onSyncFailed` runs (on the GUI thread, also after this draft is gone) when a send
  // reached no server; the local appearance stays either way.
  ThemeEditorDraft(AppearanceSpec start, CorvelClient* client, std::function<void()> onSyncFailed = {},
                   QObject* parent = nullptr);
  // Leaves as finish() does.
  ~ThemeEditorDraft() override;

  const AppearanceSpec& draft() const { return _draft; }
  bool changed() const { return _changed; }
  bool syncPending() const { return _timer.isActive(); }

  // One edit: `edited` made custom becomes the draft and the app's appearance.
  void apply(const AppearanceSpec& edited);
  // Every field as "charcoal", made custom; counts as an edit even when nothing differs.
  void reset();
  // The editor is left: the pending send is dropped and, after any edit, the draft is
  // sent once now. Later calls do nothing.
  void finish();
  // finish() from the event loop, and this draft deleted then: for a page being torn
  // down, whose window should not repaint meanwhile. The pending send is dropped now.
  void finishLater();

 signals:
  void draftChanged();

 private:
  void send();

  AppearanceSpec _draft;
  QPointer<CorvelClient> _client;
  std::function<void()> _onSyncFailed;
  QTimer _timer;
  bool _changed = false;
  bool _finished = false;
};
