#include "app/state/editor_core.h"

#include <QCoreApplication>
#include <QEventLoop>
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

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/data/store_error.h"
#include "app/models/note_link.h"
#include "app/services/app_prefs.h"
#include "app/services/linked_tasks.h"
#include "app/services/media_links.h"
#include "app/services/reminders.h"
#include "app/state/app_appearance.h"
#include "app/state/note_save_writer.h"
#include "app/state/editor_store_reader.h"
#include "app/state/live_collaboration.h"
#include "app/state/unsaved_notes.h"
#include "app/state/workspace_controller.h"
#include "app/util/tag_rules.h"
#include "app/util/user_presses.h"

namespace {

QJsonValue arg(const QJsonArray& args, int index) { return index < args.size() ? args.at(index) : QJsonValue(); }

// A text argument: missing counts as empty; other values by their text form.
QString textArg(const QJsonArray& args, int index) {
  const QJsonValue value = arg(args, index);
  switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return QString::number(value.toDouble());
    case QJsonValue::Array:
    case QJsonValue::Object: return EditorPageBridge::jsonLiteral(value);
    default: return {};
  }
}

bool flagArg(const QJsonArray& args, int index) { return arg(args, index) == QJsonValue(true); }

// A list argument of a page call. A QJsonValue, so that "{jsonList(x)}" is a call with one
// list argument and not the list's elements as arguments.
QJsonValue jsonList(const QStringList& texts) {
  QJsonArray out;
  for (const QString& t : texts) out.append(t);
  return out;
}

template <typename F>
void runOrNot(const F& f) {
  if (f) f();
}

// The store's own message, also for an error that came through a worker's future.
QString errorText(const std::exception& error) {
  if (const auto* wrapped = dynamic_cast<const QUnhandledException*>(&error); wrapped && wrapped->exception()) {
    try {
      std::rethrow_exception(wrapped->exception());
    } catch (const std::exception& inner) {
      return QString::fromUtf8(inner.what());
    } catch (...) {
    }
  }
  return QString::fromUtf8(error.what());
}

}  // namespace

EditorCore::EditorCore(std::shared_ptr<LocalStore> store, WorkspaceController* workspace, CorvelClient* client,
                       Observable<AppearanceSpec>* appearance, Hooks hooks, QObject* parent)
    : QObject(parent),
      _localStore(std::move(store)),
      _workspace(workspace),
      _client(client),
      _appearance(appearance),
      _hooks(std::move(hooks)) {
  _bridge = new EditorPageBridge(this);
  _live = new LiveCollaboration(client, _bridge, this);
  _saveTimer.setSingleShot(true);
  _saveTimer.setInterval(kSaveDelayMs);
  _autoTagTimer.setSingleShot(true);
  _autoTagTimer.setInterval(kAutoTagDelayMs);
  connect(&_saveTimer, &QTimer::timeout, this, [this] { persistNote(); });
  connect(&_autoTagTimer, &QTimer::timeout, this, [this] { _autoTagFromBody(_markdown, false); });
  _retryTimer.setSingleShot(true);
  _retryTimer.setInterval(kRetryMs);
  connect(&_retryTimer, &QTimer::timeout, this, &EditorCore::_retryUnsaved);
  // Saves an earlier run could not store (or restore) are tried again from here.
  _unsaved = std::make_unique<UnsavedNotes>(_localStore->filePath());
  if (!_unsaved->isEmpty()) _retryTimer.start();
  _registerHandlers();
  connect(_bridge, &EditorPageBridge::pageRenewed, this, &EditorCore::_onPageRenewed);
  _bridge->watchResponsiveness(kPagePingMs, kPageStuckPings);

  if (_workspace) {
    _noteId = _workspace->selectedNoteId();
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
  _saveTimer.stop();
  _autoTagTimer.stop();
  _retryTimer.stop();
  if (_workspace) {
    _workspace->blurEditorHandler.clearIfOwner(this);
    // Told after the pane is gone, as the next turn of the loop.
    QPointer<WorkspaceController> workspace = _workspace;
    QMetaObject::invokeMethod(workspace, [workspace] {
      if (workspace) workspace->setEditorFocused(false);
    }, Qt::QueuedConnection);
  }
}

void EditorCore::start() { _bridge->load(); }

void EditorCore::plainEdited() {
  if (!_plainView) return;
  _plainEdited = true;
  _lastEditAt = _clockNow();
  ++_editSerial;
  _saveTimer.start();
}

// ---- rules ------------------------------------------------------------------------------

QString EditorCore::contentSaveKey(const QString& markdown, const QString& bodyJson) {
  const QString json = bodyJson.trimmed();
  if (!json.isEmpty()) return QStringLiteral("j:") + json;
  return QStringLiteral("m:") + markdown;
}

bool EditorCore::tooLargeForPage(const QString& markdown) {
  if (markdown.size() > kPageLimitChars) return true;
  return markdown.size() >= kPageLimitLines && markdown.count(QLatin1Char('\n')) >= kPageLimitLines;
}

QString EditorCore::titleText(const QString& markdown) {
  static const QRegularExpression heading(QStringLiteral("^#{1,6}\\s*"));
  // Line by line up to the first that is not blank: the note may be megabytes long.
  for (qsizetype from = 0; from <= markdown.size();) {
    qsizetype end = markdown.indexOf(QLatin1Char('\n'), from);
    if (end < 0) end = markdown.size();
    QString text = markdown.mid(from, end - from);
    text.remove(heading);
    text = text.trimmed();
    if (!text.isEmpty()) return text;
    from = end + 1;
  }
  return QStringLiteral("Untitled");
}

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

// ---- handlers ------------------------------------------------------------------------------

void EditorCore::_registerHandlers() {
  using Reply = EditorPageBridge::Reply;
  auto on = [this](const char* name, EditorPageBridge::Handler handler) {
    _bridge->setHandler(QString::fromLatin1(name), std::move(handler));
  };
  on("ready", [this](const QJsonArray&, const Reply& reply) {
    reply();
    // A page that (re)loaded holds no lists yet, and counts keys from naught.
    _sentLists.clear();
    if (_hooks.keysSentToPage) _keysBeforePage = _hooks.keysSentToPage();
    _suggestionsKey.reset();
    if (!_editorReady) {
      _editorReady = true;
      emit stateChanged();
    }
    _mountIfNeeded();
  });
  on("onChange", [this](const QJsonArray& args, const Reply& reply) {
    if (!arg(args, 0).isString()) return reply.fail(QStringLiteral("onChange needs a text"));
    _notePageInput(arg(args, 1));
    // The page holds no note while the plain-text view shows it.
    if (!_plainView) _onEditorChanged(arg(args, 0).toString());
    reply();
  });
  on("onEdit", [this](const QJsonArray& args, const Reply& reply) {
    _notePageInput(arg(args, 0));
    reply();
    if (_plainView) return;
    _lastEditAt = _clockNow();
    ++_editSerial;
  });
  on("newNote", [this](const QJsonArray&, const Reply& reply) {
    reply();
    if (_workspace) _workspace->composeNew();
  });
  on("navNote", [this](const QJsonArray& args, const Reply& reply) {
    if (!arg(args, 0).isDouble()) return reply.fail(QStringLiteral("navNote needs a number"));
    const double step = std::trunc(arg(args, 0).toDouble());
    reply();
    if (step != 0 && _workspace) _workspace->selectAdjacent(int(step));
  });
  on("onFiles", [this](const QJsonArray& args, const Reply& reply) {
    reply();
    if (arg(args, 0).isArray()) {
      if (_hooks.ingestFiles) _hooks.ingestFiles(arg(args, 0).toArray());
    } else {
      runOrNot(_hooks.attach);
    }
  });
  on("activeMarks", [this](const QJsonArray& args, const Reply& reply) {
    reply();
    if (!arg(args, 0).isObject()) return;
    QSet<QString> marks;
    const QJsonObject map = arg(args, 0).toObject();
    for (auto it = map.begin(); it != map.end(); ++it)
      if (it.value() == QJsonValue(true)) marks.insert(it.key());
    if (_shown && marks != _activeMarks) {
      _activeMarks = marks;
      emit activeMarksChanged();
    }
  });
  on("tagTap", [this](const QJsonArray& args, const Reply& reply) {
    reply();
    const QString tag = textArg(args, 0).trimmed();
    if (!tag.isEmpty() && _workspace) _workspace->selectTag(tag);
  });
  on("tagRemove", [this](const QJsonArray& args, const Reply& reply) {
    const QString tag = textArg(args, 0).trimmed();
    if (tag.isEmpty()) return reply();
    removeTag(tag, [reply] { reply(); });
  });
  on("tagAdd", [this](const QJsonArray& args, const Reply& reply) {
    const QString tag = textArg(args, 0).trimmed();
    if (tag.isEmpty()) return reply();
    addTag(tag, [reply] { reply(); });
  });
  on("fetchMediaB64", [this](const QJsonArray& args, const Reply& reply) {
    const QString text = textArg(args, 0).trimmed();
    if (text.isEmpty()) return reply();
    const QUrl url(text);
    if (!url.isValid()) return reply.fail(QStringLiteral("unreadable URL"));
    const auto& lookup = _bridge->mediaScheme()->lookup();
    if (!lookup) return reply();
    lookup(url.path(), std::nullopt, std::nullopt, [reply](std::optional<EditorMediaScheme::Resource> resource) {
      if (!resource) return reply();
      reply(QJsonObject{{"b64", QString::fromLatin1(resource->bytes.toBase64())}, {"contentType", resource->contentType}});
    });
  });
  on("openAttachment", [this](const QJsonArray& args, const Reply& reply) {
    reply();
    const QString url = textArg(args, 0).trimmed();
    const QString name = args.size() >= 2 ? textArg(args, 1).trimmed() : QString();
    if (!url.isEmpty()) _openAttachment(url, name);
  });
  on("titleHidden", [this](const QJsonArray& args, const Reply& reply) {
    reply();
    const bool hidden = flagArg(args, 0);
    if (hidden != _titleHidden) {
      _titleHidden = hidden;
      emit stateChanged();
    }
  });
  on("findOpen", [this](const QJsonArray& args, const Reply& reply) {
    reply();
    const bool open = flagArg(args, 0);
    // Find searches the page, which holds none of a note in the plain-text view.
    if (open && _plainView) return;
    if (open != _findOpen) {
      _findOpen = open;
      emit stateChanged();
    }
    if (open) emit findRequested();
  });
  on("linkedTaskToggle", [this](const QJsonArray& args, const Reply& reply) {
    const QJsonObject map = arg(args, 0).toObject();
    const QString id = map.value("id").isString() ? map.value("id").toString() : QString();
    if (id.isEmpty()) return reply();
    toggleLinkedTaskStatus(*_localStore, id, map.value("done") == QJsonValue(true));
    _kick();
    _pushLinkedTasks([reply] { reply(); });
  });
  auto create = [this](bool subtask) {
    return [this, subtask](const QJsonArray& args, const Reply& reply) {
      const QString title = textArg(args, 0);
      const QVariantMap made = subtask ? createSubtaskNote(*_localStore, title, _tags)
                                       : createLinkedNote(*_localStore, title, _tags);
      _kick();
      reply(QJsonObject{{"id", made.value("id").toString()}, {"title", made.value("title").toString()}});
    };
  };
  on("createSubtask", create(true));
  on("createNote", create(false));
  on("openDraw", [this](const QJsonArray& args, const Reply& reply) {
    reply();
    const QJsonObject map = arg(args, 0).toObject();
    const QString kind = map.value("kind").isString() ? map.value("kind").toString() : QString();
    const QString svg = map.value("svgB64").isString() ? map.value("svgB64").toString() : QString();
    if (_hooks.openDrawing) _hooks.openDrawing(kind, svg);
  });
  on("collabActive", [this](const QJsonArray& args, const Reply& reply) {
    reply();
    const bool active = flagArg(args, 0);
    // An end always counts, shown or not: autosave must not stay paused for a session
    // that is over.
    if (active && !_shown) return;
    const bool ended = _collabActive && !active;
    _collabActive = active;
    // What was typed live is saved as any edit is.
    if (ended && _pageHoldsNote) _saveTimer.start();
    emit stateChanged();
  });
  on("collabReload", [this](const QJsonArray&, const Reply& reply) {
    reply();
    if (!_noteId) return;
    const std::optional<Note> note = _localStore->getNote(*_noteId);
    if (!note || !_shown) return;
    const QString pageText = _markdown;
    _markdown = _savedMarkdown = note->body.value_or(QString());
    _bodyJson = note->bodyJson.value_or(QString());
    _savedKey = contentSaveKey(_markdown, _bodyJson);
    _present(_markdown, _bodyJson, [this, pageText](bool applied) {
      if (!applied) _keepPageText(pageText);
    }, _pageInput);
  });
  on("sharePng", [this](const QJsonArray& args, const Reply& reply) {
    reply();
    const QJsonObject map = arg(args, 0).toObject();
    const QString b64 = map.value("b64").isString() ? map.value("b64").toString() : QString();
    if (b64.isEmpty() || !_shown || !_hooks.sharePng) return;
    const QString name = map.value("name").isString() ? map.value("name").toString() : QStringLiteral("drawing.png");
    _hooks.sharePng(QByteArray::fromBase64(b64.toLatin1()), name);
  });
  on("editorFocus", [this](const QJsonArray& args, const Reply& reply) {
    reply();
    const bool focused = flagArg(args, 0);
    // A report that comes after the keyboard went elsewhere (a click on another field, a
    // dialog over the window) is old news: the page does not win the keyboard back.
    if (focused && !_mayTakeKeyboard()) return runOrNot(_hooks.keyboardRefused);
    if (_workspace) _workspace->setEditorFocused(focused);
    if (focused) {
      emit dropAppFocusRequested();
      runOrNot(_hooks.focusEditorNative);
    }
  });
}

void EditorCore::_openAttachment(const QString& url, const QString& name) {
  if (const std::optional<QString> id = noteLinkId(url)) {
    // A note in the trash is not edited through a link: only a live row opens.
    if (!_localStore->noteSummaries({*id}).isEmpty()) {
      if (_workspace) _workspace->selectNote(*id);
    } else {
      emit message(QStringLiteral("That linked note no longer exists."));
    }
    return;
  }
  if (url.contains(QLatin1String("/attachments/"))) {
    QString path = url;
    if (path.startsWith(QLatin1String("corvelmedia://"), Qt::CaseInsensitive)) path = QUrl(url).path();
    if (_hooks.openOrShareAttachment) _hooks.openOrShareAttachment(path, name);
    return;
  }
  // Only ordinary web and mail links leave the app: no files, no other programs' schemes.
  const QUrl target(url);
  const QString scheme = target.scheme().toLower();
  if (!target.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) return;
  if (_hooks.openExternalUrl) _hooks.openExternalUrl(target);
}

// ---- mount and load --------------------------------------------------------------------------

void EditorCore::_pushAppearance() {
  if (!_editorMounted || !_appearance) return;
  const QString key = _appearance->value().encode();
  if (key == _appearanceKey) return;
  _appearanceKey = key;
  _bridge->callPage(QStringLiteral("setAppearance"),
                    {QJsonDocument::fromJson(QByteArray::fromStdString(_appearance->value().toEditorPayload().dump())).object()});
}

void EditorCore::_mountIfNeeded() {
  if (_editorMounted) return;
  _editorMounted = true;
  const AppearanceSpec appearance = _appearance ? _appearance->value() : AppAppearance::instance().value();
  _appearanceKey = appearance.encode();
  const QString theme = appearance.isDark() ? QStringLiteral("dark") : QStringLiteral("light");
  QPointer<EditorCore> self(this);
  // A note in the plain-text view stays out of the page.
  const QString markdown = _plainView ? QString() : _markdown;
  const QString json = _plainView ? QString() : _bodyJson;
  _pageLoaded = markdown.isEmpty() && !json.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(markdown);
  _bridge->callPage(
      QStringLiteral("mount"), {markdown, json, QString::fromLatin1(EditorMediaScheme::kMediaBase), theme},
      [self, appearance](const QVariant&) {
        if (!self) return;
        const QJsonObject payload =
            QJsonDocument::fromJson(QByteArray::fromStdString(appearance.toEditorPayload().dump())).object();
        self->_bridge->callPage(QStringLiteral("setAppearance"), {payload}, [self](const QVariant&) {
          if (!self) return;
          self->_bridge->callPage(QStringLiteral("setSpellcheck"), {AppPrefs::spellcheck().value()},
                                  [self](const QVariant&) {
                                    if (self) self->_afterMounted();
                                  });
        });
      });
}

void EditorCore::_onPageRenewed() {
  // What the old page held beyond its last report went with it; that report is saved as
  // any edit, and the new page is mounted with the open note once it is ready.
  _editorMounted = false;
  _collabActive = false;
  _findOpen = false;
  _titleHidden = false;
  _coverGuard.reset();
  _appearanceKey.clear();
  _sentLists.clear();
  _suggestionsKey.reset();
  _loadedKey.reset();
  _pageLoaded.reset();
  _activeMarks.clear();
  emit message(QStringLiteral("The editor stopped responding and was reloaded."));
  emit stateChanged();
}

void EditorCore::_afterMounted() {
  _loadedKey = QStringLiteral("init");
  _syncCoverGuard();
  _loadSelection();
}

void EditorCore::_syncCoverGuard() {
  if (!_workspace || !_editorMounted) return;
  const bool cover = _workspace->activeCover().has_value();
  if (!_coverGuard || *_coverGuard != cover) setCoverPointerGuard(cover);
}

void EditorCore::_onWorkspace() {
  if (!_workspace) return;
  if (_workspace->dataRevision() != _seenRevision) {
    _seenRevision = _workspace->dataRevision();
    _refreshTagsFromStore();
  }
  _syncCoverGuard();
  if ((_loadedKey && selectionKey() == *_loadedKey) || _loadingSelection) {
    emit stateChanged();
    return;
  }
  _loadSelection();
}

void EditorCore::setCoverPointerGuard(bool cover) {
  _coverGuard = cover;
  _bridge->callPage(QStringLiteral("setCoverPointerGuard"), {cover});
}

void EditorCore::_loadSelection() {
  if (!_editorReady || _loadingSelection) return;
  _loadingSelection = true;
  QPointer<EditorCore> self(this);
  // The loop holds itself only weakly; the pending step's callback keeps it alive, so
  // it goes when it ends, when the editor goes, or when a step's callback is dropped.
  auto loop = std::make_shared<std::function<void()>>();
  *loop = [self, weak = std::weak_ptr<std::function<void()>>(loop)] {
    const auto again = weak.lock();
    if (!self || !again) return;
    self->_loadSelectionOnce([self, again](bool ok) {
      if (!self) return;
      if (ok && (!self->_loadedKey || self->selectionKey() != *self->_loadedKey)) {
        (*again)();
        return;
      }
      self->_loadingSelection = false;
      emit self->selectionShown();
    });
  };
  (*loop)();
}

void EditorCore::_clearNoteState() {
  ++_noteGeneration;
  _noteId.reset();
  _markdown.clear();
  _savedMarkdown.clear();
  _bodyJson.clear();
  _savedKey.clear();
  _slug.clear();
  _published = false;
  _tags.clear();
  _status.reset();
  _dueAtIso.reset();
  _reminderAtIso.reset();
  _priority = 0;
  _pendingContext.reset();
  // The page still shows the old document, but it is nobody's note any more.
  _pageHoldsNote = false;
  _leavePlain();
}

void EditorCore::_loadSelectionOnce(std::function<void(bool ok)> done) {
  _saveTimer.stop();
  if (_collabActive) {
    // The live session belongs to the note being left: it ends here, and that note's
    // text, as the session left it, is saved like any edit.
    _collabActive = false;
    _bridge->callPage(QStringLiteral("stopCollab"));
  }
  _switchingSelection = true;
  QPointer<EditorCore> self(this);
  _afterPageKeys([self, done] {
    if (self) self->persistNote([self, done] {
    if (!self) return;
    self->_switchingSelection = false;
    try {
      const QString key = self->selectionKey();
      const std::optional<QString> selected = self->_workspace ? self->_workspace->selectedNoteId() : std::nullopt;
      const bool composing = self->_workspace && self->_workspace->composingNew();
      if (!selected && !composing) {
        self->_loadedKey = key;
        self->_veilKey = key;
        self->_clearNoteState();
        emit self->stateChanged();
        done(true);
        return;
      }
      if (!selected) return self->_showSelection(key, selected, std::nullopt, composing, done);
      self->_pendingContext.reset();
      // The row, with its body and document JSON, is read off the GUI thread; the page
      // counts as showing the selection once it was sent the note.
      self->_storeReader().note(*selected).then(self.data(), [self, key, selected, composing, done](QFuture<std::optional<Note>> read) {
        if (!self) return;
        std::optional<Note> note;
        try {
          note = read.result();
        } catch (const std::exception& error) {
          qDebug().noquote() << QStringLiteral("editor: loading the note failed: ") + QString::fromUtf8(error.what());
          self->_loadedKey = key;
          self->_veilKey = key;
          return done(false);
        }
        self->_showSelection(key, selected, note, composing, done);
      });
    } catch (const std::exception& error) {
      qDebug().noquote() << QStringLiteral("editor: loading the note failed: ") + QString::fromUtf8(error.what());
      done(false);
    }
  });
  });
}

void EditorCore::_afterPageKeys(std::function<void()> then) {
  if (!_hooks.keysSentToPage || !_pageHoldsNote || !_bridge->pageReady()) return then();
  const qint64 sent = _hooks.keysSentToPage() - _keysBeforePage;
  QPointer<EditorCore> self(this);
  const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + kKeysWaitMs;
  auto ask = std::make_shared<std::function<void()>>();
  // Each pending answer holds the asking; it goes with the last one.
  *ask = [self, sent, deadline, then, weak = std::weak_ptr<std::function<void()>>(ask)] {
    const auto again = weak.lock();
    if (!self || !again) return;
    self->_bridge->callPage(QStringLiteral("keysSeen"), {}, [self, sent, deadline, then, again](const QVariant& seen) {
      if (!self) return;
      if (seen.toLongLong() >= sent || QDateTime::currentMSecsSinceEpoch() >= deadline) return then();
      QTimer::singleShot(5, self.data(), [again] { (*again)(); });
    });
  };
  (*ask)();
}

void EditorCore::_showSelection(const QString& key, const std::optional<QString>& selected, const std::optional<Note>& note,
                                bool composing, std::function<void(bool ok)> done) {
  QPointer<EditorCore> self(this);
  _loadedKey = key;
  _veilKey = key;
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
    WorkspaceController& ws = *self->_workspace;
    NewNoteContext context = newNoteContextFor(ws.activeFilter(), ws.activeScope(), ws.activeTag());
    if (ws.composeStatus()) context.status = ws.composeStatus();
    self->_pendingContext = context;
    markdown = ws.composeInitialBody().value_or(QStringLiteral("# "));
    if (context.tag) tags << *context.tag;
    for (const QString& extra : ws.composeExtraTags())
      if (!tags.contains(extra)) tags << extra;
    published = context.published;
    status = context.status;
    due = context.dueAtIso;
    ws.clearComposeSeeds();
  }
  self->_noteId = selected;
  ++self->_shownSerial;
  self->_title = title;
  self->_markdown = self->_savedMarkdown = markdown;
  // A save of this note the store refused is what the user last wrote: the page shows
  // it, and it stays unsaved until stored.
  if (const std::optional<UnsavedNotes::Entry> kept = self->_unsaved->entry(self->_openKey())) {
    markdown = self->_markdown = kept->markdown;
    json.clear();
  }
  self->_bodyJson = json;
  self->_savedKey = contentSaveKey(markdown, json);
  self->_published = published;
  self->_slug = slug;
  self->_tags = tags;
  self->_status = status;
  self->_dueAtIso = due;
  self->_reminderAtIso = reminder;
  self->_priority = priority;
  self->_titleHidden = false;
  // Live editing belongs to the note it was started for.
  self->_collabActive = false;
  self->_pageHoldsNote = true;
  auto rest = [self, done, composing] {
    if (!self) return;
    self->_bridge->callPage(QStringLiteral("setTags"), {jsonList(self->_tags)});
    self->pushSuggestions();
    self->_pushLinkedTasks([self, done, composing] {
      if (!self) return;
      auto finish = [self, done] {
        if (!self) return;
        emit self->stateChanged();
        done(true);
      };
      if (!composing) {
        self->maybeJoinCollab();
        return finish();
      }
      emit self->dropAppFocusRequested();
      self->_askFocus();
      self->_bridge->callPage(QStringLiteral("focusTitle"), {}, [self, finish](const QVariant&) {
        if (!self) return;
        self->_takeKeyboard();
        finish();
      });
    });
  };
  // The page runs its calls in order: the Markdown, the tags and the linked tasks go
  // together, and only the last answer is waited for. Document JSON may be refused and
  // replaced by the Markdown, so its answer comes first.
  if (markdown.isEmpty() && !json.trimmed().isEmpty()) return self->_present(markdown, json, [rest](bool) { rest(); });
  self->_present(markdown, json, {});
  rest();
}

EditorStoreReader& EditorCore::_storeReader() {
  if (!_reader) _reader = std::make_unique<EditorStoreReader>(_localStore->filePath());
  return *_reader;
}

void EditorCore::_sendDoc(const QString& markdown, const QString& json, std::function<void(bool applied)> done,
                          std::optional<qint64> seen) {
  QPointer<EditorCore> self(this);
  auto after = [self, done](const QVariant& answer) {
    if (!self) return;
    const bool refused = answer.toString() == QLatin1String("stale");
    // Refused: the page still holds the user's text, not the one sent.
    if (refused) self->_pageLoaded.reset();
    if (done) done(!refused);
  };
  auto args = [seen](const QString& text) {
    QJsonArray out{text};
    if (seen) out.append(double(*seen));
    return out;
  };
  // The Markdown holds over the document JSON: it is what syncs and what other devices
  // read, and the page keeps its blocks' own source only when it loads the Markdown.
  if (!markdown.isEmpty() || json.trimmed().isEmpty()) {
    _pageLoaded = markdown;
    return _bridge->callPage(QStringLiteral("setDoc"), args(markdown), after);
  }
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
  if (count.isDouble()) _pageInput = std::max(_pageInput, qint64(count.toDouble()));
}

void EditorCore::_keepPageText(const QString& pageText) {
  // The user's text in the page is newer than the one the app meant to show: it stays,
  // and the next save stores it over what the store holds.
  _markdown = pageText;
  _savedKey.clear();
  _lastEditAt = _clockNow();
  ++_editSerial;
  if (_pageHoldsNote) _saveTimer.start();
}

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

void EditorCore::_leavePlain() {
  if (!_plainView) return;
  _plainView = false;
  _plainEdited = false;
  if (_hooks.showPlain) _hooks.showPlain(std::nullopt);
}

void EditorCore::_pullPlainText() {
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
    if (done) done();
  }
}

void EditorCore::maybeJoinCollab() {
  if (!_noteId || _collabActive || !_pageHoldsNote || _plainView) return;
  QPointer<EditorCore> self(this);
  const QString forNote = *_noteId;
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
  _saveTimer.start();
}

void EditorCore::persistNote(std::function<void()> done) {
  if (done) _saveWaiters << std::move(done);
  if (_saving) {
    // One save at a time; what changed meanwhile is saved right after.
    _saveAgain = true;
    return;
  }
  _runPersist();
}

void EditorCore::_runPersist() {
  _saving = true;
  _saveAgain = false;
  _runningWaiters = std::move(_saveWaiters);
  _saveWaiters.clear();
  // Nothing to save unless the page shows the open note (or the note being composed).
  if (_collabActive || !_editorReady || !_pageHoldsNote) return _finishPersist();
  const bool isNew = !_noteId.has_value();
  const quint64 loadedSerial = _editSerial;
  if (_plainView) {
    // The plain-text view answers at once, with the whole note; its text is all of it,
    // so the document JSON stored with the page's older version goes.
    _pullPlainText();
    return _storeText(_markdown, QString(), isNew, loadedSerial, true);
  }
  QPointer<EditorCore> self(this);
  const std::optional<QString> forNote = _noteId;
  // While the page holds the saved Markdown it loaded, a document the user left as it was
  // comes back as {"same": true}: nothing of it is written, sent or parsed.
  const std::optional<QString> pageLoaded = _pageLoaded && *_pageLoaded == _savedMarkdown ? _pageLoaded : std::nullopt;
  const QJsonArray ask = pageLoaded ? QJsonArray{true} : QJsonArray{};
  _bridge->callPage(QStringLiteral("getDocPair"), ask, [self, isNew, forNote, loadedSerial, pageLoaded](const QVariant& reply) {
    if (!self) return;
    // The note on screen changed while the page was asked (a delete): its text is stale.
    if (!self->_pageHoldsNote || self->_noteId != forNote || self->_collabActive) return self->_finishPersist();
    QString markdown = self->_markdown;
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

void EditorCore::_storeText(QString markdown, QString json, bool isNew, quint64 loadedSerial, bool dropJson) {
  QString withPending;
  markdown = _storableBody(markdown, &json, &withPending);
  if (!withPending.isEmpty()) _bodyJson.clear();
  if (markdown == _savedMarkdown) {
    _forgetUnsaved(_openKey());
    // What is stored is this text without its provisional embeds, if it has any.
    if (_noteId) _rememberPending(*_noteId, withPending);
    if (!json.isEmpty()) _bodyJson = json;
    // The page may still owe a change it reported: keep what the app was told.
    return _finishPersist();
  }
  if (isNew && isBlankNote(markdown)) {
    _forgetUnsaved(_openKey());
    return _finishPersist();
  }
  _autoTagTimer.stop();
  if (!json.isEmpty() || dropJson) _bodyJson = json;
  // A change reported after the page answered is newer than this text: keep it.
  if (_editSerial == loadedSerial) _markdown = markdown;
  QPointer<EditorCore> self(this);
  auto write = [self, markdown, json, isNew, withPending, dropJson] {
    if (!self) return;
    if (!self->_hooks.captureLocation) return self->_writeNote(markdown, json, isNew, std::nullopt, withPending, dropJson);
    self->_hooks.captureLocation(isNew, [self, markdown, json, isNew, withPending, dropJson](std::optional<Position> position) {
      if (self) self->_writeNote(markdown, json, isNew, position, withPending, dropJson);
    });
  };
  if (!tooLargeForPage(markdown)) {
    _autoTagFromBody(markdown, true);
    return write();
  }
  // The hashtag scan of a note this large takes a good part of a second: it runs off the
  // GUI thread, and the note is written with the tags it found.
  QtConcurrent::run([markdown] { return extractCommittedHashtags(markdown, true); })
      .then(this, [self, write](QStringList hashtags) {
        if (!self) return;
        self->_addHashtags(hashtags);
        write();
      });
}

QString EditorCore::_storableBody(const QString& markdown, QString* json, QString* withPending) {
  withPending->clear();
  if (!hasPendingMedia(markdown)) return markdown;
  *withPending = markdown;
  json->clear();
  return withoutPendingMedia(markdown);
}

void EditorCore::_rememberPending(const QString& noteId, const QString& withPending) {
  if (withPending.isEmpty()) _pendingBodies.remove(noteId);
  else _pendingBodies.insert(noteId, withPending);
}

std::optional<QString> EditorCore::noteAwaitingMedia(const QString& pendingPath) const {
  for (auto it = _pendingBodies.cbegin(); it != _pendingBodies.cend(); ++it)
    if (it.value().contains(pendingPath)) return it.key();
  return std::nullopt;
}

bool EditorCore::settleStoredMedia(const QString& pendingPath, const QString& finalUrl, const QString& finalEmbed) {
  const std::optional<QString> id = noteAwaitingMedia(pendingPath);
  if (!id) return false;
  const QString full = _pendingBodies.value(*id);
  const QString settled =
      finalEmbed.isEmpty() ? withoutPendingMedia(full, pendingPath) : QString(full).replace(pendingPath, finalUrl);
  _rememberPending(*id, hasPendingMedia(settled) ? settled : QString());
  if (finalEmbed.isEmpty()) return true;
  try {
    const std::optional<Note> stored = _localStore->getNote(*id);
    if (!stored) return true;
    if (_localStore->isNoteDeleted(*id)) return true;
    const QString body = stored->body.value_or(QString());
    // Changed since (elsewhere, or by a sync): the attachment goes at its end instead.
    const QString next = body == withoutPendingMedia(full) ? withoutPendingMedia(settled) : body + finalEmbed;
    LocalStore::UpsertOptions options;
    options.id = *id;
    options.bodyJson = QString();
    _localStore->upsertNoteLocal(next, stored->tags, options);
    _kick();
    _bump();
  } catch (const std::exception& error) {
    qDebug().noquote() << QStringLiteral("editor: storing an attachment's source failed: ") + QString::fromUtf8(error.what());
  }
  return true;
}

void EditorCore::_writeNote(const QString& markdown, const QString& json, bool isNew, std::optional<Position> position,
                            const QString& withPending, bool dropJson) {
  LocalStore::UpsertOptions options;
  options.id = _noteId;
  // A text stored without its provisional embeds has no document JSON that matches it.
  if (!json.isEmpty() || !withPending.isEmpty() || dropJson) options.bodyJson = json;
  if (position) {
    options.lat = position->lat;
    options.lon = position->lon;
  }
  if (!_saveWriter) _saveWriter = std::make_unique<NoteSaveWriter>(_localStore->filePath());
  const quint64 generation = _noteGeneration;
  QFuture<Note> writing = _saveWriter->upsert(markdown, _tags, options);
  _writing = PendingWrite{writing, markdown, json, generation, withPending, _openKey(), _tags, _savedMarkdown};
  QPointer<EditorCore> self(this);
  writing.then(this, [self, isNew, generation](QFuture<Note>) {
    if (!self) return;
    self->_settleWrite();
    self->_afterWrite(isNew, generation);
  });
}

void EditorCore::_settleWrite() {
  if (!_writing) return;
  const PendingWrite write = std::move(*_writing);
  _writing.reset();
  _written.reset();
  try {
    const Note stored = write.future.result();
    _localStore->noteWrittenElsewhere(stored.id);
    _rememberPending(stored.id, write.withPending);
    // Unless the note was closed meanwhile (deleted), this is the open note's saved text.
    if (write.generation == _noteGeneration) {
      _noteId = stored.id;
      _savedMarkdown = write.markdown;
      _savedKey = contentSaveKey(write.markdown, write.json);
    }
    _written = stored;
    _forgetUnsaved(write.key);
  } catch (const std::exception& error) {
    // _savedMarkdown stays as it was, and the text is kept until a retry stores it (a
    // deleted note's is not).
    if (write.generation == _noteGeneration)
      _keepUnsaved(write.key, write.markdown, write.tags, write.base, errorText(error));
    else
      qDebug().noquote() << QStringLiteral("editor: saving a deleted note failed: ") + errorText(error);
  }
}

QString EditorCore::_openKey() const {
  return _noteId ? QStringLiteral("note:") + *_noteId : QStringLiteral("new:") + QString::number(_shownSerial);
}

bool EditorCore::saveFailing() const { return _unsaved && !_unsaved->isEmpty(); }

bool EditorCore::unsavedKeptInFile() const { return _unsaved && _unsaved->inRecoveryFile(); }

void EditorCore::_keepUnsaved(const QString& key, const QString& markdown, const QStringList& tags, const QString& base,
                              const QString& error) {
  qWarning().noquote() << QStringLiteral("editor: saving the note failed, it is kept and tried again: ") + error;
  UnsavedNotes::Entry entry;
  entry.key = key;
  if (key.startsWith(QLatin1String("note:"))) entry.noteId = key.mid(5);
  entry.markdown = markdown;
  entry.tags = tags;
  entry.baseMarkdown = base;
  const bool wasFailing = saveFailing();
  const bool wasInFile = unsavedKeptInFile();
  _unsaved->keep(entry);
  if (!_retryTimer.isActive()) _retryTimer.start();
  if (!wasFailing || wasInFile != unsavedKeptInFile()) emit stateChanged();
}

void EditorCore::_forgetUnsaved(const QString& key) {
  if (!_unsaved->drop(key)) return;
  if (!saveFailing()) _retryTimer.stop();
  emit stateChanged();
}

void EditorCore::_retryUnsaved() {
  const QList<UnsavedNotes::Entry> kept = _unsaved->entries();
  for (const UnsavedNotes::Entry& entry : kept) {
    if (entry.key == _openKey() && _pageHoldsNote) {
      // The open note: its newest text is saved, as any edit is.
      if (!_collabActive) persistNote();
    } else {
      _retryKept(entry.key);
    }
  }
  if (saveFailing()) _retryTimer.start();
}

void EditorCore::_retryKept(const QString& key) {
  if (_retries.contains(key)) return;
  const std::optional<UnsavedNotes::Entry> entry = _unsaved->entry(key);
  if (!entry) return;
  if (!_saveWriter) _saveWriter = std::make_unique<NoteSaveWriter>(_localStore->filePath());
  auto retry = std::make_shared<Retry>();
  retry->markdown = entry->markdown;
  retry->future = _saveWriter->writeKept(*entry);
  _retries.insert(key, retry);
  QPointer<EditorCore> self(this);
  retry->future.then(this, [self, key, retry](QFuture<Note>) {
    if (self) self->_settleRetry(key, retry);
  });
}

void EditorCore::_settleRetry(const QString& key, const std::shared_ptr<Retry>& retry) {
  if (std::exchange(retry->settled, true)) return;
  if (_retries.value(key) == retry) _retries.remove(key);
  try {
    const Note stored = retry->future.result();
    _localStore->noteWrittenElsewhere(stored.id);
    const std::optional<UnsavedNotes::Entry> entry = _unsaved->entry(key);
    if (entry && entry->markdown == retry->markdown) _forgetUnsaved(key);
    _kick();
    _bump();
  } catch (const std::exception& error) {
    qDebug().noquote() << QStringLiteral("editor: a kept note could not be saved yet: ") + errorText(error);
  }
}

void EditorCore::_settleKeptBeforeQuit() {
  _retryTimer.stop();
  const auto retries = _retries;
  for (auto it = retries.cbegin(); it != retries.cend(); ++it) {
    it.value()->future.waitForFinished();
    _settleRetry(it.key(), it.value());
  }
  // The open note's save was just tried; the others once more, until one fails: the
  // store refuses them all then, and the recovery file holds them for the next start.
  for (const UnsavedNotes::Entry& entry : QList<UnsavedNotes::Entry>(_unsaved->entries())) {
    if (entry.key == _openKey() && _pageHoldsNote) continue;
    try {
      UnsavedNotes::write(*_localStore, entry);
      _forgetUnsaved(entry.key);
      _kick();
    } catch (const std::exception& error) {
      qWarning().noquote() << QStringLiteral("editor: unsaved notes stay in the recovery file: ") + errorText(error);
      break;
    }
  }
}

void EditorCore::_afterWrite(bool isNew, quint64 generation) {
  if (!_written) return _finishPersist();
  const Note stored = *_written;
  if (generation != _noteGeneration) {
    _kick();
    return _finishPersist();
  }
  QPointer<EditorCore> self(this);
  _pushLinkedTasks([self, stored, isNew] {
    if (!self) return;
    Note note = stored;
    try {
      const std::optional<NewNoteContext> context = isNew ? self->_pendingContext : std::nullopt;
      if (context) {
        if (context->status || context->dueAtIso) {
          self->_localStore->setNoteTaskLocal(note.id, context->status, context->dueAtIso);
          self->_status = context->status;
          self->_dueAtIso = context->dueAtIso;
        }
        if (context->pinned) self->_localStore->setNotePinnedLocal(note.id, true);
        if (context->published) self->_localStore->setNotePublishedLocal(note.id, true);
      }
      self->_pendingContext.reset();
      self->_published = note.published || (context && context->published);
      self->_slug = note.slug;
    } catch (const std::exception& error) {
      qDebug().noquote() << QStringLiteral("editor: applying the note's context failed: ") + QString::fromUtf8(error.what());
    }
    self->_kick();
    self->_afterPersist(note, isNew);
    self->_finishPersist();
  });
}

void EditorCore::_afterPersist(const Note& note, bool isNew) {
  if (isNew) {
    _title = note.title;
    if (!_switchingSelection && _workspace) {
      _loadedKey = QStringLiteral("note:") + note.id;
      _workspace->selectNote(note.id);
    }
    _bump();
  } else if (note.title != _title) {
    _title = note.title;
    _bump();
  }
  emit stateChanged();
}

void EditorCore::_finishPersist() {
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
  emit persisted();
  for (const auto& waiter : waiters)
    if (waiter) waiter();
}

void EditorCore::flushPendingEdit() { _flush(std::nullopt); }

void EditorCore::replaceDocument(const QString& markdown, std::function<void()> done) {
  _markdown = markdown;
  _bodyJson.clear();
  // The page answers in order: the save's question comes after the new document.
  _present(markdown, {}, {});
  emit stateChanged();
  persistNote(std::move(done));
}

void EditorCore::flushBeforeQuit(int boundMs) {
  _saveTimer.stop();
  // A live session ends with the program: what was typed in it is kept locally too.
  _collabActive = false;
  if (!_editorReady || !_pageHoldsNote || _collabActive || _plainView || !_bridge->pageReady()) {
    _flush(std::nullopt);
    return _settleKeptBeforeQuit();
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
  _bridge->callPage(QStringLiteral("getDocPair"), {}, [answer, waiting](const QVariant& value) {
    answer->arrived = true;
    answer->value = value;
    if (waiting) waiting->quit();
  });
  const std::optional<QString> forNote = _noteId;
  connect(_bridge, &EditorPageBridge::pageLost, &wait, &QEventLoop::quit);
  QTimer::singleShot(boundMs, &wait, &QEventLoop::quit);
  if (!answer->arrived) wait.exec(QEventLoop::ExcludeUserInputEvents);
  _saveTimer.stop();
  std::optional<QString> freshJson;
  const QJsonDocument doc = QJsonDocument::fromJson(answer->value.toString().toUtf8());
  if (answer->arrived && doc.isObject() && _pageHoldsNote && _noteId == forNote && !_collabActive) {
    const QJsonObject pair = doc.object();
    if (pair.value("md").isString()) {
      _markdown = pair.value("md").toString();
      freshJson = pair.value("json").isString() ? pair.value("json").toString() : QString();
    }
  }
  _flush(freshJson);
  _settleKeptBeforeQuit();
}

void EditorCore::_flush(const std::optional<QString>& freshJson) {
  _saveTimer.stop();
  // A save still being written goes first: what follows is compared with, and written
  // after, what it stored.
  _settleWrite();
  if (!_pageHoldsNote || _collabActive) return;
  _pullPlainText();
  QString json = freshJson.value_or(QString());
  QString withPending;
  const QString body = _storableBody(_markdown, &json, &withPending);
  if (body == _savedMarkdown) {
    if (_noteId) _rememberPending(*_noteId, withPending);
    return;
  }
  _markdown = body;
  const bool isNew = !_noteId.has_value();
  if (isNew && isBlankNote(_markdown)) return _forgetUnsaved(_openKey());
  _autoTagFromBody(_markdown, true);
  const QString key = _openKey();
  try {
    LocalStore::UpsertOptions options;
    options.id = _noteId;
    // Without the page's answer the stored document JSON would be older than this text,
    // so it is dropped and the Markdown is the note.
    options.bodyJson = json;
    const Note stored = _localStore->upsertNoteLocal(_markdown, _tags, options);
    _rememberPending(stored.id, withPending);
    _noteId = stored.id;
    _savedMarkdown = _markdown;
    _bodyJson = json;
    _savedKey = contentSaveKey(_markdown, json);
    if (isNew && _pendingContext) {
      if (_pendingContext->status || _pendingContext->dueAtIso)
        _localStore->setNoteTaskLocal(stored.id, _pendingContext->status, _pendingContext->dueAtIso);
      if (_pendingContext->pinned) _localStore->setNotePinnedLocal(stored.id, true);
      if (_pendingContext->published) _localStore->setNotePublishedLocal(stored.id, true);
      _pendingContext.reset();
    }
    _forgetUnsaved(key);
    _kick();
  } catch (const std::exception& error) {
    _keepUnsaved(key, _markdown, _tags, _savedMarkdown, errorText(error));
  }
}

// ---- reload after a sync ---------------------------------------------------------------------------

void EditorCore::handleSynced(std::function<void()> done) {
  QPointer<EditorCore> self(this);
  _maybeReloadOpenNote([self, done] {
    if (!self) return;
    auto finish = [self, done] {
      if (!self) return;
      emit self->reloaded();
      if (done) done();
    };
    if (self->_shown) self->_pushLinkedTasks(finish);
    else finish();
  });
}

void EditorCore::_maybeReloadOpenNote(std::function<void()> done) {
  if (!_noteId || !_pageHoldsNote) return done();
  if (_plainEdited || _markdown != _savedMarkdown) return done();
  if (_lastEditAt && _lastEditAt->msecsTo(_clockNow()) < kReloadQuietMs) return done();
  // A save under way holds text the store does not have yet.
  if (_saving || _saveTimer.isActive()) return done();
  std::optional<Note> note;
  try {
    note = _localStore->getNote(*_noteId);
  } catch (const std::exception&) {
    return done();
  }
  if (!note) return done();
  const QString markdown = note->body.value_or(QString());
  const QString json = note->bodyJson.value_or(QString());
  const QString key = contentSaveKey(markdown, json);
  if (key == _savedKey) return done();
  if (markdown == _markdown && json == _bodyJson) return done();
  const QString pageText = _markdown;
  _markdown = _savedMarkdown = markdown;
  _bodyJson = json;
  _savedKey = key;
  const QString forNote = *_noteId;
  QPointer<EditorCore> self(this);
  const Note loaded = *note;
  // The page refuses the new version when the user did anything in it since the app last
  // heard: their text wins, and the next save stores it. The plain-text view takes it at once.
  _present(markdown, json, [self, done, loaded, forNote, pageText](bool applied) {
    if (!self) return;
    if (!applied) {
      if (self->_noteId == forNote) self->_keepPageText(pageText);
      return done();
    }
    self->_bridge->callPage(QStringLiteral("setTags"), {jsonList(loaded.tags)}, [self, done, loaded](const QVariant&) {
      if (!self) return;
      self->_pushLinkedTasks([self, done, loaded] {
        if (!self) return;
        if (self->_shown) {
          self->_published = loaded.published;
          self->_slug = loaded.slug;
          self->_tags = loaded.tags;
          self->_status = loaded.status;
          self->_dueAtIso = loaded.dueAtIso;
          self->_reminderAtIso = loaded.reminderAtIso;
          self->_priority = loaded.priority;
          self->_title = loaded.title;
          emit self->stateChanged();
        }
        done();
      });
    });
  }, _pageInput);
}

// ---- tags and suggestions ------------------------------------------------------------------------

void EditorCore::_autoTagFromBody(const QString& markdown, bool settled) {
  _addHashtags(extractCommittedHashtags(markdown, settled));
}

void EditorCore::_addHashtags(const QStringList& hashtags) {
  QStringList next = _tags;
  bool added = false;
  for (const QString& hashtag : hashtags) {
    const QString tag = hashtag.toLower();
    if (tag.isEmpty() || next.contains(tag)) continue;
    next << tag;
    added = true;
  }
  if (!added) return;
  _tags = next;
  if (_shown) emit stateChanged();
}

void EditorCore::_refreshTagsFromStore() {
  // The store changed (a tag renamed, moved or deleted, a note dropped on a tag): the open
  // note's tags are taken from it again, or the next save would write the old ones back.
  // Tags of a note not saved yet live only here, and a change of our own is on its way.
  if (!_noteId || !_pageHoldsNote || _tagWrites > 0) return;
  std::optional<Note> note;
  try {
    note = _localStore->getNote(*_noteId);
  } catch (const std::exception&) {
    return;
  }
  if (!note || note->tags == _tags) return;
  _tags = note->tags;
  _bridge->callPage(QStringLiteral("setTags"), {jsonList(_tags)});
  pushSuggestions();
  emit stateChanged();
}

void EditorCore::addTag(const QString& tag, std::function<void()> done) {
  const QStringList next = addTagToList(_tags, tag);
  if (next == _tags) return runOrNot(done);
  applyTags(next, std::move(done));
}

void EditorCore::removeTag(const QString& tag, std::function<void()> done) {
  QStringList next;
  for (const QString& t : _tags)
    if (t.compare(tag, Qt::CaseInsensitive) != 0) next << t;
  if (next == _tags) return runOrNot(done);
  applyTags(next, std::move(done));
}

void EditorCore::applyTags(const QStringList& tags, std::function<void()> done) {
  _tags = tags;
  emit stateChanged();
  QPointer<EditorCore> self(this);
  ++_tagWrites;
  _bridge->callPage(QStringLiteral("setTags"), {jsonList(tags)}, [self, tags, done](const QVariant&) {
    if (!self) return;
    --self->_tagWrites;
    if (self->_noteId) {
      try {
        self->_localStore->setNoteTagsLocal(*self->_noteId, tags);
        self->_kick();
        self->_bump();
      } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("editor: storing the tags failed: ") + QString::fromUtf8(error.what());
      }
    }
    self->pushSuggestions();
    runOrNot(done);
  });
}

void EditorCore::pushSuggestions() {
  // The lists change only with the store: read again after a write or a change of the
  // library's data, never for the mere open of another note.
  const std::pair<qint64, int> key{_localStore->noteChangeMark(), _workspace ? _workspace->dataRevision() : 0};
  if (_suggestionsKey == key) return;
  _suggestionsKey = key;
  QPointer<EditorCore> self(this);
  _storeReader().lists().then(this, [self, key](QFuture<EditorStoreReader::Lists> read) {
    // A newer read is on its way: its lists are the ones to send.
    if (!self || self->_suggestionsKey != key) return;
    EditorStoreReader::Lists lists;
    try {
      lists = read.result();
    } catch (const std::exception&) {
      // The page keeps its older lists; the next push reads again.
      self->_suggestionsKey.reset();
      return;
    }
    // Each list is sent only when it differs from what the page already has.
    auto send = [&self](const char* function, const QString& text) {
      QString& last = self->_sentLists[QString::fromLatin1(function)];
      if (text == last) return;
      last = text;
      self->_bridge->runScript(QString::fromLatin1(function) + QLatin1Char('(') + text + QLatin1Char(')'));
    };
    send("setSuggestions", lists.tagPaths);
    send("setNoteSuggestions", lists.linkNotes);
    send("setKnownNoteIds", lists.noteIds);
  });
}

void EditorCore::openTags() {
  QStringList recent;
  try {
    recent = _localStore->recentTags();
  } catch (const std::exception&) {
  }
  if (!_shown) return;
  QPointer<EditorCore> self(this);
  _bridge->callPage(QStringLiteral("blurEditor"), {}, [self, recent](const QVariant&) {
    if (!self || !self->_shown) return;
    if (!self->_hooks.showTagEditor) return self->refocusEditor();
    self->_hooks.showTagEditor(self->_tags, recent, [self] {
      if (self) self->refocusEditor();
    });
  });
}

// ---- focus and commands ----------------------------------------------------------------------------

void EditorCore::cmd(const QString& name) {
  // The formatting commands are the page's: the plain-text view has none.
  if (_plainView) return;
  _askFocus();
  _bridge->callPage(QStringLiteral("cmd"), {name});
  _takeKeyboard();
}

void EditorCore::_askFocus() { _focusAskedAt = userPressCount(); }

bool EditorCore::_mayTakeKeyboard() const {
  return !_hooks.mayTakeKeyboard || _hooks.mayTakeKeyboard(userPressCount() != _focusAskedAt);
}

void EditorCore::_takeKeyboard() {
  if (_mayTakeKeyboard()) runOrNot(_hooks.focusEditorNative);
}

void EditorCore::attach() { runOrNot(_hooks.attach); }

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
  _bridge->callPage(QStringLiteral("searchClear"));
  if (_shown && _findOpen) {
    _findOpen = false;
    emit stateChanged();
  }
  refocusEditor();
}

void EditorCore::refocusEditor(std::function<void()> done) {
  if (_plainView && _hooks.focusPlain) {
    _hooks.focusPlain();
    return runOrNot(done);
  }
  QPointer<EditorCore> self(this);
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

void EditorCore::blurEditor() { _bridge->callPage(QStringLiteral("blurEditor")); }

void EditorCore::onNoteDeleted() {
  _saveTimer.stop();
  _autoTagTimer.stop();
  _clearNoteState();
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
      if (!self || !self->_noteId) return runOrNot(done);
      self->setTask(status, dueIso, reminderIso, priority, done);
    });
  }
  const bool inbox = status == QLatin1String("inbox");
  const std::optional<QString> due = inbox ? std::nullopt : dueIso;
  const std::optional<QString> reminder = inbox ? std::nullopt : reminderIso;
  const qint64 nextPriority = priority.value_or(_priority);
  try {
    _localStore->setNoteTaskLocal(*_noteId, status, due, reminder, nextPriority);
  } catch (const std::exception& error) {
    qDebug().noquote() << QStringLiteral("editor: storing the task failed: ") + QString::fromUtf8(error.what());
    emit message(QStringLiteral("Could not save the task."));
    return runOrNot(done);
  }
  _kick();
  Reminders::instance().reconcile(_localStore);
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
