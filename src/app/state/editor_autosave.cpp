#include "app/state/editor_autosave.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "app/data/local_store.h"
#include "app/services/location_capture.h"
#include "app/state/editor_kept_saves.h"
#include "app/state/editor_tagging.h"
#include "app/state/note_save_writer.h"
#include "app/state/workspace_controller.h"
#include "app/util/futures.h"
#include "app/util/tag_rules.h"

EditorAutosave::EditorAutosave(EditorCore* core) : QObject(core), _core(core) {
  _holdTimer.setSingleShot(true);
  _holdTimer.setInterval(kHoldMs);
  connect(&_holdTimer, &QTimer::timeout, this, &EditorAutosave::_holdUnstored);
}

EditorAutosave::~EditorAutosave() = default;

void EditorAutosave::persist(std::function<void()> done, bool handOff) {
  if (done && handOff) {
    auto once = std::make_shared<std::function<void()>>(std::move(done));
    _handOffs << once;
    done = [once] {
      if (const auto go = std::exchange(*once, {})) go();
    };
  }
  if (done) _saveWaiters << std::move(done);
  if (_saving) {
    // One save at a time; what changed meanwhile is saved right after.
    _saveAgain = true;
    return;
  }
  _runPersist();
}

void EditorAutosave::_runPersist() {
  _saving = true;
  _saveAgain = false;
  // This save takes every change so far: the longest wait starts again at the next one.
  _core->_saveDeadline.stop();
  holdSoon();
  _runningWaiters = std::move(_saveWaiters);
  _saveWaiters.clear();
  // Nothing to save unless the page shows the open note (or the note being composed).
  if (_core->_collabActive || !_core->_editorReady || !_core->_pageHoldsNote) return _finishPersist();
  const bool isNew = !_core->_noteId.has_value();
  const quint64 loadedSerial = _core->_editSerial;
  if (_core->_plainView) {
    // The plain-text view answers at once, with the whole note; its text is all of it,
    // so the document JSON stored with the page's older version goes.
    _core->_pullPlainText();
    return _storeText(_core->_markdown, QString(), isNew, loadedSerial, true);
  }
  QPointer<EditorAutosave> self(this);
  const std::optional<QString> forNote = _core->_noteId;
  // While the page holds the saved Markdown it loaded, a document the user left as it was
  // comes back as {"same": true}: nothing of it is written, sent or parsed.
  const std::optional<QString> pageLoaded = _core->_pageLoaded && *_core->_pageLoaded == _core->_savedMarkdown ? _core->_pageLoaded : std::nullopt;
  const QJsonArray ask = pageLoaded ? QJsonArray{true} : QJsonArray{};
  _core->_bridge->callPage(QStringLiteral("getDocPair"), ask, [self, isNew, forNote, loadedSerial, pageLoaded](const QVariant& reply) {
    if (!self) return;
    // The note on screen changed while the page was asked (a delete): its text is stale.
    if (!self->_core->_pageHoldsNote || self->_core->_noteId != forNote || self->_core->_collabActive) return self->_finishPersist();
    QString markdown = self->_core->_markdown;
    QString json;
    const QString answer = reply.toString();
    const bool same = answer == QLatin1String(R"({"same":true})");
    if (same && pageLoaded) markdown = *pageLoaded;
    const QJsonDocument doc = same ? QJsonDocument() : QJsonDocument::fromJson(answer.toUtf8());
    if (doc.isObject()) {
      const QJsonObject pair = doc.object();
      const bool mdOk = !pair.contains("md") || pair.value("md").isString();
      if (mdOk) {
        if (pair.value("md").isString()) markdown = pair.value("md").toString();
        if (pair.value("json").isString()) json = pair.value("json").toString();
      }
    }
    self->_storeText(markdown, json, isNew, loadedSerial, false);
  });
}

void EditorAutosave::_storeText(QString markdown, QString json, bool isNew, quint64 loadedSerial, bool dropJson) {
  QString withPending;
  markdown = EditorPendingMedia::storableBody(markdown, &json, &withPending);
  if (!withPending.isEmpty()) _core->_bodyJson.clear();
  if (markdown == _core->_savedMarkdown) {
    _core->_kept->forget(_core->_openKey());
    // What is stored is this text without its provisional embeds, if it has any.
    if (_core->_noteId) _core->_pendingMedia.remember(*_core->_noteId, withPending);
    if (!json.isEmpty()) _core->_bodyJson = json;
    // The page may still owe a change it reported: keep what the app was told.
    return _finishPersist();
  }
  if (isNew && isBlankNote(markdown)) {
    _core->_kept->forget(_core->_openKey());
    return _finishPersist();
  }
  _core->_autoTagTimer.stop();
  if (!json.isEmpty() || dropJson) _core->_bodyJson = json;
  // A change reported after the page answered is newer than this text: keep it.
  if (_core->_editSerial == loadedSerial) _core->_markdown = markdown;
  QPointer<EditorAutosave> self(this);
  auto write = [self, markdown, json, isNew, withPending, dropJson] {
    if (!self) return;
    self->_captureLocation(isNew, [self, markdown, json, isNew, withPending, dropJson](std::optional<EditorCore::Position> position) {
      if (self) self->_writeNote(markdown, json, isNew, position, withPending, dropJson);
    });
  };
  if (!EditorCore::tooLargeForPage(markdown)) {
    _core->_tagging->autoTagFromBody(markdown, true);
    return write();
  }
  // The hashtag scan of a note this large takes a good part of a second: it runs off the
  // GUI thread, and the note is written with the tags it found.
  Futures::then(QtConcurrent::run([markdown] { return extractCommittedHashtags(markdown, true); }), this,
                [self, write](QStringList hashtags) {
                  if (!self) return;
                  self->_core->_tagging->addHashtags(hashtags);
                  write();
                });
}

void EditorAutosave::_captureLocation(bool isNew, std::function<void(std::optional<EditorCore::Position>)> done) {
  if (_core->_hooks.captureLocation) return _core->_hooks.captureLocation(isNew, std::move(done));
  // The place of the edit, when the user keeps locations: from the location service.
  Futures::then(maybeCaptureLocation(isNew), this, [done](QFuture<std::optional<LocationFix>> f) {
    std::optional<EditorCore::Position> position;
    try {
      if (const std::optional<LocationFix> fix = f.result())
        position = EditorCore::Position{fix->lat, fix->lon};
    } catch (const std::exception&) {
    }
    done(position);
  });
}

void EditorAutosave::_writeNote(const QString& markdown, const QString& json, bool isNew, std::optional<EditorCore::Position> position,
                            const QString& withPending, bool dropJson) {
  LocalStore::UpsertOptions options;
  options.id = _core->_noteId;
  // A text stored without its provisional embeds has no document JSON that matches it.
  if (!json.isEmpty() || !withPending.isEmpty() || dropJson) options.bodyJson = json;
  if (position) {
    options.lat = position->lat;
    options.lon = position->lon;
  }
  const quint64 generation = _core->_noteGeneration;
  QFuture<Note> writing = writer().upsert(markdown, _core->_tags, options);
  _writing = PendingWrite{writing, markdown, json, generation, withPending, _core->_openKey(), _core->_tags, _core->_savedMarkdown,
                          false, isNew ? _core->_pendingContext : std::nullopt, _core->_title};
  QPointer<EditorAutosave> self(this);
  Futures::then(writing, this, [self, isNew, generation](QFuture<Note>) {
    if (!self) return;
    self->_settleWrite();
    self->_afterWrite(isNew, generation);
  });
}

void EditorAutosave::_settleWrite() {
  if (!_writing) return;
  const PendingWrite write = std::move(*_writing);
  _writing.reset();
  _written.reset();
  try {
    const Note stored = write.future.result();
    _core->_localStore->noteWrittenElsewhere(stored.id);
    _core->_pendingMedia.remember(stored.id, write.withPending);
    // Unless the note was closed meanwhile (deleted), this is the open note's saved text.
    if (write.generation == _core->_noteGeneration) {
      _core->_noteId = stored.id;
      _core->_savedMarkdown = write.markdown;
      _core->_savedKey = EditorCore::contentSaveKey(write.markdown, write.json);
    }
    _written = stored;
    _writtenContext = write.context;
    _writtenTitle = write.title;
    if (_core->_deletedGenerations.contains(write.generation)) _core->_kept->forget(write.key);
    else _core->_kept->settled(write.key, write.markdown, stored.id);
  } catch (const std::exception& error) {
    // _core->_savedMarkdown stays as it was, and the text is kept until a retry stores it (a
    // deleted note's is not). A newer text held meanwhile is the one kept.
    const std::optional<UnsavedNotes::Entry> held = write.heldNewer ? _core->_kept->entry(write.key) : std::nullopt;
    if (!_core->_deletedGenerations.contains(write.generation))
      _core->_kept->keep(write.key, held ? held->markdown : write.markdown, held ? held->tags : write.tags, write.base,
                         EditorKeptSaves::errorText(error));
    else
      qDebug().noquote() << QStringLiteral("editor: saving a deleted note failed: ") + EditorKeptSaves::errorText(error);
  }
}

NoteSaveWriter& EditorAutosave::writer() {
  if (!_saveWriter) _saveWriter = std::make_unique<NoteSaveWriter>(_core->_localStore->filePath());
  return *_saveWriter;
}

void EditorAutosave::_afterWrite(bool isNew, quint64 generation) {
  if (!_written) return _finishPersist();
  const Note stored = *_written;
  if (generation != _core->_noteGeneration) {
    // The note was left while its write waited: a new one takes the context it was made
    // in now, and the lists show what was stored.
    if (!_core->_deletedGenerations.contains(generation)) {
      try {
        if (const std::optional<NewNoteContext> context = isNew ? _writtenContext : std::nullopt) {
          if (context->status || context->dueAtIso) _core->_localStore->setNoteTaskLocal(stored.id, context->status, context->dueAtIso);
          if (context->pinned) _core->_localStore->setNotePinnedLocal(stored.id, true);
          if (context->published) _core->_localStore->setNotePublishedLocal(stored.id, true);
        }
      } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("editor: applying the note's context failed: ") + QString::fromUtf8(error.what());
      }
      if (isNew || stored.title != _writtenTitle) _core->_bump();
    }
    _core->_kick();
    return _finishPersist();
  }
  QPointer<EditorAutosave> self(this);
  _core->_pushLinkedTasks([self, stored, isNew] {
    if (!self) return;
    Note note = stored;
    try {
      const std::optional<NewNoteContext> context = isNew ? self->_core->_pendingContext : std::nullopt;
      if (context) {
        if (context->status || context->dueAtIso) {
          self->_core->_localStore->setNoteTaskLocal(note.id, context->status, context->dueAtIso);
          self->_core->_status = context->status;
          self->_core->_dueAtIso = context->dueAtIso;
        }
        if (context->pinned) self->_core->_localStore->setNotePinnedLocal(note.id, true);
        if (context->published) self->_core->_localStore->setNotePublishedLocal(note.id, true);
      }
      self->_core->_pendingContext.reset();
      self->_core->_published = note.published || (context && context->published);
      self->_core->_slug = note.slug;
    } catch (const std::exception& error) {
      qDebug().noquote() << QStringLiteral("editor: applying the note's context failed: ") + QString::fromUtf8(error.what());
    }
    self->_core->_kick();
    self->_afterPersist(note, isNew);
    self->_finishPersist();
  });
}

void EditorAutosave::_afterPersist(const Note& note, bool isNew) {
  if (isNew) {
    _core->_title = note.title;
    if (!_core->_switchingSelection && _core->_workspace) {
      _core->_loadedKey = QStringLiteral("note:") + note.id;
      _core->_workspace->selectNote(note.id);
    }
    _core->_bump();
  } else if (note.title != _core->_title) {
    _core->_title = note.title;
    _core->_bump();
  }
  emit _core->stateChanged();
}

void EditorAutosave::_finishPersist() {
  const QList<std::function<void()>> waiters = std::move(_runningWaiters);
  _runningWaiters.clear();
  if (_saveAgain) {
    // Another save was asked for while this one ran: run it before telling anyone.
    _saveWaiters = waiters + _saveWaiters;
    _saving = false;
    _runPersist();
    return;
  }
  _saving = false;
  _handOffs.clear();
  emit _core->persisted();
  for (const auto& waiter : waiters)
    if (waiter) waiter();
}

void EditorAutosave::holdSoon() {
  if (!_holdTimer.isActive()) _holdTimer.start();
}

void EditorAutosave::_holdUnstored() {
  if (!_saving && !_core->_kept->entry(_core->_openKey())) return;
  // Again while the save waits: what is typed meanwhile is held too.
  if (_saving) _holdTimer.start();
  if (!_core->_pageHoldsNote || _core->_collabActive) return;
  // Only a save handed to the store lets a switch go on: its text is all in the page, and
  // the write ends on its own.
  const bool handOff = !_handOffs.isEmpty() && _writing && _writing->generation == _core->_noteGeneration;
  if (!handOff || _core->_plainView || !_core->_bridge->pageReady()) {
    _core->_pullPlainText();
    _holdText(_core->_markdown);
    if (handOff) _releaseHandOffs();
    return;
  }
  QPointer<EditorAutosave> self(this);
  const quint64 generation = _core->_noteGeneration;
  _core->_bridge->callPage(QStringLiteral("getDocPair"), {}, [self, generation](const QVariant& reply) {
    if (!self || self->_core->_noteGeneration != generation || !self->_core->_pageHoldsNote) return;
    const QJsonObject pair = QJsonDocument::fromJson(reply.toString().toUtf8()).object();
    self->_holdText(pair.value("md").isString() ? pair.value("md").toString() : self->_core->_markdown);
    self->_releaseHandOffs();
  });
}

void EditorAutosave::_holdText(const QString& markdown) {
  QString json;
  QString withPending;
  const QString body = EditorPendingMedia::storableBody(markdown, &json, &withPending);
  const QString key = _core->_openKey();
  if (body == _core->_savedMarkdown || (!_core->_noteId && isBlankNote(body))) return;
  _core->_kept->hold(key, body, _core->_tags, _core->_savedMarkdown);
  if (_writing && _writing->key == key && body != _writing->markdown) _writing->heldNewer = true;
}

void EditorAutosave::_releaseHandOffs() {
  const auto handOffs = std::exchange(_handOffs, {});
  for (const auto& go : handOffs)
    if (const auto next = std::exchange(*go, {})) next();
}

void EditorAutosave::flushBeforeQuit(int boundMs) {
  _core->_cancelSaveTimers();
  // A live session ends with the program: what was typed in it is kept locally too.
  _core->_collabActive = false;
  if (!_core->_editorReady || !_core->_pageHoldsNote || _core->_collabActive || _core->_plainView || !_core->_bridge->pageReady()) {
    flush(std::nullopt);
    return _core->_kept->settleBeforeQuit();
  }
  // Keystrokes the page has not reported yet are only in the page: ask it, and wait for
  // as long as it lives (a loaded machine makes it slow, not dead). The answer may come
  // after the wait gave up, so it writes into a state of its own.
  struct Answer {
    bool arrived = false;
    QVariant value;
  };
  auto answer = std::make_shared<Answer>();
  QEventLoop wait;
  QPointer<QEventLoop> waiting(&wait);
  _core->_bridge->callPage(QStringLiteral("getDocPair"), {}, [answer, waiting](const QVariant& value) {
    answer->arrived = true;
    answer->value = value;
    if (waiting) waiting->quit();
  });
  const std::optional<QString> forNote = _core->_noteId;
  connect(_core->_bridge, &EditorPageBridge::pageLost, &wait, &QEventLoop::quit);
  QTimer::singleShot(boundMs, &wait, &QEventLoop::quit);
  if (!answer->arrived) wait.exec(QEventLoop::ExcludeUserInputEvents);
  _core->_cancelSaveTimers();
  std::optional<QString> freshJson;
  const QJsonDocument doc = QJsonDocument::fromJson(answer->value.toString().toUtf8());
  if (answer->arrived && doc.isObject() && _core->_pageHoldsNote && _core->_noteId == forNote && !_core->_collabActive) {
    const QJsonObject pair = doc.object();
    if (pair.value("md").isString()) {
      _core->_markdown = pair.value("md").toString();
      freshJson = pair.value("json").isString() ? pair.value("json").toString() : QString();
    }
  }
  flush(freshJson);
  _core->_kept->settleBeforeQuit();
}

void EditorAutosave::flush(const std::optional<QString>& freshJson) {
  _core->_cancelSaveTimers();
  // A save still being written goes first: what follows is compared with, and written
  // after, what it stored.
  _settleWrite();
  if (!_core->_pageHoldsNote || _core->_collabActive) return;
  _core->_pullPlainText();
  QString json = freshJson.value_or(QString());
  QString withPending;
  const QString body = EditorPendingMedia::storableBody(_core->_markdown, &json, &withPending);
  if (body == _core->_savedMarkdown) {
    if (_core->_noteId) _core->_pendingMedia.remember(*_core->_noteId, withPending);
    return;
  }
  _core->_markdown = body;
  const bool isNew = !_core->_noteId.has_value();
  if (isNew && isBlankNote(_core->_markdown)) return _core->_kept->forget(_core->_openKey());
  _core->_tagging->autoTagFromBody(_core->_markdown, true);
  const QString key = _core->_openKey();
  try {
    LocalStore::UpsertOptions options;
    options.id = _core->_noteId;
    // Without the page's answer the stored document JSON would be older than this text,
    // so it is dropped and the Markdown is the note.
    options.bodyJson = json;
    const Note stored = _core->_localStore->upsertNoteLocal(_core->_markdown, _core->_tags, options);
    _core->_pendingMedia.remember(stored.id, withPending);
    _core->_noteId = stored.id;
    _core->_savedMarkdown = _core->_markdown;
    _core->_bodyJson = json;
    _core->_savedKey = EditorCore::contentSaveKey(_core->_markdown, json);
    if (isNew && _core->_pendingContext) {
      if (_core->_pendingContext->status || _core->_pendingContext->dueAtIso)
        _core->_localStore->setNoteTaskLocal(stored.id, _core->_pendingContext->status, _core->_pendingContext->dueAtIso);
      if (_core->_pendingContext->pinned) _core->_localStore->setNotePinnedLocal(stored.id, true);
      if (_core->_pendingContext->published) _core->_localStore->setNotePublishedLocal(stored.id, true);
      _core->_pendingContext.reset();
    }
    _core->_kept->forget(key);
    _core->_kick();
  } catch (const std::exception& error) {
    _core->_kept->keep(key, _core->_markdown, _core->_tags, _core->_savedMarkdown, EditorKeptSaves::errorText(error));
  }
}
