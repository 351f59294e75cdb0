#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/note.h"
#include "app/models/note_scope.h"
#include "app/models/note_sort.h"
#include "app/models/note_view.h"
#include "app/models/prefetched_card.h"
#include "app/models/quick_filter.h"
#include "app/models/shared_note.h"
#include "app/state/note_row_source.h"
#include "app/state/note_trash.h"
#include "app/state/store_row_source.h"
#include "app/state/notice.h"

class CorvelClient;
class KeyValueStore;
class LocalStore;
class SearchIndexBuilder;
class StoreReader;
class SyncEngine;
class WorkspaceController;

// The state and logic behind the note list: which notes are loaded (the device's list or
// a search), when they load again, the server search with its device fallback, the search
// debounce, which loaded notes show and in which order, the stored sort settings, the
// shared ids, the move of the selection and the row actions; the trash view's notes are
// its NoteTrash.
//
// It has no widgets: the pane shows what it holds and tells it what the user did. It
// runs on the GUI thread; the device's searches, the rest of a long first load and the
// build of a missing search index run on workers with connections of their own. Answers
// that arrive after a newer load started are dropped, so the list and the offline flag
// always match the query in force.
class NoteListCore : public QObject {
  Q_OBJECT
 public:
  // Libraries of more notes are listed by their notes' keys (StoreRowSource) in every order
  // and under every rule: a million notes' summaries are not held.
  static constexpr qint64 kHeldWholeMax = 100000;

  // The collaborators the core reaches; it owns none of them.
  struct Collaborators {
    CorvelClient* client = nullptr;
    std::shared_ptr<LocalStore> store;
    WorkspaceController* workspace = nullptr;
    SyncEngine* engine = nullptr;
    // Plans the reminders again after a task's due time moved.
    std::function<void()> reconcileReminders;
    KeyValueStore* prefs = nullptr;  // none: the app's preference file
    // Runs the rest of a long first load once the top of the list is on screen; none:
    // at the next turn of the event loop (which comes before the window's first paint).
    std::function<void(std::function<void()> rest)> afterFirstPage;
    // A list of more notes than this is held by place.
    qint64 heldWholeMax = kHeldWholeMax;
  };

  static constexpr int kSearchDebounceMs = 300;
  // The first load of a long list shows this many rows at once when they are the top of
  // the shown list, and reads the rest after them (see Collaborators::afterFirstPage).
  static constexpr int kFirstPage = 120;
  // The rest is read on a worker and handed over this many notes at a time.
  static constexpr int kRestChunk = 2000;
  // A device search hands its first kFirstPage hits over at once, then this many at a time.
  static constexpr int kSearchChunk = 2000;
  // The top of a list read or searched on the reader's thread comes with this many cards
  // (more than a tall window shows), so that its first paint reads no body.
  static constexpr int kPrefetchedCards = 32;
  // A held list longer than this is filtered and sorted on a worker when its notes or rules
  // change: the rows shown before stay until the new order comes.
  static constexpr qsizetype kOrderedHereMax = 4096;
  static constexpr auto kSortKey = "corvel.noteSort";
  static constexpr auto kHideCompletedKey = "corvel.hideCompleted";

  explicit NoteListCore(Collaborators collaborators, QObject* parent = nullptr);
  ~NoteListCore() override;

  // Takes the workspace's tag and selection as last seen, listens to it, reads the sort
  // settings and starts the first load.
  void start();
  // Stops listening and drops a pending search; nothing the core holds changes after.
  void dispose();
  bool isActive() const { return _started && !_disposed; }

  // What the search field holds (set by the pane on every edit), and whether it holds
  // the keyboard focus; the selection move leaves the keys to the field then.
  void setSearchFocused(std::function<bool()> searchFocused) { _searchFocused = std::move(searchFocused); }
  const QString& searchText() const { return _searchText; }
  void setSearchDebounceMs(int ms) { _debounce.setInterval(ms); }

  // State.
  const QList<SharedNote>& loadedNotes() const { return _loaded; }
  bool loading() const { return _loading; }
  const QString& query() const { return _query; }
  bool searchOffline() const { return _searchOffline; }
  // How far the search index of a file that had none is built (0 to 100); none when it is
  // ready. Until then the device's searches scan every note.
  std::optional<int> searchIndexProgress() const;
  // The crossed-out cloud beside the search field.
  bool showOfflineMarker() const;
  NoteSort sort() const { return _sort; }
  bool hideCompleted() const { return _hideCompleted; }
  const QSet<QString>& sharedIds() const { return _sharedIds; }
  bool isShared(const QString& id) const { return _sharedIds.contains(id); }
  NoteTrash& trash() const { return *_trash; }
  bool trashActive() const;
  std::optional<QString> activeTag() const;
  std::optional<QuickFilter> activeFilter() const;
  NoteScope activeScope() const;
  // The rules the device's list shows under now.
  NoteView activeView() const;
  // The line an empty list shows.
  QString emptyListMessage() const;

  // The loaded notes that show, in order (kept until the list or its rules change); empty
  // while the shown list is held by place (shownRows).
  const QList<SharedNote>& visibleNotes() const;
  // Whether visibleNotes is still the list shown before while the new one is ordered on a
  // worker (listChanged tells when it comes).
  bool reordering() const { return !_visibleValid && _ordering; }
  // The shown list when it is held by place, none when visibleNotes holds it.
  std::shared_ptr<const NoteRowSource> shownRows() const;
  qsizetype shownCount() const;
  // How the rows held by place came from an earlier source (`from`, none when they did not):
  // the rows taken out and put in, in order, and the notes written; taken once.
  struct RowsUpdate {
    std::shared_ptr<const NoteRowSource> from;
    QList<NoteRowChange> changes;
    QSet<QString> written;
  };
  RowsUpdate takeRowsUpdate();

  // Loading and search.
  QFuture<void> refresh();
  void onSearchChanged(const QString& text);
  void clearSearch();
  // Sync, then load again: the list's pull to refresh (in the trash view: the trash).
  QFuture<void> syncAndRefresh();

  // Sort settings.
  void loadSortPrefs();
  void setSort(const NoteSort& sort);
  void setHideCompleted(bool hide);
  // The sort menu's choice of a field: NoteSort::select of the sort in force.
  void chooseSortField(SortField field);

  QFuture<void> refreshSharedIds();

  // Moves the selection by +1 or -1 among the shown notes; no wrap.
  void selectAdjacent(int delta);

  // The note of the workspace's selection: a loaded one, else the store's; none while
  // composing or when there is none.
  std::optional<Note> selectedNote() const;

  // Row actions. Each writes the store and lets the sync engine push the change.
  QFuture<void> rescheduleNote(const Note& note, NoticeSink notices);
  QFuture<void> togglePinNote(const Note& note);
  QFuture<void> deleteNote(const Note& note, NoticeSink notices);

 signals:
  // The loaded list, or a rule over it (sort, hide-completed, shared ids) changed.
  void listChanged();
  // Cards of loaded notes were read with them; told before the list that holds them.
  void cardsPrefetched(const PrefetchedCards& cards);
  // Loading, the offline flag, the query or the trash changed.
  void stateChanged();
  // The selected note or the editor focus changed: rows' marks follow.
  void selectionChanged();
  // The core emptied the search field's text.
  void searchTextCleared();
  // The editor just took the keyboard focus: the search field gives it up.
  void editorTookFocus();
  // The active tag changed (the list changes with a transition).
  void tagChanged();

 private:
  QFuture<QList<SharedNote>> queryNotes(int serial);
  // The rest of the first load, read on the reader's thread.
  void loadRest();
  // The device's hits of a search, all of them; the first show as they come.
  QFuture<QList<SharedNote>> searchDevice(int serial, const QString& query);
  void startSearchIndex();
  // Reads the list's keys on the reader's thread; a library of heldWholeMax notes or fewer
  // is read whole (loadRest) instead.
  void readKeys();
  // Moves the notes written since the keys were read to their places.
  void updateRows();
  // Reads the keys of the view's notes in its order on the reader's thread; the rows shown
  // stay until they come.
  void readView(const NoteView& view);
  // Moves the notes written since `mark` to their places in `rows`; false when they are too
  // many or one cannot be placed: the keys are to be read again.
  bool moveWritten(std::shared_ptr<StoreRowSource>& rows, qint64& mark);
  // What shows by place in the device's list as its rules stand, none when it is held whole
  // or its keys are still being read.
  std::shared_ptr<StoreRowSource> rowsShownByPlace() const;
  // The device's list: read again in full, or only where notes were written since.
  QList<SharedNote> deviceList();
  // Whether the store's order (pinned first, newest first) is the shown order, unfiltered.
  bool storeOrderShown() const;
  // More notes written since the device's list was read than are worth reading one by one.
  bool manyWrittenSinceLoad() const;
  void onWorkspace();
  void runDebouncedSearch();
  void invalidateVisible();
  KeyValueStore& prefs() const;
  void kickAfterLocalWrite();
  QFuture<void> syncNow();

  Collaborators _parts;
  QPointer<WorkspaceController> _ws;
  QPointer<SyncEngine> _engine;
  std::function<bool()> _searchFocused;
  bool _started = false;
  bool _disposed = false;

  QList<SharedNote> _loaded;
  bool _loading = true;
  QString _query;
  QString _searchText;
  QString _pendingSearch;
  bool _searchOffline = false;
  NoteSort _sort;
  bool _hideCompleted = false;
  QSet<QString> _sharedIds;
  NoteTrash* _trash = nullptr;
  QTimer _debounce;

  // The device's whole list as of this change mark of the store, in the store's order;
  // kept while a search shows, so that neither the search nor its end reads or frees
  // every row again. The notes by id find a written note's old version without a pass.
  QList<SharedNote> _device;
  QHash<QString, SharedNote> _deviceById;
  bool _deviceValid = false;
  qint64 _deviceMark = 0;

  // Reads of the store off the GUI thread: searches and the rest of the first load.
  std::unique_ptr<StoreReader> _reader;
  // The watchers go by their base here, where the reader's types are not known.
  QFutureWatcherBase* _rest = nullptr;
  qsizetype _restRead = 0;  // notes of the rest taken so far
  SharedNote _restLast;     // the last of them
  SearchIndexBuilder* _indexer = nullptr;

  // The newest load; an answer of an older one is dropped.
  int _loadSerial = 0;

  mutable QList<SharedNote> _visible;
  mutable bool _visibleValid = false;
  // The loaded list and the rules being ordered on a worker (a list held that long).
  mutable QFutureWatcherBase* _ordering = nullptr;
  // One thread: its heap, reused by each ordering, is all the orderings hold between them.
  mutable QThreadPool _orderPool;
  mutable QList<SharedNote> _orderingOf;
  mutable NoteView _orderingView;
  void orderOffThread(const NoteView& view, const QDateTime& now) const;
  // Shows an order of the loaded list: the loaded list itself when `same`, else `notes`.
  void showOrder(bool same, QList<SharedNote>&& notes, bool filtered) const;
  // The last two loaded lists that showed whole and in order under a sort (the device's
  // list, a search's hits): a list that begins with one of them, as a list that grows by
  // chunks does, is ordered by a look at its end alone, and showing one again costs nothing.
  struct WholeInOrder {
    QList<SharedNote> notes;
    NoteSort sort;
  };
  mutable QList<WholeInOrder> _wholeInOrder;
  // How much of the device's list, read in chunks, is known in the shown order under a sort.
  struct Ordered {
    qsizetype upTo = 0;
    NoteSort sort;
  };
  Ordered _deviceOrdered;
  bool showsWholeInOrder() const;
  void rememberWholeInOrder() const;

  // The device's list by place, as of this change mark, and what shows by place: it, a
  // search's hits (of a library that long) or none.
  std::shared_ptr<StoreRowSource> _rows;
  qint64 _rowsMark = 0;
  std::shared_ptr<StoreRowSource> _shown;
  std::shared_ptr<StoreRowSource> _hitRows;
  int _hitRowsSerial = 0;
  bool _holdRows = false;  // a refresh that keeps the rows shown until the whole list comes
  RowsUpdate _rowsUpdate;  // since the rows were last taken
  std::shared_ptr<const NoteRowSource> _rowsUpdateTo;  // the rows it leads to
  // The device's list by place under rules other than the store's order, as of this mark.
  std::shared_ptr<StoreRowSource> _viewRows;
  qint64 _viewRowsMark = 0;
  QFutureWatcherBase* _viewRead = nullptr;
  NoteView _viewReading;  // the rules of the keys being read
  // The top of the view being read (its pinned notes), shown until the rest comes after it.
  std::shared_ptr<StoreRowSource> _viewTop;
  QFutureWatcherBase* _keysRead = nullptr;

  int _lastRevision = -1;
  std::optional<QString> _lastTag;
  std::optional<QuickFilter> _lastFilter;
  NoteScope _lastScope = NoteScope::all;
  std::optional<QString> _lastSelectedId;
  bool _lastEditorFocused = false;
};
