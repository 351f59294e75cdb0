/*
 * Builds the actions menu for the note on screen and carries out the row the user picks. open()
 * takes a snapshot with facts(), rows() turns it into entries, and the popup's callback hands the
 * picked value to run(), which calls the pane, the core, the note commands or one of the private
 * handlers. The collaborators are held as QPointers and may go away while a popup or dialog is up,
 * so callbacks test pointers again before acting. A new row needs an entry in rows() and a branch
 * with the same string in run().
 */
#include "app/screens/editor/note_actions_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/note_info_popup.h"
#include "app/screens/shared/note_dialogs.h"
#include "app/services/read_aloud.h"
#include "app/state/editor_backend.h"
#include "app/state/editor_core.h"
#include "app/state/note_commands.h"
#include "app/util/futures.h"
#include "app/util/task_display.h"
#include "app/util/time_utils.h"
#include "platform/stand_ins.h"
#include "platform/url_launcher.h"

// The result depends on the facts alone. For example, a saved, unpublished note with no status and
// no server gets make_task, pin, link_note, backlinks, duplicate, save_template, publish,
// sharemenu, copyid, info and delete, in that order.
QList<PopupAction<QString>> NoteActionsMenu::rows(const Facts& f) {
  // A missing status and an empty one both mean no task, so exactly one of the make_task and task
  // rows is shown.
  const bool task = f.status && !f.status->isEmpty();
  const QString status = f.status.value_or(QString());
  // All entries are built before the filter below runs, hidden ones too. The task entry must
  // therefore cope with having no status, and falls back to the addTask icon and no label instead
  // of looking up an empty one.
  const struct {
    bool shown;
    PopupAction<QString> row;
  } table[] = {
      {!task, {"make_task", "Make a task", AppIcon::addTask}},
      {task, {"task", "Task…", task ? taskStatusIcon(status) : AppIcon::addTask, std::nullopt,
              task ? std::optional<QString>(taskStatusLabel(status)) : std::nullopt}},
      {true, {"pin", f.pinned ? "Uncanopy" : "Canopy", f.pinned ? AppIcon::leafOutlined : AppIcon::leafFilled}},
      {true, {"link_note", "Link to a note…", AppIcon::link}},
      {f.noteOpen, {"backlinks", "Linked from…", AppIcon::arrowSouthWest}},
      {f.noteOpen, {"duplicate", "Duplicate", AppIcon::fileCopyOutlined}},
      {true, {"save_template", "Save as template…", AppIcon::bookmarkAddOutlined, std::nullopt,
              QStringLiteral("Reuse this body for new notes")}},
      {true, {"publish", f.published ? "Unpublish" : "Publish", f.published ? AppIcon::publicOff : AppIcon::globe,
              std::nullopt, std::nullopt, false, true}},
      {f.published && !f.slug.isEmpty(), {"site", "View on site", AppIcon::openInNew}},
      {true, {"sharemenu", "Share / Export…", AppIcon::share, AppIcon::chevronRight}},
      {f.noteOpen && f.configured,
       {"speak", f.readingThisNote ? "Stop reading" : "Read aloud",
        f.readingThisNote ? AppIcon::stopCircleOutlined : AppIcon::headphonesOutlined, std::nullopt, std::nullopt,
        false, true}},
      {f.noteOpen, {"copyid", "Copy note ID", AppIcon::numberSign, std::nullopt, std::nullopt, false, !f.configured}},
      {true, {"info", "Note info", AppIcon::infoOutlined}},
      {f.configured, {"history", "Version history", AppIcon::history}},
      {true, {"delete", "Delete", AppIcon::deleteOutlined, std::nullopt, std::nullopt, true, true}},
  };
  QList<PopupAction<QString>> out;
  for (const auto& entry : table)
    if (entry.shown) out.append(entry.row);
  return out;
}

NoteActionsMenu::NoteActionsMenu(EditorPane* pane, EditorCore* core, NoteCommands* commands,
                                 EditorBackend* backend)
    : QObject(pane), _pane(pane), _core(core), _commands(commands), _backend(backend) {}

bool NoteActionsMenu::_paneShown() const { return _pane && _pane->isVisible(); }

// Reads the state afresh on each call and keeps nothing. Without a backend `configured` stays
// false, which hides the speak and history rows.
NoteActionsMenu::Facts NoteActionsMenu::facts() const {
  Facts f;
  if (!_core || !_commands) return f;
  f.noteOpen = _core->noteId().has_value();
  f.pinned = _commands->pinned();
  f.published = _core->published();
  f.slug = _core->slug();
  f.status = _core->status();
  f.configured = _backend && _backend->serverConfigured();
  const std::optional<QString>& playing = ReadAloud::instance().playingNoteId.value();
  // Both sides are optionals, and two empty ones compare equal. Without the noteOpen test, an
  // unsaved note would count as being read whenever nothing is playing.
  f.readingThisNote = f.noteOpen && playing == _core->noteId();
  return f;
}

void NoteActionsMenu::open(QWidget* anchor) {
  // No menu is offered while a delete is running; the callback tests this again because a delete
  // may start while the menu is up.
  if (!_pane || !_commands || _commands->deleting()) return;
  const Facts f = facts();
  PopupOptions options;
  if (const auto rect = anchorRectOf(anchor)) options.anchorRect = QRectF(*rect);
  QPointer<NoteActionsMenu> self(this);
  QPointer<QWidget> button(anchor);
  // The pin state is the one the menu's label was built from, so the pick does what the label said
  // even if the state changes while the menu is open.
  const bool pinned = f.pinned;
  showActionsPopup<QString>(_pane, rows(f), options, [self, button, pinned](std::optional<QString> value) {
    if (!self || !self->_paneShown() || !self->_commands || self->_commands->deleting()) return;
    // An empty value means the menu closed without a pick, so only the keyboard is handed back.
    if (!value) return self->_pane->keyboardBack();
    self->run(*value, button, pinned);
  });
}

// Compares the value with the strings set in rows(). The anchor is null if the button was
// destroyed while the menu was open; only the task and share menus receive it.
void NoteActionsMenu::run(const QString& value, QWidget* anchor, bool pinned) {
  // The private handlers use these three pointers without testing them first, so they rely on
  // being entered through this check.
  if (!_pane || !_core || !_commands) return;
  if (value == QLatin1String("make_task")) _core->setTask(QStringLiteral("todo"), std::nullopt, std::nullopt);
  else if (value == QLatin1String("task")) _pane->showTaskMenu(anchor);
  else if (value == QLatin1String("pin")) _commands->togglePin(!pinned);
  else if (value == QLatin1String("link_note")) _pane->linkToNote();
  else if (value == QLatin1String("backlinks")) _pane->openBacklinks();
  else if (value == QLatin1String("duplicate")) _commands->duplicateNote();
  else if (value == QLatin1String("save_template")) _saveAsTemplate();
  else if (value == QLatin1String("publish")) _commands->togglePublish();
  else if (value == QLatin1String("site")) _viewOnSite();
  else if (value == QLatin1String("sharemenu")) _pane->showShareExportMenu(anchor);
  else if (value == QLatin1String("speak")) _pane->readAloud();
  else if (value == QLatin1String("copyid")) _copyId();
  else if (value == QLatin1String("info")) _showInfo();
  else if (value == QLatin1String("history")) _pane->openVersions();
  else if (value == QLatin1String("delete")) _deleteNote();
  // The rows done where they stand open nothing else: the keyboard goes back to the note.
  static const QStringList inPlace{QStringLiteral("make_task"), QStringLiteral("pin"), QStringLiteral("publish"),
                                   QStringLiteral("site"), QStringLiteral("copyid")};
  // The save-as-template and note info handlers are not in the list because they return the focus
  // themselves once their dialog closes; doing it here would take the keyboard while the dialog is
  // still up.
  if (inPlace.contains(value)) _core->refocusEditor();
}

void NoteActionsMenu::_viewOnSite() {
  const std::optional<QString> address = _commands->siteUrl();
  // A note without a site address is passed over silently; only a failed launch is reported.
  if (!address) return;
  if (!StandIns::urlLauncher().open(QUrl(*address))) _pane->snack(QStringLiteral("Could not open ") + *address);
}

void NoteActionsMenu::_deleteNote() {
  if (!_core->noteId() || _commands->deleting()) return;
  QPointer<NoteActionsMenu> self(this);
  // The id is copied so the answer can be held against the note open at that time: a yes given for
  // one note never trashes another.
  const QString id = *_core->noteId();
  confirmTrashNote(_pane, EditorCore::titleText(_core->markdown()), [self, id](bool yes) {
    // The note on screen may have changed while the dialog was open.
    if (!yes || !self || !self->_core || self->_core->noteId() != id) return;
    self->_commands->deleteConfirmed();
  });
}

// Copies the full id, unlike the Short ID row of the info card, which copies the text from
// shortIdText().
void NoteActionsMenu::_copyId() {
  if (!_core->noteId()) return;
  QGuiApplication::clipboard()->setText(*_core->noteId());
  _pane->snack(QStringLiteral("Note ID copied"));
}

void NoteActionsMenu::_saveAsTemplate() {
  const QString name = EditorCore::titleText(_core->markdown()).trimmed();
  QPointer<NoteActionsMenu> self(this);
  // A title that is blank after trimming is passed as no name at all, not as an empty one.
  showSaveNoteTemplateDialog(_pane, _core->markdown(), name.isEmpty() ? std::nullopt : std::optional<QString>(name),
                             [self](std::optional<NoteTemplate> saved) {
                               if (!self || !self->_paneShown()) return;
                               // `saved` is empty when no template was made; the message is then
                               // left out, but the focus still returns to the note.
                               if (saved) self->_pane->snack(QStringLiteral("Template “%1” saved").arg(saved->label));
                               if (self->_core) self->_core->refocusEditor();
                             });
}

void NoteActionsMenu::_showInfo() {
  const std::optional<Note> stored = _commands->storedNote();
  const QList<Note> backlinks = _commands->backlinks();
  NoteInfoInputs in;
  in.body = _core->markdown();
  // The stored title wins; a note with no stored record takes its title from the text in the
  // editor.
  in.title = stored ? stored->title : EditorCore::titleText(_core->markdown());
  in.tagCount = int(_core->tags().size());
  in.backlinkCount = int(backlinks.size());
  if (stored) {
    in.created = stored->createdAt;
    in.updated = stored->updatedAt;
    in.published = parseLocalInstant(stored->publishedAt);
    in.locationTime = parseLocalInstant(stored->locationAt);
    in.latitude = stored->lat;
    in.longitude = stored->lon;
  }
  in.noteId = _core->noteId();
  // Callbacks are filled in only for a saved note. The card reads their presence as permission, so
  // leaving one empty removes its row or makes it plain text.
  if (const std::optional<QString> id = _core->noteId()) {
    if (_backend) in.indexStatus = _backend->indexStatus(*id);
    // The callbacks hold guarded pointers and a copy of the id instead of `this`. They stay usable
    // after this menu object is gone, and an edit goes to the note the card was opened for even if
    // the pane has moved on.
    QPointer<EditorPane> pane(_pane);
    QPointer<NoteCommands> commands(_commands);
    const QString noteId = *id;
    in.openBacklinks = [pane] {
      if (pane) pane->openBacklinks();
    };
    // Puts the null test for the commands in one place and returns Futures::ready() when they are
    // gone. The inner lambdas may capture by reference because they are called before this
    // returns.
    auto guarded = [commands](auto call) {
      return commands ? call(*commands) : Futures::ready();
    };
    in.setCreated = [guarded, noteId](const QDateTime& local) {
      return guarded([&](NoteCommands& c) { return c.setCreated(noteId, local); });
    };
    in.setPublished = [guarded, noteId](const QDateTime& local) {
      return guarded([&](NoteCommands& c) { return c.setPublished(noteId, local); });
    };
    in.setLocation = [guarded, noteId](double lat, double lon) {
      return guarded([&](NoteCommands& c) { return c.setLocation(noteId, lat, lon); });
    };
    in.reindex = [guarded, noteId] { return guarded([&](NoteCommands& c) { return c.reindex(noteId); }); };
    in.reextract = [guarded, noteId] { return guarded([&](NoteCommands& c) { return c.reextract(noteId); }); };
  }
  if (!_paneShown()) return;
  QPointer<NoteActionsMenu> self(this);
  showNoteInfoPopup(_pane, std::move(in), [self] {
    if (self && self->_paneShown() && self->_core) self->_core->refocusEditor();
  });
}
