#include "app/state/editor_selection_loader.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include "app/data/local_store.h"
#include "app/models/new_note_context.h"
#include "app/services/app_prefs.h"
#include "app/state/app_appearance.h"
#include "app/state/editor_autosave.h"
#include "app/state/editor_core.h"
#include "app/state/editor_kept_saves.h"
#include "app/state/editor_store_reader.h"
#include "app/state/editor_tagging.h"
#include "app/state/workspace_controller.h"
#include "app/util/futures.h"

EditorSelectionLoader::EditorSelectionLoader(EditorCore* core) : QObject(core), _core(core) {}

EditorSelectionLoader::~EditorSelectionLoader() = default;

void EditorSelectionLoader::mountIfNeeded() {
  if (_core->_editorMounted) return;
  _core->_editorMounted = true;
  const AppearanceSpec appearance = _core->_appearance ? _core->_appearance->value() : AppAppearance::instance().value();
  _core->_appearanceKey = appearance.encode();
  const QString theme = appearance.isDark() ? QStringLiteral("dark") : QStringLiteral("light");
  QPointer<EditorSelectionLoader> self(this);
  // A note in the plain-text view stays out of the page.
  const QString markdown = _core->_plainView ? QString() : _core->_markdown;
  const QString json = _core->_plainView ? QString() : _core->_bodyJson;
  _core->_pageLoaded = markdown.isEmpty() && !json.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(markdown);
  _core->_bridge->callPage(
      QStringLiteral("mount"), {markdown, json, QString::fromLatin1(EditorMediaScheme::kMediaBase), theme},
      [self, appearance](const QVariant&) {
        if (!self) return;
        const QJsonObject payload =
            QJsonDocument::fromJson(QByteArray::fromStdString(appearance.toEditorPayload().dump())).object();
        self->_core->_bridge->callPage(QStringLiteral("setAppearance"), {payload}, [self](const QVariant&) {
          if (!self) return;
          self->_core->_bridge->callPage(QStringLiteral("setSpellcheck"), {AppPrefs::spellcheck().value()},
                                  [self](const QVariant&) {
                                    if (self) self->_afterMounted();
                                  });
        });
      });
}

void EditorSelectionLoader::onPageRenewed() {
  // What the old page held beyond its last report went with it; that report is saved as
  // any edit, and the new page is mounted with the open note once it is ready.
  _core->_editorMounted = false;
  _core->_collabActive = false;
  _core->_findOpen = false;
  _core->_titleHidden = false;
  _core->_coverGuard.reset();
  _core->_appearanceKey.clear();
  _core->_tagging->forgetPageLists();
  _core->_loadedKey.reset();
  _core->_pageLoaded.reset();
  _core->_activeMarks.clear();
  emit _core->message(QStringLiteral("The editor stopped responding and was reloaded."));
  emit _core->stateChanged();
}

void EditorSelectionLoader::_afterMounted() {
  _core->_loadedKey = QStringLiteral("init");
  _core->_syncCoverGuard();
  loadSelection();
}

void EditorSelectionLoader::loadSelection() {
  if (!_core->_editorReady || _core->_loadingSelection) return;
  _core->_loadingSelection = true;
  QPointer<EditorSelectionLoader> self(this);
  // The loop holds itself only weakly; the pending step's callback keeps it alive, so
  // it goes when it ends, when the editor goes, or when a step's callback is dropped.
  auto loop = std::make_shared<std::function<void()>>();
  *loop = [self, weak = std::weak_ptr<std::function<void()>>(loop)] {
    const auto again = weak.lock();
    if (!self || !again) return;
    self->_loadSelectionOnce([self, again](bool ok) {
      if (!self) return;
      if (ok && (!self->_core->_loadedKey || self->_core->selectionKey() != *self->_core->_loadedKey)) {
        (*again)();
        return;
      }
      self->_core->_loadingSelection = false;
      emit self->_core->selectionShown();
    });
  };
  (*loop)();
}

void EditorSelectionLoader::clearNoteState() {
  ++_core->_noteGeneration;
  _core->_noteId.reset();
  _core->_markdown.clear();
  _core->_savedMarkdown.clear();
  _core->_bodyJson.clear();
  _core->_savedKey.clear();
  _core->_slug.clear();
  _core->_published = false;
  _core->_tags.clear();
  _core->_status.reset();
  _core->_dueAtIso.reset();
  _core->_reminderAtIso.reset();
  _core->_priority = 0;
  _core->_pendingContext.reset();
  // The page still shows the old document, but it is nobody's note any more.
  _core->_pageHoldsNote = false;
  _core->_leavePlain();
}

void EditorSelectionLoader::_loadSelectionOnce(std::function<void(bool ok)> done) {
  _core->_cancelSaveTimers();
  if (_core->_collabActive) {
    // The live session belongs to the note being left: it ends here, and that note's
    // text, as the session left it, is saved like any edit.
    _core->_collabActive = false;
    _core->_bridge->callPage(QStringLiteral("stopCollab"));
  }
  _core->_switchingSelection = true;
  QPointer<EditorSelectionLoader> self(this);
  _afterPageKeys([self, done] {
    // A save the store makes wait does not hold the switch: once its text is in the
    // recovery file the next note is shown, and the write ends on its own.
    if (self) self->_core->_autosave->persist([self, done] {
    if (!self) return;
    self->_core->_switchingSelection = false;
    try {
      const QString key = self->_core->selectionKey();
      const std::optional<QString> selected = self->_core->_workspace ? self->_core->_workspace->selectedNoteId() : std::nullopt;
      const bool composing = self->_core->_workspace && self->_core->_workspace->composingNew();
      if (!selected && !composing) {
        self->_core->_loadedKey = key;
        self->_core->_veilKey = key;
        self->clearNoteState();
        emit self->_core->stateChanged();
        done(true);
        return;
      }
      if (!selected) return self->_showSelection(key, selected, std::nullopt, composing, done);
      self->_core->_pendingContext.reset();
      // The row, with its body and document JSON, is read off the GUI thread; the page
      // counts as showing the selection once it was sent the note.
      Futures::then(self->storeReader().note(*selected), self.data(),
                    [self, key, selected, composing, done](QFuture<std::optional<Note>> read) {
                      if (!self) return;
                      std::optional<Note> note;
                      try {
                        note = read.result();
                      } catch (const std::exception& error) {
                        qDebug().noquote() << QStringLiteral("editor: loading the note failed: ") +
                                                  QString::fromUtf8(error.what());
                        self->_core->_loadedKey = key;
                        self->_core->_veilKey = key;
                        return done(false);
                      }
                      self->_showSelection(key, selected, note, composing, done);
                    });
    } catch (const std::exception& error) {
      qDebug().noquote() << QStringLiteral("editor: loading the note failed: ") + QString::fromUtf8(error.what());
      done(false);
    }
  }, true);
  });
}

void EditorSelectionLoader::_afterPageKeys(std::function<void()> then) {
  if (!_core->_hooks.keysSentToPage || !_core->_pageHoldsNote || !_core->_bridge->pageReady()) return then();
  const qint64 sent = _core->_hooks.keysSentToPage() - _core->_keysBeforePage;
  QPointer<EditorSelectionLoader> self(this);
  const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + EditorCore::kKeysWaitMs;
  auto ask = std::make_shared<std::function<void()>>();
  // Each pending answer holds the asking; it goes with the last one.
  *ask = [self, sent, deadline, then, weak = std::weak_ptr<std::function<void()>>(ask)] {
    const auto again = weak.lock();
    if (!self || !again) return;
    self->_core->_bridge->callPage(QStringLiteral("keysSeen"), {}, [self, sent, deadline, then, again](const QVariant& seen) {
      if (!self) return;
      if (seen.toLongLong() >= sent || QDateTime::currentMSecsSinceEpoch() >= deadline) return then();
      QTimer::singleShot(5, self.data(), [again] { (*again)(); });
    });
  };
  (*ask)();
}

void EditorSelectionLoader::_showSelection(const QString& key, const std::optional<QString>& selected, const std::optional<Note>& note,
                                bool composing, std::function<void(bool ok)> done) {
  QPointer<EditorSelectionLoader> self(this);
  _core->_loadedKey = key;
  _core->_veilKey = key;
  QString markdown;
  QString json;
  QString title;
  bool published = false;
  QString slug;
  QStringList tags;
  std::optional<QString> status, due, reminder;
  qint64 priority = 0;
  if (selected) {
    if (note) {
      markdown = note->body.value_or(QString());
      json = note->bodyJson.value_or(QString());
      title = note->title;
      published = note->published;
      slug = note->slug;
      tags = note->tags;
      status = note->status;
      due = note->dueAtIso;
      reminder = note->reminderAtIso;
      priority = note->priority;
    }
  } else {
    WorkspaceController& ws = *self->_core->_workspace;
    NewNoteContext context = newNoteContextFor(ws.activeFilter(), ws.activeScope(), ws.activeTag());
    if (ws.composeStatus()) context.status = ws.composeStatus();
    self->_core->_pendingContext = context;
    markdown = ws.composeInitialBody().value_or(QStringLiteral("# "));
    if (context.tag) tags << *context.tag;
    for (const QString& extra : ws.composeExtraTags())
      if (!tags.contains(extra)) tags << extra;
    published = context.published;
    status = context.status;
    due = context.dueAtIso;
    ws.clearComposeSeeds();
  }
  self->_core->_noteId = selected;
  ++self->_core->_shownSerial;
  ++self->_core->_noteGeneration;
  self->_core->_title = title;
  self->_core->_markdown = self->_core->_savedMarkdown = markdown;
  // A save of this note the store refused is what the user last wrote: the page shows
  // it, and it stays unsaved until stored.
  if (const std::optional<UnsavedNotes::Entry> kept = self->_core->_kept->entry(self->_core->_openKey())) {
    markdown = self->_core->_markdown = kept->markdown;
    json.clear();
  }
  self->_core->_bodyJson = json;
  self->_core->_savedKey = EditorCore::contentSaveKey(markdown, json);
  self->_core->_published = published;
  self->_core->_slug = slug;
  self->_core->_tags = tags;
  self->_core->_status = status;
  self->_core->_dueAtIso = due;
  self->_core->_reminderAtIso = reminder;
  self->_core->_priority = priority;
  self->_core->_titleHidden = false;
  // Live editing belongs to the note it was started for.
  self->_core->_collabActive = false;
  self->_core->_pageHoldsNote = true;
  auto rest = [self, done, composing] {
    if (!self) return;
    self->_core->_bridge->callPage(QStringLiteral("setTags"), {EditorPageBridge::jsonList(self->_core->_tags)});
    self->_core->pushSuggestions();
    self->_core->_pushLinkedTasks([self, done, composing] {
      if (!self) return;
      auto finish = [self, done] {
        if (!self) return;
        emit self->_core->stateChanged();
        done(true);
      };
      if (!composing) {
        self->_core->maybeJoinCollab();
        return finish();
      }
      emit self->_core->dropAppFocusRequested();
      self->_core->_askFocus();
      self->_core->_bridge->callPage(QStringLiteral("focusTitle"), {}, [self, finish](const QVariant&) {
        if (!self) return;
        self->_core->_takeKeyboard();
        finish();
      });
    });
  };
  // The page runs its calls in order: the Markdown, the tags and the linked tasks go
  // together, and only the last answer is waited for. Document JSON may be refused and
  // replaced by the Markdown, so its answer comes first.
  if (markdown.isEmpty() && !json.trimmed().isEmpty()) return self->_core->_present(markdown, json, [rest](bool) { rest(); });
  self->_core->_present(markdown, json, {});
  rest();
}

EditorStoreReader& EditorSelectionLoader::storeReader() {
  if (!_reader) _reader = std::make_unique<EditorStoreReader>(_core->_localStore->filePath());
  return *_reader;
}

void EditorSelectionLoader::handleSynced(std::function<void()> done) {
  QPointer<EditorSelectionLoader> self(this);
  _maybeReloadOpenNote([self, done] {
    if (!self) return;
    auto finish = [self, done] {
      if (!self) return;
      emit self->_core->reloaded();
      if (done) done();
    };
    if (self->_core->_shown) self->_core->_pushLinkedTasks(finish);
    else finish();
  });
}

void EditorSelectionLoader::_maybeReloadOpenNote(std::function<void()> done) {
  if (!_core->_noteId || !_core->_pageHoldsNote) return done();
  if (_core->_plainEdited || _core->_markdown != _core->_savedMarkdown) return done();
  if (_core->_lastEditAt && _core->_lastEditAt->msecsTo(_core->_clockNow()) < EditorCore::kReloadQuietMs) return done();
  // A save under way holds text the store does not have yet.
  if (_core->_autosave->saving() || _core->_saveTimer.isActive()) return done();
  std::optional<Note> note;
  try {
    note = _core->_localStore->getNote(*_core->_noteId);
  } catch (const std::exception&) {
    return done();
  }
  if (!note) return done();
  const QString markdown = note->body.value_or(QString());
  const QString json = note->bodyJson.value_or(QString());
  const QString key = EditorCore::contentSaveKey(markdown, json);
  if (key == _core->_savedKey) return done();
  if (markdown == _core->_markdown && json == _core->_bodyJson) return done();
  const QString pageText = _core->_markdown;
  _core->_markdown = _core->_savedMarkdown = markdown;
  _core->_bodyJson = json;
  _core->_savedKey = key;
  const QString forNote = *_core->_noteId;
  QPointer<EditorSelectionLoader> self(this);
  const Note loaded = *note;
  // The page refuses the new version when the user did anything in it since the app last
  // heard: their text wins, and the next save stores it. The plain-text view takes it at once.
  _core->_present(markdown, json, [self, done, loaded, forNote, pageText](bool applied) {
    if (!self) return;
    if (!applied) {
      if (self->_core->_noteId == forNote) self->_core->_keepPageText(pageText);
      return done();
    }
    self->_core->_bridge->callPage(QStringLiteral("setTags"), {EditorPageBridge::jsonList(loaded.tags)}, [self, done, loaded](const QVariant&) {
      if (!self) return;
      self->_core->_pushLinkedTasks([self, done, loaded] {
        if (!self) return;
        if (self->_core->_shown) {
          self->_core->_published = loaded.published;
          self->_core->_slug = loaded.slug;
          self->_core->_tags = loaded.tags;
          self->_core->_status = loaded.status;
          self->_core->_dueAtIso = loaded.dueAtIso;
          self->_core->_reminderAtIso = loaded.reminderAtIso;
          self->_core->_priority = loaded.priority;
          self->_core->_title = loaded.title;
          emit self->_core->stateChanged();
        }
        done();
      });
    });
  }, _core->_pageInput);
}
