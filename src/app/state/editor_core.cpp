/*
 * Holds the open note's text and fields and moves them between the page, the plain-text view and
 * the store. An edit in either view marks the state as changed and starts two timers; whichever
 * fires first leads through persistNote() to the autosave part. A change in the workspace is
 * judged by its data revision and selection key, and leads to a reload of the open note, a load of
 * another, or just a refresh of the pane. The page answers asynchronously, so callbacks that touch
 * the core after a wait hold a guarded pointer and test it first.
 */
#include "app/state/editor_core.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QDebug>
#include <QException>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <utility>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/data/store_error.h"
#include "app/models/note_link.h"
#include "app/services/app_prefs.h"
#include "app/services/linked_tasks.h"
#include "app/services/media_links.h"
#include "app/services/reminders.h"
#include "app/state/app_appearance.h"
#include "app/state/editor_autosave.h"
#include "app/state/editor_kept_saves.h"
#include "app/state/editor_page_handlers.h"
#include "app/state/editor_selection_loader.h"
#include "app/state/editor_store_reader.h"
#include "app/state/editor_tagging.h"
#include "app/state/live_collaboration.h"
#include "app/state/unsaved_notes.h"
#include "app/state/workspace_controller.h"
#include "app/util/tag_rules.h"
#include "app/util/user_presses.h"

EditorCore::EditorCore(std::shared_ptr<LocalStore> store, WorkspaceController* workspace, CorvelClient* client,
                       Observable<AppearanceSpec>* appearance, Hooks hooks, QObject* parent)
    : QObject(parent),
      _localStore(std::move(store)),
      _workspace(workspace),
      _client(client),
      _appearance(appearance),
      _hooks(std::move(hooks)) {
  // The bridge comes first because the live session is built on it and the connections below need
  // it.
  _bridge = new EditorPageBridge(this);
  _live = new LiveCollaboration(client, _bridge, this);
  _saveTimer.setSingleShot(true);
  _saveTimer.setInterval(kSaveDelayMs);
  _saveDeadline.setSingleShot(true);
  _saveDeadline.setInterval(kSaveMaxWaitMs);
  _autoTagTimer.setSingleShot(true);
  _autoTagTimer.setInterval(kAutoTagDelayMs);
  connect(&_saveTimer, &QTimer::timeout, this, [this] { persistNote(); });
  connect(&_saveDeadline, &QTimer::timeout, this, [this] {
    // The pause timer may still be running when the deadline fires; stopped here, it does not ask
    // for a second save of the same edits.
    _saveTimer.stop();
    persistNote();
  });
  // `_tagging` is still null at this point; the timer fires from the event loop, after the
  // constructor has set it.
  connect(&_autoTagTimer, &QTimer::timeout, this, [this] { _tagging->autoTagFromBody(_markdown, false); });
  _autosave = new EditorAutosave(this);
  _loader = new EditorSelectionLoader(this);
  _tagging = new EditorTagging(this);
  // The kept saves get functions, not values, so each call sees the current writer and the current
  // note. The second function tells whether a key belongs to the note that is open and that the
  // page really holds; during a load it answers no.
  _kept = new EditorKeptSaves(
      _localStore, [this]() -> NoteSaveWriter& { return _autosave->writer(); },
      [this](const QString& key) { return key == _openKey() && _pageHoldsNote; }, this);
  _kept->setWriting([this](const QString& key) { return _autosave->writing(key); });
  connect(_kept, &EditorKeptSaves::changed, this, &EditorCore::stateChanged);
  connect(_kept, &EditorKeptSaves::openNoteDue, this, [this] {
    // While a live session is active, a due retry does not start a save of the open note from
    // here.
    if (!_collabActive) persistNote();
  });
  connect(_kept, &EditorKeptSaves::stored, this, [this](bool retried) {
    _kick();
    if (retried) _bump();
  });
  EditorPageHandlers::install(this);
  connect(_bridge, &EditorPageBridge::pageRenewed, _loader, &EditorSelectionLoader::onPageRenewed);
  // An answer meant for a page that went would reach its successor under a call id of
  // its own.
  connect(_bridge, &EditorPageBridge::pageLost, this, [this] { _linkAsk.reset(); });
  connect(_bridge, &EditorPageBridge::pageRenewed, this, [this] { _linkAsk.reset(); });
  _bridge->watchResponsiveness(kPagePingMs, kPageStuckPings);

  if (_workspace) {
    _noteId = _workspace->selectedNoteId();
    // The current revision counts as seen, so the first change signal is not taken for a change in
    // the store's data unless the revision has moved.
    _seenRevision = _workspace->dataRevision();
    connect(_workspace, &WorkspaceController::changed, this, &EditorCore::_onWorkspace);
    _workspace->blurEditorHandler.set([this] { blurEditor(); }, this);
  }
  connect(&AppPrefs::spellcheck(), &ObservableBase::changed, this, [this] {
    if (_editorMounted) _bridge->callPage(QStringLiteral("setSpellcheck"), {AppPrefs::spellcheck().value()});
  });
  if (_appearance) connect(_appearance, &ObservableBase::changed, this, &EditorCore::_pushAppearance);
  // An edit typed just before quitting, or before the session ends, still reaches the store.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { flushBeforeQuit(); });
  if (qGuiApp) connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { flushBeforeQuit(); });
}

EditorCore::~EditorCore() {
  // No timer may start a save or a tagging run while the parts below are being taken down.
  _cancelSaveTimers();
  _autoTagTimer.stop();
  if (_workspace) {
    _workspace->blurEditorHandler.clearIfOwner(this);
    // Told after the pane is gone, as the next turn of the loop.
    QPointer<WorkspaceController> workspace = _workspace;
    // The queued call runs when this core no longer exists, so it captures a guarded pointer to
    // the workspace and nothing of the core.
    QMetaObject::invokeMethod(workspace, [workspace] {
      if (workspace) workspace->setEditorFocused(false);
    }, Qt::QueuedConnection);
  }
  // The parts go before the page and the live session, while the core is whole: a read
  // or a write they wait for ends first.
  delete _kept;
  delete _tagging;
  delete _loader;
  delete _autosave;
}

void EditorCore::start() { _bridge->load(); }

void EditorCore::plainEdited() {
  // A change reported after the plain-text view was left must not mark the page's note as edited.
  if (!_plainView) return;
  // Sets a flag without fetching the text: the note is large, and copying it at each key press
  // would be costly. _pullPlainText() takes it over later.
  _plainEdited = true;
  _lastEditAt = _clockNow();
  ++_editSerial;
  _scheduleSave();
}

// ---- rules ------------------------------------------------------------------------------

QString EditorCore::contentSaveKey(const QString& markdown, const QString& bodyJson) {
  // The prefixes keep the two kinds apart: the JSON "{}" gives "j:{}", the Markdown "{}" gives
  // "m:{}". Markdown is not trimmed, so a trailing space there makes a different key, while blanks
  // around the JSON do not.
  const QString json = bodyJson.trimmed();
  if (!json.isEmpty()) return QStringLiteral("j:") + json;
  return QStringLiteral("m:") + markdown;
}

// The character limit is exclusive and the line limit inclusive: 204,800 characters pass the first
// test and 204,801 do not, while 1,999 line breaks stay in the page and 2,000 do not. The size is
// compared before counting because a text shorter than 2,000 characters cannot hold that many
// breaks.
bool EditorCore::tooLargeForPage(const QString& markdown) {
  if (markdown.size() > kPageLimitChars) return true;
  return markdown.size() >= kPageLimitLines && markdown.count(QLatin1Char('\n')) >= kPageLimitLines;
}

// The "#"-run is removed before trimming and must stand at the very start of the line: "## Plan"
// gives "Plan", but " # Plan" gives "# Plan". A line of "###" alone becomes empty and is skipped.
QString EditorCore::titleText(const QString& markdown) {
  static const QRegularExpression heading(QStringLiteral("^#{1,6}\\s*"));
  // Line by line up to the first that is not blank: the note may be megabytes long.
  for (qsizetype from = 0; from <= markdown.size();) {
    qsizetype end = markdown.indexOf(QLatin1Char('\n'), from);
    // The last line has no line break and ends with the text; `from` then becomes size + 1 and the
    // loop stops. An empty text takes one such round and gives "Untitled".
    if (end < 0) end = markdown.size();
    QString text = markdown.mid(from, end - from);
    text.remove(heading);
    text = text.trimmed();
    if (!text.isEmpty()) return text;
    from = end + 1;
  }
  return QStringLiteral("Untitled");
}

// Names what the workspace has selected, which during a switch can differ from the note named by
// _openKey(). The serial tells one new note from the next: "new:3" and "new:4" are two selections,
// although neither has an id.
QString EditorCore::selectionKey() const {
  if (!_workspace) return QStringLiteral("empty");
  if (_workspace->selectedNoteId()) return QStringLiteral("note:") + *_workspace->selectedNoteId();
  if (_workspace->composingNew()) return QStringLiteral("new:") + QString::number(_workspace->composeSerial());
  return QStringLiteral("empty");
}

void EditorCore::_kick() { runOrNot(_hooks.kickAfterLocalWrite); }

void EditorCore::_bump() {
  if (_workspace) _workspace->bumpRevision();
}

// ---- mount and load --------------------------------------------------------------------------

void EditorCore::_pushAppearance() {
  // Returns before the key is recorded, so an appearance that could not be sent yet is still sent
  // by a later call.
  if (!_editorMounted || !_appearance) return;
  const QString key = _appearance->value().encode();
  if (key == _appearanceKey) return;
  _appearanceKey = key;
  _bridge->callPage(QStringLiteral("setAppearance"),
                    {QJsonDocument::fromJson(QByteArray::fromStdString(_appearance->value().toEditorPayload().dump())).object()});
}

void EditorCore::_syncCoverGuard() {
  if (!_workspace || !_editorMounted) return;
  const bool cover = _workspace->activeCover().has_value();
  // The guard is empty until something was sent, so the first call goes out even when there is no
  // cover; later ones go out on a change.
  if (!_coverGuard || *_coverGuard != cover) setCoverPointerGuard(cover);
}

// Sorts a workspace change by two questions: whether the store's data moved on (the revision) and
// whether another note was selected (the key). Tags are refreshed for the first even when the
// selection stays.
void EditorCore::_onWorkspace() {
  if (!_workspace) return;
  const bool revised = _workspace->dataRevision() != _seenRevision;
  if (revised) {
    _seenRevision = _workspace->dataRevision();
    _tagging->refreshFromStore();
  }
  _syncCoverGuard();
  // Does not start a load when the selection is already shown or while another load runs; the pane
  // is still told, as other workspace state may have changed.
  if ((_loadedKey && selectionKey() == *_loadedKey) || _loadingSelection) {
    // The store's text of the open note may have been rewritten (a tag renamed in it):
    // unless the page takes it, the next edit stores the older text over it.
    if (revised && !_loadingSelection) _loader->reloadOpenNote();
    emit stateChanged();
    return;
  }
  _loader->loadSelection();
}

void EditorCore::setCoverPointerGuard(bool cover) {
  // Recorded here as well as sent, so a direct call also keeps _syncCoverGuard() from sending the
  // same value again.
  _coverGuard = cover;
  _bridge->callPage(QStringLiteral("setCoverPointerGuard"), {cover});
}

void EditorCore::_sendDoc(const QString& markdown, const QString& json, std::function<void(bool applied)> done,
                          std::optional<qint64> seen) {
  QPointer<EditorCore> self(this);
  auto after = [self, done](const QVariant& answer) {
    if (!self) return;
    // The page answers "stale" when it refuses a document; any other answer counts as taken.
    const bool refused = answer.toString() == QLatin1String("stale");
    // Refused: the page still holds the user's text, not the one sent.
    if (refused) self->_pageLoaded.reset();
    if (done) done(!refused);
  };
  auto args = [seen](const QString& text) {
    QJsonArray out{text};
    // JSON numbers are doubles, which hold whole counts exactly up to 2^53.
    if (seen) out.append(double(*seen));
    return out;
  };
  // The Markdown holds over the document JSON: it is what syncs and what other devices
  // read, and the page keeps its blocks' own source only when it loads the Markdown.
  if (!markdown.isEmpty() || json.trimmed().isEmpty()) {
    // Set before the page answers; `after` clears it again on a refusal. Two empty texts also come
    // this way, which is how _present() empties the page.
    _pageLoaded = markdown;
    return _bridge->callPage(QStringLiteral("setDoc"), args(markdown), after);
  }
  // Reached with empty Markdown and a JSON that is not blank. The page then holds no Markdown
  // source, so none is recorded.
  _pageLoaded.reset();
  _bridge->callPage(QStringLiteral("setJSONDoc"), args(json), [self, markdown, after, args](const QVariant& loaded) {
    if (!self) return;
    // A document JSON the page cannot read: the note's Markdown is shown instead.
    if (loaded.typeId() == QMetaType::Bool && !loaded.toBool()) {
      self->_pageLoaded = markdown;
      self->_bridge->callPage(QStringLiteral("setDoc"), args(markdown), after);
      return;
    }
    after(loaded);
  });
}

void EditorCore::_notePageInput(const QJsonValue& count) {
  // Takes the larger count, so a late report cannot turn it back: after 7, a reported 5 leaves 7.
  // Anything but a number is ignored.
  if (count.isDouble()) _pageInput = std::max(_pageInput, qint64(count.toDouble()));
}

void EditorCore::_keepPageText(const QString& pageText) {
  // The user's text in the page is newer than the one the app meant to show: it stays,
  // and the next save stores it over what the store holds.
  _markdown = pageText;
  // contentSaveKey() gives at least a prefix, so an empty key equals no content and this text
  // cannot pass for already saved.
  _savedKey.clear();
  _lastEditAt = _clockNow();
  ++_editSerial;
  if (_pageHoldsNote) _scheduleSave();
}

// Chooses the view for a note's text. On the plain-text path `done` reports on the empty document
// sent to the page, and `seen` is not passed on, so the page cannot refuse to be emptied because
// of later input.
void EditorCore::_present(const QString& markdown, const QString& json, std::function<void(bool)> done,
                          std::optional<qint64> seen) {
  if (!_hooks.showPlain || !tooLargeForPage(markdown)) {
    _leavePlain();
    return _sendDoc(markdown, json, std::move(done), seen);
  }
  _plainView = true;
  _plainEdited = false;
  // Find is the page's: its bar closes, as it would find nothing of this note.
  if (_findOpen) {
    _findOpen = false;
    _bridge->callPage(QStringLiteral("searchClear"));
  }
  _hooks.showPlain(markdown);
  // The page lets go of the note it showed: nothing typed there belongs to this one.
  _sendDoc(QString(), QString(), std::move(done));
}

// Clears the edit flag without fetching the text, so an edit that must survive has to be taken
// over by _pullPlainText() before this runs.
void EditorCore::_leavePlain() {
  if (!_plainView) return;
  _plainView = false;
  _plainEdited = false;
  if (_hooks.showPlain) _hooks.showPlain(std::nullopt);
}

void EditorCore::_pullPlainText() {
  // The flag makes repeated calls cheap: the text is copied once per batch of edits, and without
  // edits `_markdown` stays as it is.
  if (!_plainView || !_plainEdited || !_hooks.plainText) return;
  _plainEdited = false;
  _markdown = _hooks.plainText();
}

void EditorCore::_pushLinkedTasks(std::function<void()> done) {
  QPointer<EditorCore> self(this);
  try {
    // The page shows no linked tasks of a note it does not hold.
    pushLinkedTasks(_bridge, *_localStore, _plainView ? QString() : _markdown, [self, done](const QVariant&) {
      if (self && done) done();
    });
  } catch (const StoreError& error) {
    qDebug().noquote() << QStringLiteral("editor: linked tasks failed: ") + QString::fromUtf8(error.what());
    // A failed read of the store still runs `done`, so steps waiting for the linked tasks go on
    // without them.
    if (done) done();
  }
}

void EditorCore::maybeJoinCollab() {
  if (!_noteId || _collabActive || !_pageHoldsNote || _plainView) return;
  QPointer<EditorCore> self(this);
  const QString forNote = *_noteId;
  // Joining takes time, and the user may switch notes meanwhile. The function handed over lets the
  // live part ask whether the same note is still open, held by the page and without a session.
  _live->maybeJoin(forNote, [self, forNote] {
    return self && self->_noteId == forNote && self->_pageHoldsNote && !self->_collabActive;
  });
}

// ---- autosave ----------------------------------------------------------------------------------

void EditorCore::_onEditorChanged(const QString& markdown) {
  _markdown = markdown;
  _lastEditAt = _clockNow();
  ++_editSerial;
  _autoTagTimer.start();
  _scheduleSave();
}

void EditorCore::_scheduleSave() {
  // Restarting the pause timer postpones the save with each change, while the deadline keeps
  // running from the first. With a change every 300 ms the 700 ms pause does not run out, and the
  // deadline saves 2,000 ms after the first change.
  _saveTimer.start();
  if (!_saveDeadline.isActive()) _saveDeadline.start();
  // A save in progress, or a refused one kept for this note, can delay the next write, so the
  // autosave part is told of the new edit as well.
  if (_autosave->saving() || _kept->entry(_openKey())) _autosave->holdSoon();
}

void EditorCore::_cancelSaveTimers() {
  // Both have to stop: a deadline left running would still start a save after the pause was
  // cancelled.
  _saveTimer.stop();
  _saveDeadline.stop();
}

std::optional<QString> EditorCore::noteAwaitingMedia(const QString& pendingPath) const {
  return _pendingMedia.noteAwaiting(pendingPath);
}

bool EditorCore::settleStoredMedia(const QString& pendingPath, const QString& finalUrl, const QString& finalEmbed) {
  const EditorPendingMedia::Settled settled = _pendingMedia.settle(*_localStore, pendingPath, finalUrl, finalEmbed);
  if (settled == EditorPendingMedia::Settled::stored) {
    _kick();
    _bump();
  }
  // True means a stored note was waiting, not that it was written; the kick and the new revision
  // above follow a write only.
  return settled != EditorPendingMedia::Settled::noNote;
}

// Built from the note shown, not from the workspace's selection, so an edit made just before a
// switch is still filed under its own note.
QString EditorCore::_openKey() const {
  return _noteId ? QStringLiteral("note:") + *_noteId : QStringLiteral("new:") + QString::number(_shownSerial);
}

bool EditorCore::saveFailing() const { return _kept->failing(); }

bool EditorCore::unsavedKeptInFile() const { return _kept->keptInFile(); }

bool EditorCore::libraryReadOnly() const { return _kept->libraryReadOnly(); }

bool EditorCore::unsavedKeptElsewhere() const { return _kept->keptElsewhere(); }

void EditorCore::persistNote(std::function<void()> done) { _autosave->persist(std::move(done)); }

void EditorCore::flushPendingEdit() { _autosave->flush(std::nullopt); }

void EditorCore::addTag(const QString& tag, std::function<void()> done) { _tagging->addTag(tag, std::move(done)); }

void EditorCore::removeTag(const QString& tag, std::function<void()> done) { _tagging->removeTag(tag, std::move(done)); }

void EditorCore::applyTags(const QStringList& tags, std::function<void()> done) { _tagging->applyTags(tags, std::move(done)); }

void EditorCore::pushSuggestions() { _tagging->pushSuggestions(); }

void EditorCore::openTags() { _tagging->openTags(); }

void EditorCore::handleSynced(std::function<void()> done) { _loader->handleSynced(std::move(done)); }

void EditorCore::flushBeforeQuit(int boundMs) { _autosave->flushBeforeQuit(boundMs); }

bool EditorCore::saving() const { return _autosave->saving(); }

void EditorCore::replaceDocument(const QString& markdown, std::function<void()> done) {
  _markdown = markdown;
  // contentSaveKey() prefers the JSON, so the old document's JSON would hide the new Markdown if
  // it stayed.
  _bodyJson.clear();
  // The page answers in order: the save's question comes after the new document.
  _present(markdown, {}, {});
  emit stateChanged();
  persistNote(std::move(done));
}

// ---- reload after a sync ---------------------------------------------------------------------------

// ---- tags and suggestions ------------------------------------------------------------------------

// ---- focus and commands ----------------------------------------------------------------------------

void EditorCore::cmd(const QString& name) {
  // The formatting commands are the page's: the plain-text view has none.
  if (_plainView) return;
  // Notes the counts before the page is asked. Without this, _takeKeyboard() would compare with an
  // older request and report clicks made long before as a move.
  _askFocus();
  _bridge->callPage(QStringLiteral("cmd"), {name});
  _takeKeyboard();
}

void EditorCore::_askFocus() {
  _focusAskedAt = userPressCount();
  _movesAtAsk = _keyboardMoves();
}

bool EditorCore::_mayTakeKeyboard() const {
  // Without the hook the answer is yes. Otherwise the hook learns whether either count changed:
  // asked at 12 presses and now at 13, it gets true and can leave the keyboard where the user put
  // it.
  return !_hooks.mayTakeKeyboard ||
         _hooks.mayTakeKeyboard(userPressCount() != _focusAskedAt || _keyboardMoves() != _movesAtAsk);
}

void EditorCore::_takeKeyboard() {
  if (_mayTakeKeyboard()) runOrNot(_hooks.focusEditorNative);
}

void EditorCore::attach() { emit attachRequested(); }

// Reads a JSON text: {"count":5,"index":2} gives (5, 2), and a missing key counts as 0, so
// {"count":5} gives (5, 0). A value that is not a number voids the whole answer, and fractions are
// cut off, 2.9 becoming 2.
std::pair<int, int> EditorCore::searchAnswer(const QVariant& reply) {
  if (reply.typeId() != QMetaType::QString) return {0, 0};
  const QJsonDocument json = QJsonDocument::fromJson(reply.toString().toUtf8());
  if (!json.isObject()) return {0, 0};
  const QJsonObject object = json.object();
  int values[2] = {0, 0};
  const char* keys[2] = {"count", "index"};
  for (int i = 0; i < 2; ++i) {
    const QJsonValue v = object.value(QLatin1String(keys[i]));
    if (v.isUndefined()) continue;
    if (!v.isDouble()) return {0, 0};
    values[i] = int(std::trunc(v.toDouble()));
  }
  return {values[0], values[1]};
}

void EditorCore::searchEval(const QString& function, const QJsonArray& args, std::function<void(int, int)> done) {
  _bridge->callPage(function, args, [done = std::move(done)](const QVariant& reply) {
    const auto [count, index] = searchAnswer(reply);
    if (done) done(count, index);
  });
}

void EditorCore::closeFind() {
  // Sent even when the bar counts as closed, so matches left in the page go too; the pane is told
  // only when the state really changes.
  _bridge->callPage(QStringLiteral("searchClear"));
  if (_shown && _findOpen) {
    _findOpen = false;
    emit stateChanged();
  }
  refocusEditor();
}

void EditorCore::refocusEditor(std::function<void()> done) {
  // The plain-text view takes the focus at once, so `done` runs before this returns; on the page's
  // path it waits for the answer.
  if (_plainView && _hooks.focusPlain) {
    _hooks.focusPlain();
    return runOrNot(done);
  }
  QPointer<EditorCore> self(this);
  // Taken before the page is asked, so a click made while its answer is awaited counts as a move
  // and can keep the keyboard from being pulled back.
  _askFocus();
  _bridge->callPage(QStringLiteral("refocusEditor"), {}, [self, done](const QVariant&) {
    if (!self) return;
    self->_takeKeyboard();
    runOrNot(done);
  });
}

bool EditorCore::canCopyLinkFromMenu() const { return _noteId.has_value() && _client && _client->isConfigured(); }

void EditorCore::setPublication(bool published, const QString& slug) {
  _published = published;
  _slug = slug;
  emit stateChanged();
}

void EditorCore::answerLinkAddress(const std::optional<QString>& address) {
  if (!_linkAsk) return;
  // Empties the question before replying, so it is answered once at most, and a new question
  // opened during the reply is not wiped out.
  const EditorPageBridge::Reply reply = *std::exchange(_linkAsk, std::nullopt);
  reply(address ? QJsonValue(*address) : QJsonValue(QJsonValue::Null));
}

void EditorCore::blurEditor() { _bridge->callPage(QStringLiteral("blurEditor")); }

void EditorCore::onNoteDeleted() {
  // A save still waiting on a timer would otherwise run for the note that was just deleted.
  _cancelSaveTimers();
  _autoTagTimer.stop();
  // What the deleted note held unsaved goes with it, and is not restored as a note.
  _kept->forget(_openKey());
  // Recorded while the counter still belongs to the deleted note, before its state is cleared, so
  // that a write of it ending later can be recognised.
  _deletedGenerations.insert(_noteGeneration);
  _loader->clearNoteState();
  emit stateChanged();
  if (_workspace) {
    _workspace->clearSelection();
    _workspace->bumpRevision();
  }
}

void EditorCore::setTask(const std::optional<QString>& status, const std::optional<QString>& dueIso,
                         const std::optional<QString>& reminderIso, std::optional<qint64> priority,
                         std::function<void()> done) {
  if (!_noteId) {
    // A note being composed is stored first; a blank one is not, and stays no task.
    QPointer<EditorCore> self(this);
    return persistNote([self, status, dueIso, reminderIso, priority, done] {
      // This test ends the recursion: a blank note has no id after the save either, and calling
      // setTask() again would ask for another save without end.
      if (!self || !self->_noteId) return runOrNot(done);
      self->setTask(status, dueIso, reminderIso, priority, done);
    });
  }
  // No status is not the same as "inbox": without one, the given due time and reminder are kept.
  const bool inbox = status == QLatin1String("inbox");
  const std::optional<QString> due = inbox ? std::nullopt : dueIso;
  const std::optional<QString> reminder = inbox ? std::nullopt : reminderIso;
  // A given 0 is a value and replaces the present priority; only a missing one keeps it.
  const qint64 nextPriority = priority.value_or(_priority);
  try {
    // The store is written before the fields change, so after a failure the pane still shows what
    // was shown before and the user gets a message.
    _localStore->setNoteTaskLocal(*_noteId, status, due, reminder, nextPriority);
  } catch (const std::exception& error) {
    qDebug().noquote() << QStringLiteral("editor: storing the task failed: ") + QString::fromUtf8(error.what());
    emit message(QStringLiteral("Could not save the task."));
    return runOrNot(done);
  }
  _kick();
  // Runs after the write, so the reminders are matched against the stored new times.
  Reminders::instance().reconcile(_localStore);
  // With the editor not shown the task is stored all the same, but the fields, the pane and the
  // revision are left alone.
  if (_shown) {
    _status = status;
    _dueAtIso = due;
    _reminderAtIso = reminder;
    _priority = nextPriority;
    emit stateChanged();
    _bump();
  }
  runOrNot(done);
}
