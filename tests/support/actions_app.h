#pragma once

#include <QTest>
#include <QToolButton>
#include <memory>

#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/state/editor_core.h"
#include "app/state/note_commands.h"
#include "app/util/time_utils.h"
#include "app/util/ulid.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/modal_layer.h"
#include "runner/main_window.h"
#include "support/configured_app.h"
#include "support/test_wait.h"

// The app with a note open and the note actions menu driven as the user drives it: the
// button, the rows, the menus they open.
struct ActionsApp : ConfiguredApp {
  EditorPane* pane() const { return app->editor(); }
  LocalStore& store() const { return *app->store(); }
  NoteCommands* commands() const { return pane()->noteCommands(); }

  Note open(const QString& body, const QStringList& tags = {}) {
    Note note = store().upsertNoteLocal(body, tags);
    if (!app->openNote(note.id)) qWarning("the note did not open");
    return note;
  }
  // A published note with this slug, as a pull from the server brings it.
  Note pulledPublished(const QString& body, const QString& slug) const {
    Note remote;
    remote.id = Ulid::generate();
    remote.title = EditorCore::titleText(body);
    remote.body = body;
    remote.published = true;
    remote.slug = slug;
    remote.createdAtIso = remote.updatedAtIso = nowIso();
    store().mergeRemoteNotesBatch({remote});
    return *store().getNote(remote.id);
  }
  ModalLayer* layer() const { return ModalLayer::topmost(app->window()); }
  QToolButton* actionsButton() const {
    for (QToolButton* b : pane()->findChildren<QToolButton*>())
      if (b->toolTip() == QLatin1String("Note actions") && b->isVisible()) return b;
    return nullptr;
  }
  // The menu as the user opens it, with the button.
  ActionsCard* openMenu() const {
    QToolButton* button = actionsButton();
    if (!button) return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    return menu();
  }
  ActionsCard* menu() const {
    if (!TestWait::until([&] { return layer() && layer()->isSettled(); }, 5000)) return nullptr;
    return qobject_cast<ActionsCard*>(layer()->content());
  }
  bool choose(ActionsCard* card, const QString& label) const {
    if (!card) return false;
    for (PopupRow* row : card->rows())
      if (row->action().label == label) {
        QTest::mouseClick(row, Qt::LeftButton);
        return TestWait::until([&] { return !layer() || layer()->content() != card; }, 5000);
      }
    return false;
  }
  bool runRow(const QString& label) const { return choose(openMenu(), label); }
  bool stored(const QString& id) const { return store().getNote(id).has_value(); }
  bool listed(const QString& id) const {
    for (const Note& n : store().listNotes())
      if (n.id == id) return true;
    return false;
  }
};

// Each row as one text: "| " before a divider, the label, "(subtitle)", " !" when it
// is destructive.
inline QStringList rowTexts(ActionsCard* card) {
  QStringList out;
  if (!card) return out;
  for (PopupRow* row : card->rows()) {
    const PopupAction<int>& a = row->action();
    QString text = (a.dividerBefore ? QStringLiteral("| ") : QString()) + a.label;
    if (a.subtitle) text += QStringLiteral(" (%1)").arg(*a.subtitle);
    if (a.destructive) text += QStringLiteral(" !");
    out << text;
  }
  return out;
}


// The app without a server or with one at `baseUrl`, one at a time (the other one goes
// first), handed out with no menu open.
class ActionsApps {
 public:
  ActionsApp* get(bool configured, const QString& baseUrl) {
    std::unique_ptr<ActionsApp>& slot = _apps[configured ? 1 : 0];
    if (!slot) {
      _apps[configured ? 0 : 1].reset();
      slot = std::make_unique<ActionsApp>();
      if (!slot->startApp(configured ? baseUrl : QString())) {
        slot.reset();
        return nullptr;
      }
    }
    if (ModalLayer* layer = slot->layer()) layer->finish(std::nullopt);
    if (!TestWait::until([&] { return !slot->layer(); }, 5000)) return nullptr;
    return slot.get();
  }
  void reset() {
    _apps[0].reset();
    _apps[1].reset();
  }

 private:
  std::unique_ptr<ActionsApp> _apps[2];
};
