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
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/appearance_spec.h"
#include "app/models/new_note_context.h"
#include "app/models/note.h"
#include "app/services/editor_page_bridge.h"
#include "app/state/editor_pending_media.h"
#include "app/util/observable.h"

class CorvelClient;
class LocalStore;
class EditorKeptSaves;
class EditorAutosave;
class EditorSelectionLoader;
class EditorTagging;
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
// Calls a hook or callback that may be left empty.
template <typename F>
void runOrNot(const F& f) {
  if (f) f();
}

class EditorCore : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSaveDelayMs = 700;
  // While changes keep coming, a save still runs this often: a crash or a power cut
  // loses no more than this much of continuous typing.
  static constexpr int kSaveMaxWaitMs = 2000;
  static constexpr int kAutoTagDelayMs = 600;
  static constexpr int kReloadQuietMs = 3000;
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
  // Collaborators that other parts of the editor provide, for what the core asks and
  // must be answered. Each may be left empty. What the page asks the app to show goes
  // out as signals.
  struct Hooks {
    // SyncEngine::kickAfterLocalWrite.
    std::function<void()> kickAfterLocalWrite;
    // Answers the position to store with a save, or none, once. None: the location
    // service decides (maybeCaptureLocation).
    std::function<void(bool isCreate, std::function<void(std::optional<Position>)> done)> captureLocation;
    // The window channel's "focusEditor"; failures are the hook's own business.
    std::function<void()> focusEditorNative;
    // Whether the page may take the window's keyboard now; `movedSince` tells that the
    // user has clicked somewhere, or the keyboard has gone to another control, since the
    // editor last asked for it. None: it may.
    std::function<bool(bool movedSince)> mayTakeKeyboard;
    // How many times the window's keyboard has gone to a control other than the page's
    // view so far. None: never.
    std::function<quint64()> keyboardMoves;
    // The page said it holds the focus while it may not take the keyboard.
    std::function<void()> keyboardRefused;
    // Opens a URL outside the app (only http, https and mailto reach it).
    std::function<bool(const QUrl& url)> openExternalUrl;
    // How many key presses the app has passed to the page's view so far.
    std::function<qint64()> keysSentToPage;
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
  bool saving() const;
  bool hasUnsavedEdit() const { return _pageHoldsNote && (_plainEdited || _markdown != _savedMarkdown); }
  // The open note is shown in the plain-text view, not in the page.
  bool plainView() const { return _plainView; }
  // A save the store refused waits to be tried again (the pane tells the user until it
  // is stored); `keptInFile`: the recovery file holds it meanwhile.
  bool saveFailing() const;
  bool unsavedKeptInFile() const;
  // The save is refused because the library takes no writes (a read-only folder).
  bool libraryReadOnly() const;
  bool unsavedKeptElsewhere() const;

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
  // The answer to the page's question for a link's address (none: cancelled). Nothing
  // when no question is open, or the page that asked has gone.
  void answerLinkAddress(const std::optional<QString>& address);
  void setCoverPointerGuard(bool cover);
  void setShown(bool shown) { _shown = shown; }
  // For tests: the clock of edits and the two pauses.
  void setClock(std::function<QDateTime()> now) { _now = std::move(now); }
  void setDelays(int saveMs, int autoTagMs) {
    _saveTimer.setInterval(saveMs);
    _saveDeadline.setInterval(std::max(saveMs, kSaveMaxWaitMs));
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
  void cancelSave() { _cancelSaveTimers(); }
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
  // What the page asks the app to show. An attachment to open or share (its path on the
  // server, its file name).
  void attachmentOpenRequested(const QString& path, const QString& name);
  // Files the page hands over ("onFiles" with a list), and the Attach menu (without one).
  void filesOffered(const QJsonArray& files);
  void attachRequested();
  void drawingRequested(const QString& kind, const QString& svgB64);
  void pngShareRequested(const QByteArray& png, const QString& name);
  // The tag editor pop-up with the note's and the recent tags: it calls addTag/removeTag,
  // and refocusEditor once it closes. Without a receiver the page keeps the focus.
  void tagEditorRequested(const QStringList& tags, const QStringList& recent);
  // The toolbar's link button asks for an address: answered by answerLinkAddress().
  // Without a receiver the page gets no address.
  void linkAddressRequested();

 private:
  friend class EditorPageHandlers;
  friend class EditorAutosave;
  friend class EditorSelectionLoader;
  friend class EditorTagging;
  void _onWorkspace();
  void _onEditorChanged(const QString& markdown);
  // A change came: the save runs after the pause, or at the latest when the oldest
  // unsaved change has waited kSaveMaxWaitMs.
  void _scheduleSave();
  void _cancelSaveTimers();
  // The key of the open note among the kept saves.
  QString _openKey() const;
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
  // The user's click count and the keyboard's moves when the editor last asked the page
  // for the focus.
  quint64 _focusAskedAt = 0;
  quint64 _movesAtAsk = 0;
  quint64 _keyboardMoves() const { return _hooks.keyboardMoves ? _hooks.keyboardMoves() : 0; }
  void _askFocus();
  // The window's keyboard goes to the page, unless it may not take it now.
  void _takeKeyboard();
  bool _mayTakeKeyboard() const;
  EditorPageBridge* _bridge = nullptr;
  std::function<QDateTime()> _now;

  QTimer _saveTimer;
  QTimer _saveDeadline;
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
  bool _loadingSelection = false;
  bool _switchingSelection = false;
  EditorAutosave* _autosave = nullptr;
  // Counts the notes the editor let go of (a delete, a switch): a save that ends after it
  // is no longer the open note's.
  quint64 _noteGeneration = 0;
  // The generations of the notes deleted while open: a write of theirs is not kept.
  QSet<quint64> _deletedGenerations;
  EditorTagging* _tagging = nullptr;
  // The page's open question for a link's address.
  std::optional<EditorPageBridge::Reply> _linkAsk;
  EditorSelectionLoader* _loader = nullptr;
  LiveCollaboration* _live = nullptr;
  EditorPendingMedia _pendingMedia;
  // Saves the store refused, until stored.
  EditorKeptSaves* _kept = nullptr;
  // Counts the notes shown: a note never stored is kept under its count.
  quint64 _shownSerial = 0;
};
