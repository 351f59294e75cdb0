#pragma once

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/appearance_spec.h"
#include "app/models/new_note_context.h"
#include "app/models/note.h"
#include "app/services/editor_page_bridge.h"
#include "app/util/observable.h"

class CorvelClient;
class LocalStore;
class UnsavedNotes;
class NoteSaveWriter;
class EditorStoreReader;
class LiveCollaboration;
class WorkspaceController;

// What the editor knows of the open note, and everything it does with the page without
// widgets: mounting, loading each selection, autosave, the reload after a sync, tags,
// suggestions, linked tasks and the page's handlers. The editor pane shows this state.
//
// Everything runs on the GUI thread; page calls answer later, so each step that waits
// continues in a callback. Saves run one at a time: a save asked for while one runs is
// made after it.
class EditorCore : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSaveDelayMs = 700;
  static constexpr int kAutoTagDelayMs = 600;
  static constexpr int kReloadQuietMs = 3000;
  // Between tries of a save the store refused.
  static constexpr int kRetryMs = 3000;
  // How long a quit waits at most for the page's document before it saves what it was
  // told. A page that lives answers, however loaded the machine: the wait ends with its
  // answer, or when the page goes, and the bound only guards against one that hangs.
  static constexpr int kQuitAskMs = 10000;
  static constexpr int kKeysWaitMs = 1000;
  // Above either size the page's parse and layout hold it for longer than a keystroke may
  // wait: such a note is shown in the plain-text view instead. Measured on a loaded
  // machine, the page's setDoc with its layout took 0.65 s for 180 KB of prose, and grows
  // faster than the lines of short tagged and linked lines (1,000: 0.3 s, 2,000: 0.6 s,
  // 5,000: 2.8 s, 110,000: 35 s).
  static constexpr qsizetype kPageLimitChars = 200 * 1024;
  static constexpr qsizetype kPageLimitLines = 2000;
  // The page is pinged this often; unanswered over this many rounds it counts as stuck.
  static constexpr int kPagePingMs = 2000;
  static constexpr int kPageStuckPings = 5;

  struct Position {
    double lat = 0;
    double lon = 0;
  };
  // Collaborators that other parts of the editor provide. Each may be left empty.
  struct Hooks {
    // SyncEngine::kickAfterLocalWrite.
    std::function<void()> kickAfterLocalWrite;
    // maybeCaptureLocation: answers a position or none, once.
    std::function<void(bool isCreate, std::function<void(std::optional<Position>)> done)> captureLocation;
    // The window channel's "focusEditor"; failures are the hook's own business.
    std::function<void()> focusEditorNative;
    // Whether the page may take the window's keyboard now; `clickedSince` tells that the
    // user has clicked somewhere since the editor last asked for it. None: it may.
    std::function<bool(bool clickedSince)> mayTakeKeyboard;
    // The page said it holds the focus while it may not take the keyboard.
    std::function<void()> keyboardRefused;
    // Attachment opening and sharing (path relative to the server, file name).
    std::function<void(const QString& path, const QString& name)> openOrShareAttachment;
    // Files the page hands over ("onFiles" with a list), and the Attach menu (without one).
    std::function<void(const QJsonArray& files)> ingestFiles;
    std::function<void()> attach;
    std::function<void(const QString& kind, const QString& svgB64)> openDrawing;
    std::function<void(const QByteArray& png, const QString& name)> sharePng;
    // Opens a URL outside the app (only http, https and mailto reach it).
    std::function<bool(const QUrl& url)> openExternalUrl;
    // How many key presses the app has passed to the page's view so far.
    std::function<qint64()> keysSentToPage;
    // The tag editor pop-up: tags, recent tags; it calls addTag/removeTag and `closed`.
    std::function<void(const QStringList& tags, const QStringList& recent, std::function<void()> closed)> showTagEditor;
    // The plain-text view of notes too large for the page: shows a note's Markdown (none
    // hides it), takes the keyboard, and hands back the text it holds. Without them every
    // note goes to the page.
    std::function<void(const std::optional<QString>& markdown)> showPlain;
    std::function<void()> focusPlain;
    std::function<QString()> plainText;
  };

  EditorCore(std::shared_ptr<LocalStore> store, WorkspaceController* workspace, CorvelClient* client,
             Observable<AppearanceSpec>* appearance, Hooks hooks, QObject* parent = nullptr);
  ~EditorCore() override;

  EditorPageBridge* bridge() const { return _bridge; }

  // ---- rules ----------------------------------------------------------------------------
  // "j:" + the trimmed document JSON when it is not blank, else "m:" + the markdown.
  static QString contentSaveKey(const QString& markdown, const QString& bodyJson = {});
  // The first line that is not blank once a leading "#"-run (1 to 6) is removed; "Untitled".
  static QString titleText(const QString& markdown);
  // Whether a note of this text opens in the plain-text view rather than the page.
  static bool tooLargeForPage(const QString& markdown);
  // "note:<id>", "new:<serial>" or "empty".
  QString selectionKey() const;

  // ---- state read by the pane ---------------------------------------------------------------
  bool editorReady() const { return _editorReady; }
  bool editorMounted() const { return _editorMounted; }
  bool pageHoldsNote() const { return _pageHoldsNote; }
  const std::optional<QString>& noteId() const { return _noteId; }
  const QString& markdown() const { return _markdown; }
  const QString& savedMarkdown() const { return _savedMarkdown; }
  const QString& bodyJson() const { return _bodyJson; }
  const QStringList& tags() const { return _tags; }
  const std::optional<QString>& status() const { return _status; }
  const std::optional<QString>& dueAtIso() const { return _dueAtIso; }
  const std::optional<QString>& reminderAtIso() const { return _reminderAtIso; }
  qint64 priority() const { return _priority; }
  bool published() const { return _published; }
  const QString& slug() const { return _slug; }
  const QString& title() const { return _title; }
  bool titleHidden() const { return _titleHidden; }
  bool findOpen() const { return _findOpen; }
  bool collabActive() const { return _collabActive; }
  const QSet<QString>& activeMarks() const { return _activeMarks; }
  const std::optional<QString>& loadedKey() const { return _loadedKey; }
  const std::optional<QString>& veilKey() const { return _veilKey; }
  bool loadingSelection() const { return _loadingSelection; }
  bool saving() const { return _saving; }
  bool hasUnsavedEdit() const { return _pageHoldsNote && (_plainEdited || _markdown != _savedMarkdown); }
  // The open note is shown in the plain-text view, not in the page.
  bool plainView() const { return _plainView; }
  // A save the store refused waits to be tried again (the pane tells the user until it
  // is stored); `keptInFile`: the recovery file holds it meanwhile.
  bool saveFailing() const;
  bool unsavedKeptInFile() const;
  std::optional<QDateTime> lastEditAt() const { return _lastEditAt; }

  // ---- operations ---------------------------------------------------------------------------
  // Starts loading the page.
  void start();
  // The plain-text view's text changed: it is saved as an edit in the page is.
  void plainEdited();
  // Saves the open note (autosave, switches, note commands); `done` runs when it is over.
  void persistNote(std::function<void()> done = {});
  // Writes an unsaved edit at once, without asking the page (closing the pane).
  void flushPendingEdit();
  // The open note's text replaced from outside the page (a restored version): the page
  // shows it and the note is saved with it; `done` runs when the save is over.
  void replaceDocument(const QString& markdown, std::function<void()> done = {});
  // The program ends (a quit, the session's end): asks the page for its document and
  // waits for the answer while the page lives, for at most `boundMs`, then writes what is
  // unsaved, the last text the page reported when it did not answer.
  void flushBeforeQuit(int boundMs = kQuitAskMs);
  void addTag(const QString& tag, std::function<void()> done = {});
  void removeTag(const QString& tag, std::function<void()> done = {});
  void applyTags(const QStringList& tags, std::function<void()> done = {});
  void pushSuggestions();
  void openTags();
  void onNoteDeleted();
  // The one write of the open note's task fields: a new note is saved first; "inbox" has
  // no due time and no reminder; the priority is kept unless given. `done` runs at the end.
  void setTask(const std::optional<QString>& status, const std::optional<QString>& dueIso,
               const std::optional<QString>& reminderIso, std::optional<qint64> priority = std::nullopt,
               std::function<void()> done = {});
  // SyncEngine::synced: reloads the open note when it may.
  void handleSynced(std::function<void()> done = {});
  void cmd(const QString& name);
  // The Attach menu (the toolbar's Attach button, the page's bare "onFiles").
  void attach();
  // Runs one of the page's search functions; `done` gets (count, index), (0, 0) when the
  // answer cannot be read.
  void searchEval(const QString& function, const QJsonArray& args, std::function<void(int count, int index)> done);
  static std::pair<int, int> searchAnswer(const QVariant& reply);
  // The find bar's Close: the page's matches go, the document gets the focus back.
  void closeFind();
  void refocusEditor(std::function<void()> done = {});
  void blurEditor();
  void setCoverPointerGuard(bool cover);
  void setShown(bool shown) { _shown = shown; }
  // For tests: the clock of edits and the two pauses.
  void setClock(std::function<QDateTime()> now) { _now = std::move(now); }
  void setDelays(int saveMs, int autoTagMs) {
    _saveTimer.setInterval(saveMs);
    _autoTagTimer.setInterval(autoTagMs);
  }
  // Note commands: drop the page's focus before a share sheet; may a link be copied.
  void settleBeforeShare() { blurEditor(); }
  bool canCopyLinkFromMenu() const;
  // The publish toggle's answer from the store.
  void setPublication(bool published, const QString& slug);
  // Joins the open note's live session when it has an edit link (opening a note, copying
  // an edit link, a change in the share links sheet); silent when it cannot.
  void maybeJoinCollab();
  // No autosave follows: the note is going away.
  void cancelSave() { _saveTimer.stop(); }
  // An upload of a note's provisional embed ended while the page no longer shows it, and
  // its note was stored without it (a provisional source never reaches the store): puts
  // the server's source where the provisional one stood (or `finalEmbed` at the end of a
  // note changed since), or lets it go when `finalEmbed` is empty. False when no stored
  // note was waiting for `pendingPath`.
  bool settleStoredMedia(const QString& pendingPath, const QString& finalUrl, const QString& finalEmbed);
  // The stored note whose provisional embed has `pendingPath`, if one waits for it.
  std::optional<QString> noteAwaitingMedia(const QString& pendingPath) const;

 signals:
  // Any field the pane shows changed.
  void stateChanged();
  void activeMarksChanged();
  // The page asked for the find bar (Ctrl+F), also while it is open.
  void findRequested();
  // The pane should take keyboard focus away from its own controls.
  void dropAppFocusRequested();
  // A short message for the pane's message bar.
  void message(const QString& text);
  // A save finished (stored or not) — tests and the pane's spinner.
  void persisted();
  void reloaded();
  // The page shows the selection (a new note: with its caret in the title) and no load runs.
  void selectionShown();

 private:
  void _registerHandlers();
  void _mountIfNeeded();
  void _afterMounted();
  void _onWorkspace();
  void _loadSelection();
  void _loadSelectionOnce(std::function<void(bool ok)> done);
  // Runs `then` once the page has taken every key passed to it (or after kKeysWaitMs):
  // a key still on its way would otherwise reach the next note's document.
  void _afterPageKeys(std::function<void()> then);
  // Shows the selected note as read (none: gone), or the note being composed.
  void _showSelection(const QString& key, const std::optional<QString>& selected, const std::optional<Note>& note,
                      bool composing, std::function<void(bool ok)> done);
  EditorStoreReader& _storeReader();
  void _clearNoteState();
  void _onEditorChanged(const QString& markdown);
  void _autoTagFromBody(const QString& markdown, bool settled);
  void _addHashtags(const QStringList& hashtags);
  void _runPersist();
  void _finishPersist();
  void _flush(const std::optional<QString>& freshJson);
  void _refreshTagsFromStore();
  void _writeNote(const QString& markdown, const QString& docJson, bool isNew, std::optional<Position> position,
                  const QString& withPending = {}, bool dropJson = false);
  // Stores the text of the open note as the page or the plain-text view answered it;
  // `dropJson` clears the stored document JSON, which no longer matches it.
  void _storeText(QString markdown, QString json, bool isNew, quint64 loadedSerial, bool dropJson);
  // The text to store for what the page holds: without provisional embeds. Their full
  // text is remembered by note once stored (`withPending`), and the page's document JSON
  // is not stored with it.
  static QString _storableBody(const QString& markdown, QString* json, QString* withPending);
  void _rememberPending(const QString& noteId, const QString& withPending);
  // Takes the answer of the save being written, waiting for it when it has not come yet,
  // and applies it to the state once; the stored note lands in _written.
  void _settleWrite();
  // The key of the open note among the kept saves.
  QString _openKey() const;
  // A save the store refused is kept and tried again; one it stored is no longer kept.
  void _keepUnsaved(const QString& key, const QString& markdown, const QStringList& tags, const QString& base,
                    const QString& error);
  void _forgetUnsaved(const QString& key);
  void _retryUnsaved();
  // The kept saves of notes no longer open, each written on the writer's thread.
  void _retryKept(const QString& key);
  // At the end: every retry on its way settled, then what is still kept written once
  // more on this thread; what fails stays in the recovery file.
  void _settleKeptBeforeQuit();
  void _afterWrite(bool isNew, quint64 generation);
  void _afterPersist(const Note& note, bool isNew);
  void _maybeReloadOpenNote(std::function<void()> done);
  void _pushLinkedTasks(std::function<void()> done = {});
  // Shows a document in the page; `done` tells whether the page took it. With `seen` (the
  // count of the user's inputs the app knew of) the page refuses it when the user did more
  // since: a reload never replaces what is being typed.
  void _sendDoc(const QString& markdown, const QString& json, std::function<void(bool applied)> done,
                std::optional<qint64> seen = std::nullopt);
  void _notePageInput(const QJsonValue& count);
  void _keepPageText(const QString& pageText);
  // Shows the open note's text: in the page, or in the plain-text view when it is too
  // large for the page (which then holds an empty document).
  void _present(const QString& markdown, const QString& json, std::function<void(bool applied)> done,
                std::optional<qint64> seen = std::nullopt);
  void _leavePlain();
  // Takes the plain-text view's edits into _markdown.
  void _pullPlainText();
  // The page stopped answering and was made anew: it is mounted again with the open note.
  void _onPageRenewed();
  void _openAttachment(const QString& url, const QString& name);
  void _kick();
  void _bump();
  void _pushAppearance();
  void _syncCoverGuard();
  QDateTime _clockNow() const { return _now ? _now() : QDateTime::currentDateTime(); }

  std::shared_ptr<LocalStore> _localStore;
  QPointer<WorkspaceController> _workspace;
  QPointer<CorvelClient> _client;
  Observable<AppearanceSpec>* _appearance = nullptr;
  Hooks _hooks;
  // The user's click count when the editor last asked the page for the focus.
  quint64 _focusAskedAt = 0;
  void _askFocus();
  // The window's keyboard goes to the page, unless it may not take it now.
  void _takeKeyboard();
  bool _mayTakeKeyboard() const;
  EditorPageBridge* _bridge = nullptr;
  std::function<QDateTime()> _now;

  QTimer _saveTimer;
  QTimer _autoTagTimer;
  QString _markdown;
  QString _savedMarkdown;
  QString _bodyJson;
  QString _savedKey;
  std::optional<QString> _noteId;
  std::optional<QDateTime> _lastEditAt;
  quint64 _editSerial = 0;
  // The count of the user's inputs in the page, as last reported.
  qint64 _pageInput = 0;
  // The keys passed to the page before it last (re)loaded.
  qint64 _keysBeforePage = 0;
  bool _editorReady = false;
  bool _editorMounted = false;
  bool _collabActive = false;
  bool _titleHidden = false;
  bool _findOpen = false;
  bool _shown = true;
  bool _pageHoldsNote = false;
  // The open note is in the plain-text view; it holds edits not taken into _markdown yet.
  bool _plainView = false;
  bool _plainEdited = false;
  // The Markdown the page last loaded; none when it loaded document JSON.
  std::optional<QString> _pageLoaded;
  QSet<QString> _activeMarks;
  QString _appearanceKey;
  bool _published = false;
  QString _slug;
  QStringList _tags;
  std::optional<QString> _status;
  std::optional<QString> _dueAtIso;
  std::optional<QString> _reminderAtIso;
  qint64 _priority = 0;
  std::optional<NewNoteContext> _pendingContext;
  std::optional<QString> _loadedKey;
  std::optional<QString> _veilKey;
  QString _title;
  std::optional<bool> _coverGuard;
  int _seenRevision = 0;
  int _tagWrites = 0;
  bool _loadingSelection = false;
  bool _switchingSelection = false;
  // The save queue: one save at a time, and one more when asked for meanwhile.
  bool _saving = false;
  bool _saveAgain = false;
  QList<std::function<void()>> _saveWaiters;
  QList<std::function<void()>> _runningWaiters;
  // The save being written on the writer's thread, and the note the last one stored.
  struct PendingWrite {
    QFuture<Note> future;
    QString markdown;
    QString json;
    quint64 generation = 0;
    QString withPending;
    QString key;
    QStringList tags;
    QString base;
  };
  std::unique_ptr<NoteSaveWriter> _saveWriter;
  std::optional<PendingWrite> _writing;
  std::optional<Note> _written;
  // Counts the notes the editor let go of (a delete): a save that ends after it is no
  // longer the open note's.
  quint64 _noteGeneration = 0;
  // The completion lists last sent to this page, by page function; the store's change
  // mark and the data revision they were read at.
  QHash<QString, QString> _sentLists;
  std::optional<std::pair<qint64, int>> _suggestionsKey;
  std::unique_ptr<EditorStoreReader> _reader;
  LiveCollaboration* _live = nullptr;
  // Stored notes whose text held provisional embeds: that full text, by note id.
  QHash<QString, QString> _pendingBodies;
  // Saves the store refused, until stored.
  std::unique_ptr<UnsavedNotes> _unsaved;
  QTimer _retryTimer;
  // Counts the notes shown: a note never stored is kept under its count.
  quint64 _shownSerial = 0;
  // Kept saves being written again on the writer's thread, by key.
  struct Retry {
    QFuture<Note> future;
    QString markdown;
    bool settled = false;
  };
  QHash<QString, std::shared_ptr<Retry>> _retries;
  void _settleRetry(const QString& key, const std::shared_ptr<Retry>& retry);
};
