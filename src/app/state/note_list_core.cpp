#include "app/state/note_list_core.h"

#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <numeric>
#include <utility>

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/data/local_store.h"
#include "app/data/search_index_builder.h"
#include "app/data/store_reader.h"
#include "app/models/reschedule_due.h"
#include "app/services/app_prefs.h"
#include "app/state/workspace_controller.h"
#include "app/util/futures.h"
#include "app/util/note_row_text.h"
#include "app/util/task_display.h"
#include "app/util/time_utils.h"
#include "platform/key_value_store.h"

namespace {
bool sameFilter(const std::optional<QuickFilter>& a, const std::optional<QuickFilter>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || QuickFilter::Value(*a) == QuickFilter::Value(*b);
}

QDateTime localNow() { return currentUtc().toLocalTime(); }

QFutureWatcher<StoreReader::ListChunk>* restWatcher(QFutureWatcherBase* watcher) {
  return static_cast<QFutureWatcher<StoreReader::ListChunk>*>(watcher);
}

QFutureWatcher<StoreReader::ListedKeys>* keysWatcher(QFutureWatcherBase* watcher) {
  return static_cast<QFutureWatcher<StoreReader::ListedKeys>*>(watcher);
}

QFutureWatcher<StoreReader::ViewKeys>* viewWatcher(QFutureWatcherBase* watcher) {
  return static_cast<QFutureWatcher<StoreReader::ViewKeys>*>(watcher);
}

// Takes the future of a read off its watcher, which goes. Its results were allocated on the
// reader's thread: freeing a large one there tidies that thread's heap, where a walk may have
// freed a million small blocks, so the future is to be let go of on a worker
// (releaseOffThread), not on this thread.
template <typename T>
QFuture<T> takeRead(QFutureWatcherBase*& watcher, QObject* owner) {
  auto* typed = static_cast<QFutureWatcher<T>*>(watcher);
  QFuture<T> future = typed->future();
  watcher->disconnect(owner);
  typed->setFuture(QFuture<T>());
  watcher->deleteLater();
  watcher = nullptr;
  return future;
}

template <typename T>
void cancelRead(QFutureWatcherBase*& watcher, QObject* owner) {
  QFuture<T> future = takeRead<T>(watcher, owner);
  future.cancel();
  releaseOffThread(std::move(future));
}
}  // namespace

NoteListCore::NoteListCore(Collaborators collaborators, QObject* parent)
    : QObject(parent), _parts(std::move(collaborators)), _ws(_parts.workspace), _engine(_parts.engine) {
  _orderPool.setMaxThreadCount(1);
  _debounce.setSingleShot(true);
  _debounce.setInterval(kSearchDebounceMs);
  connect(&_debounce, &QTimer::timeout, this, &NoteListCore::runDebouncedSearch);
  _trash = new NoteTrash(_parts.client, _parts.store, _parts.workspace, _parts.engine, this);
  connect(_trash, &NoteTrash::changed, this, &NoteListCore::stateChanged);
}

NoteListCore::~NoteListCore() { dispose(); }

KeyValueStore& NoteListCore::prefs() const { return _parts.prefs ? *_parts.prefs : KeyValueStore::instance(); }

void NoteListCore::kickAfterLocalWrite() {
  if (_engine) _engine->kickAfterLocalWrite();
}

QFuture<void> NoteListCore::syncNow() { return _engine ? _engine->syncNow() : Futures::ready(); }

void NoteListCore::start() {
  if (_started || !_ws) return;
  _started = true;
  _lastTag = _ws->activeTag();
  _lastSelectedId = _ws->selectedNoteId();
  connect(_ws, &WorkspaceController::changed, this, &NoteListCore::onWorkspace);
  loadSortPrefs();
  if (_parts.store && _parts.store->isOpen()) {
    _reader = std::make_unique<StoreReader>(_parts.store->filePath());
    if (!_parts.store->searchIndexReady()) startSearchIndex();
    // A first sync into an empty library leaves the index to be built after its merges.
    if (_engine)
      connect(_engine, &SyncEngine::storeChanged, this, [this] {
        if (_disposed || _indexer || !_parts.store || !_parts.store->isOpen()) return;
        try {
          if (!_parts.store->searchIndexReady()) startSearchIndex();
        } catch (const std::exception& error) {
          qWarning("The search index was not looked at: %s", error.what());
        }
      });
  }
  refresh();
}

void NoteListCore::startSearchIndex() {
  _indexer = new SearchIndexBuilder(_parts.store->filePath(), this);
  connect(_indexer, &SearchIndexBuilder::progressed, this, [this] { emit stateChanged(); });
  connect(_indexer, &SearchIndexBuilder::finished, this, [this](const QString& error) {
    if (!error.isEmpty()) qWarning("The search index was not built: %s", qPrintable(error));
    _indexer->deleteLater();
    _indexer = nullptr;
    emit stateChanged();
  });
  _indexer->start();
}

std::optional<int> NoteListCore::searchIndexProgress() const {
  if (!_indexer) return std::nullopt;
  return _indexer->percent();
}

void NoteListCore::dispose() {
  if (_disposed) return;
  _disposed = true;
  _debounce.stop();
  _trash->dispose();
  if (_ws) disconnect(_ws, nullptr, this, nullptr);
  if (_rest) {
    _rest->disconnect(this);
    restWatcher(_rest)->future().cancel();
    _rest->deleteLater();
    _rest = nullptr;
  }
  if (_keysRead) cancelRead<StoreReader::ListedKeys>(_keysRead, this);
  if (_viewRead) cancelRead<StoreReader::ViewKeys>(_viewRead, this);
  delete _indexer;
  _indexer = nullptr;
  _reader.reset();
}

// --- State ---------------------------------------------------------------------------

bool NoteListCore::trashActive() const {
  const auto filter = activeFilter();
  return filter && QuickFilter::Value(*filter) == QuickFilter::trash;
}

std::optional<QString> NoteListCore::activeTag() const { return _ws ? _ws->activeTag() : std::nullopt; }
std::optional<QuickFilter> NoteListCore::activeFilter() const { return _ws ? _ws->activeFilter() : std::nullopt; }
NoteScope NoteListCore::activeScope() const { return _ws ? _ws->activeScope() : NoteScope(NoteScope::all); }

NoteView NoteListCore::activeView() const {
  return NoteView{_sort, _hideCompleted, activeTag(), activeFilter(), activeScope()};
}

bool NoteListCore::showOfflineMarker() const {
  return _parts.client && _parts.client->isConfigured() && _searchOffline && !_query.isEmpty();
}

QString NoteListCore::emptyListMessage() const { return noteListEmptyMessage(activeTag(), _query); }

void NoteListCore::invalidateVisible() { _visibleValid = false; }

std::shared_ptr<const NoteRowSource> NoteListCore::shownRows() const {
  return _shown;
}

NoteListCore::RowsUpdate NoteListCore::takeRowsUpdate() { return std::exchange(_rowsUpdate, {}); }

qsizetype NoteListCore::shownCount() const { return _shown ? _shown->size() : visibleNotes().size(); }

namespace {
// The notes of `loaded` that `view` shows, in its order; none but `same` when that is
// `loaded` itself.
struct VisibleOrder {
  QList<SharedNote> notes;
  bool same = false;
};

VisibleOrder orderVisible(const QList<SharedNote>& loaded, const NoteView& view, const QDateTime& now) {
  const bool filtered = view.filtered();
  // Positions first: the shown list is a list of its own only when it differs.
  QList<qsizetype> kept;
  kept.reserve(loaded.size());
  for (qsizetype i = 0; i < loaded.size(); ++i)
    if (!filtered || view.shows(*loaded.at(i), now)) kept.append(i);
  sortNoteIndexes(loaded, kept, view.sort);
  VisibleOrder order;
  order.same = kept.size() == loaded.size();
  for (qsizetype i = 0; order.same && i < kept.size(); ++i) order.same = kept[i] == i;
  if (!order.same) {
    order.notes.reserve(kept.size());
    for (qsizetype i : kept) order.notes.append(loaded.at(i));
  }
  return order;
}
}  // namespace

const QList<SharedNote>& NoteListCore::visibleNotes() const {
  if (_visibleValid) return _visible;
  const QDateTime now = localNow();
  const NoteView view = activeView();
  const bool filtered = view.filtered();
  if (!filtered && showsWholeInOrder()) return _visible;
  if (_loaded.size() > kOrderedHereMax) {
    orderOffThread(view, now);
    return _visible;
  }
  VisibleOrder order = orderVisible(_loaded, view, now);
  showOrder(order.same, std::move(order.notes), filtered);
  return _visible;
}

void NoteListCore::showOrder(bool same, QList<SharedNote>&& notes, bool filtered) const {
  if (same) {
    _visible = _loaded;
    if (!filtered) rememberWholeInOrder();
  } else {
    _visible = std::move(notes);
  }
  _visibleValid = true;
}

void NoteListCore::orderOffThread(const NoteView& view, const QDateTime& now) const {
  // The list held keeps its data while it is ordered, so the same data means the same list.
  if (_ordering && _orderingView == view && _orderingOf.constData() == _loaded.constData() &&
      _orderingOf.size() == _loaded.size())
    return;
  auto* self = const_cast<NoteListCore*>(this);
  if (_ordering) {
    _ordering->disconnect(self);
    _ordering->deleteLater();
  }
  _orderingOf = _loaded;
  _orderingView = view;
  auto* watcher = new QFutureWatcher<VisibleOrder>(self);
  _ordering = watcher;
  connect(watcher, &QFutureWatcherBase::finished, self, [self, watcher] {
    watcher->disconnect(self);
    watcher->deleteLater();
    self->_ordering = nullptr;
    QList<SharedNote> of = std::exchange(self->_orderingOf, {});
    VisibleOrder order = watcher->result();
    const bool current = !self->_disposed && !self->_visibleValid && of.constData() == self->_loaded.constData() &&
                         self->_orderingView == self->activeView();
    // A list let go since may hold the last of its notes.
    releaseOffThread(std::move(of));
    if (!current) {
      releaseOffThread(std::move(order.notes));
      return;
    }
    self->showOrder(order.same, std::move(order.notes), self->_orderingView.filtered());
    emit self->listChanged();
  });
  watcher->setFuture(QtConcurrent::run(&_orderPool, [loaded = _loaded, view, now] { return orderVisible(loaded, view, now); }));
}

bool NoteListCore::showsWholeInOrder() const {
  // The device's list as far as it arrived and was looked at chunk by chunk.
  if (_deviceOrdered.sort == _sort && _loaded.size() <= _deviceOrdered.upTo && _loaded.size() <= _device.size() &&
      std::equal(_loaded.cbegin(), _loaded.cend(), _device.cbegin())) {
    _visible = _loaded;
    _visibleValid = true;
    return true;
  }
  for (qsizetype k = 0; k < _wholeInOrder.size(); ++k) {
    const WholeInOrder& known = _wholeInOrder.at(k);
    if (!(known.sort == _sort) || known.notes.size() > _loaded.size()) continue;
    if (!std::equal(known.notes.cbegin(), known.notes.cend(), _loaded.cbegin())) continue;
    // Known in order up to where the known list ends: only the rest, and where it meets
    // the known part, is looked at.
    QList<qsizetype> rest;
    rest.reserve(_loaded.size() - known.notes.size() + 1);
    for (qsizetype i = std::max<qsizetype>(0, known.notes.size() - 1); i < _loaded.size(); ++i) rest.append(i);
    const QList<qsizetype> read = rest;
    sortNoteIndexes(_loaded, rest, _sort);
    if (rest != read) return false;
    _visible = _loaded;
    _visibleValid = true;
    _wholeInOrder.removeAt(k);
    rememberWholeInOrder();
    return true;
  }
  return false;
}

void NoteListCore::rememberWholeInOrder() const {
  _wholeInOrder.prepend({_loaded, _sort});
  while (_wholeInOrder.size() > 2) _wholeInOrder.removeLast();
}

// --- Loading and search ----------------------------------------------------------------

QFuture<void> NoteListCore::refresh() {
  if (_disposed) return Futures::ready();
  if (_ws) _lastRevision = _ws->dataRevision();
  const int serial = ++_loadSerial;
  if (trashActive()) {
    if (_loading) {
      _loading = false;
      emit stateChanged();
    }
    return _trash->load();
  }
  return Futures::then(queryNotes(serial), this, [this, serial](QFuture<QList<SharedNote>> f) {
    if (_disposed || serial != _loadSerial) return;
    try {
      _loaded = Futures::value(f);
    } catch (const std::exception&) {
      // The previous list stays on screen; only the progress indicator ends.
      _loading = false;
      emit stateChanged();
      return;
    }
    _loading = false;
    if (_holdRows)
      _holdRows = false;
    else
      _shown = _query.isEmpty() ? rowsShownByPlace() : (_hitRowsSerial == serial ? _hitRows : nullptr);
    invalidateVisible();
    emit stateChanged();
    emit listChanged();
    refreshSharedIds();
  });
}

QList<SharedNote> NoteListCore::deviceList() {
  LocalStore& store = *_parts.store;
  const qint64 mark = store.noteChangeMark();
  // Only the notes written since the last load are read again, also after a search: the
  // device's list is kept while a search shows.
  if (_deviceValid) {
    const LocalStore::NoteChanges changes = store.noteChangesSince(_deviceMark);
    if (!changes.all) {
      if (!changes.ids.isEmpty()) {
        QStringList ids(changes.ids.begin(), changes.ids.end());
        QList<Note> fresh = store.noteSummaries(ids);
        // Notes no longer listed (deleted) leave too.
        QSet<const Note*> gone;
        for (const QString& id : ids)
          if (const SharedNote old = _deviceById.value(id)) gone.insert(old.get());
        for (const QString& id : ids) _deviceById.remove(id);
        // The written notes go where the store lists them, before notes of the same time
        // (the newest write first, as the store answers); many at once, by one sort.
        QList<SharedNote> written;
        written.reserve(fresh.size());
        for (Note& note : fresh) {
          written.append(std::make_shared<const Note>(std::move(note)));
          _deviceById.insert(written.last()->id, written.last());
        }
        const bool few = written.size() <= 64;
        QList<SharedNote> next;
        next.reserve(_device.size() - gone.size() + written.size());
        if (!few) next.append(written);
        for (const SharedNote& note : std::as_const(_device))
          if (gone.isEmpty() || !gone.contains(note.get())) next.append(note);
        if (few) {
          for (SharedNote& note : written) {
            const auto at = std::partition_point(next.begin(), next.end(),
                                                 [&](const SharedNote& n) { return listedBefore(*n, *note); });
            next.insert(at, std::move(note));
          }
        } else {
          std::stable_sort(next.begin(), next.end(),
                           [](const SharedNote& a, const SharedNote& b) { return listedBefore(*a, *b); });
        }
        _device = std::move(next);
        _deviceOrdered = {};
      }
      _deviceMark = mark;
      return _device;
    }
  }
  _wholeInOrder.clear();
  _deviceOrdered = {};
  _device = shareNotes(store.listNoteSummaries());
  _deviceById.clear();
  _deviceById.reserve(_device.size());
  for (const SharedNote& note : std::as_const(_device)) _deviceById.insert(note->id, note);
  _deviceMark = mark;
  _deviceValid = true;
  return _device;
}

bool NoteListCore::manyWrittenSinceLoad() const {
  const LocalStore::NoteChanges changes = _parts.store->noteChangesSince(_deviceMark);
  return changes.all || changes.ids.size() > kRestChunk;
}

bool NoteListCore::storeOrderShown() const { return activeView().storeOrder(); }

std::shared_ptr<StoreRowSource> NoteListCore::rowsShownByPlace() const {
  if (trashActive()) return nullptr;
  if (storeOrderShown()) return _rows;
  if (!_rows) return nullptr;
  if (_viewRows && _viewRows->view() == activeView()) return _viewRows;
  if (_viewTop && _viewTop->view() == activeView()) return _viewTop;
  return nullptr;
}

QFuture<QList<SharedNote>> NoteListCore::queryNotes(int serial) {
  const QString q = _query;
  if (!_parts.store) return Futures::ready(QList<SharedNote>());
  if (q.isEmpty()) {
    return Futures::guard<QList<SharedNote>>([&] {
      // A long list shown under other rules from the start is read by place too.
      if (!_deviceValid && !_rows && !_keysRead && !_rest && _loaded.isEmpty() && _reader && !storeOrderShown() &&
          _parts.store->listsMoreNotesThan(_parts.heldWholeMax)) {
        readKeys();
        return Futures::ready(QList<SharedNote>());
      }
      if (!_deviceValid && !_rows && !_keysRead && _loaded.isEmpty() && storeOrderShown()) {
        // First paint comes from the top of the list; the rest follows after it.
        QList<Note> top = _parts.store->listNoteSummaries(kFirstPage);
        if (top.size() == kFirstPage) {
          auto rest = [self = QPointer<NoteListCore>(this)] {
            if (self && !self->_disposed) self->readKeys();
          };
          if (_parts.afterFirstPage)
            _parts.afterFirstPage(rest);
          else
            QTimer::singleShot(0, this, rest);
          return Futures::ready(shareNotes(std::move(top)));
        }
      }
      // While the keys are read, what shows stays; their end brings the list up to date.
      if (_keysRead) return Futures::ready(_loaded);
      if (_rows) {
        if (storeOrderShown()) {
          // By place: the whole list read for another order is let go.
          _device.clear();
          _deviceById.clear();
          _deviceValid = false;
          _deviceOrdered = {};
          _wholeInOrder.clear();
          updateRows();
          return Futures::ready(QList<SharedNote>());
        }
        // Another order or other rules: the keys of the notes they show, in their order.
        const NoteView view = activeView();
        if (_viewRows && _viewRows->view() == view && moveWritten(_viewRows, _viewRowsMark))
          return Futures::ready(QList<SharedNote>());
        _holdRows = _shown != nullptr;
        readView(view);
        return Futures::ready(_loaded);
      }
      // While the rest of the first load arrives, what arrived shows; the load's end
      // brings the list up to date.
      if (_rest) return Futures::ready(_device.isEmpty() ? _loaded : _device);
      // Many notes written at once (a sync's pages) are read again on the reader's thread,
      // as the start reads the list; the list as it was shows meanwhile.
      if (_deviceValid && _reader && manyWrittenSinceLoad()) {
        readKeys();
        return Futures::ready(_loaded);
      }
      return Futures::ready(deviceList());
    });
  }
  // The device's search runs on the reader's thread; the offline flag comes with its hits.
  auto offline = [this, serial, q]() -> QFuture<QList<SharedNote>> {
    if (!_reader) {
      if (serial == _loadSerial) _searchOffline = true;
      return Futures::ready(QList<SharedNote>());
    }
    return searchDevice(serial, q);
  };
  if (!_parts.client || !_parts.client->isConfigured()) return offline();
  return Futures::then(_parts.client->searchNotes(q), this,
                       [this, serial, offline](QFuture<QList<Note>> f) {
                         try {
                           QList<SharedNote> notes = shareNotes(QList<Note>(Futures::value(f)));
                           if (serial == _loadSerial) _searchOffline = false;
                           return Futures::ready(std::move(notes));
                         } catch (const std::exception&) {
                           // Any failure of the server, a refused token included, falls back to the device.
                           return offline();
                         }
                       })
      .unwrap();
}

void NoteListCore::loadRest() {
  if (_rest || !_reader) {
    refresh();
    return;
  }
  // Writes after this mark are read again when the list is complete.
  const qint64 mark = _parts.store->noteChangeMark();
  _device.clear();
  _deviceById.clear();
  _deviceOrdered = {0, _sort};
  _restRead = 0;
  _restLast.reset();
  _rest = new QFutureWatcher<StoreReader::ListChunk>(this);
  connect(_rest, &QFutureWatcherBase::resultsReadyAt, this, [this](int from, int to) {
    const QFuture<StoreReader::ListChunk> future = restWatcher(_rest)->future();
    for (int i = from; i < to; ++i) {
      const StoreReader::ListChunk chunk = future.resultAt(i);
      // Each chunk is looked at for the shown order as it comes (beside the last note before
      // it), so that showing the grown list looks at none of it again.
      if (!chunk.notes.isEmpty() && _deviceOrdered.upTo == _restRead && _deviceOrdered.sort == _sort) {
        QList<SharedNote> run;
        run.reserve(chunk.notes.size() + 1);
        if (_restLast) run.append(_restLast);
        run.append(chunk.notes);
        QList<qsizetype> order(run.size());
        std::iota(order.begin(), order.end(), qsizetype(0));
        const QList<qsizetype> read = order;
        sortNoteIndexes(run, order, _sort);
        if (order == read) _deviceOrdered.upTo = _restRead + chunk.notes.size();
      }
      _restRead += chunk.notes.size();
      if (!chunk.notes.isEmpty()) _restLast = chunk.notes.last();
      // Taken out, not shared: the first change of the index then copies nothing.
      if (chunk.byId) _deviceById = std::move(*chunk.byId);
      // The reader hands the whole list read so far over each time it has doubled: taking
      // it costs no copy here, and the view lays out the growing list a few times only.
      if (!chunk.readSoFar.isEmpty()) _device = chunk.readSoFar;
      if (!chunk.cards.isEmpty()) emit cardsPrefetched(chunk.cards);
    }
    if (_query.isEmpty() && !trashActive() && _device.size() > _loaded.size() &&
        (_device.size() >= 2 * _loaded.size() || _device.size() == _restRead)) {
      _shown.reset();
      _holdRows = false;
      _loaded = _device;
      invalidateVisible();
      emit listChanged();
    }
  });
  connect(_rest, &QFutureWatcherBase::finished, this, [this, mark] {
    QFuture<StoreReader::ListChunk> future = restWatcher(_rest)->future();
    // The chunks the future holds are let go on a worker: their lists are the device's notes
    // many times over.
    _rest->disconnect(this);
    restWatcher(_rest)->setFuture(QFuture<StoreReader::ListChunk>());
    _rest->deleteLater();
    _rest = nullptr;
    _restLast.reset();
    bool read = true;
    try {
      future.waitForFinished();
    } catch (const std::exception& error) {
      qWarning("The note list was not read: %s", error.what());
      read = false;
    }
    releaseOffThread(std::move(future));
    _deviceValid = read;
    _deviceMark = mark;
    if (_query.isEmpty() && !trashActive()) refresh();
  });
  restWatcher(_rest)->setFuture(_reader->listNoteSummaries(kRestChunk, kPrefetchedCards));
}

void NoteListCore::readKeys() {
  if (!_reader || !_parts.store) {
    loadRest();
    return;
  }
  if (_keysRead) return;
  const qint64 mark = _parts.store->noteChangeMark();
  _keysRead = new QFutureWatcher<StoreReader::ListedKeys>(this);
  connect(_keysRead, &QFutureWatcherBase::finished, this, [this, mark] {
    QFuture<StoreReader::ListedKeys> future = takeRead<StoreReader::ListedKeys>(_keysRead, this);
    StoreReader::ListedKeys listed;
    bool read = true;
    try {
      listed = Futures::value(future);
    } catch (const std::exception& error) {
      qWarning("The note list's order was not read: %s", error.what());
      read = false;
    }
    releaseOffThread(std::move(future));
    if (!read) {
      if (!_rows) loadRest();
      return;
    }
    if (listed.keys.empty()) {
      // Few enough to hold whole.
      _rows.reset();
      _viewRows.reset();
      _shown.reset();
      loadRest();
      return;
    }
    _rows = std::make_shared<StoreRowSource>(_parts.store, std::move(listed.keys));
    _rowsUpdate = {};
    _rowsMark = mark;
    if (_query.isEmpty() && !trashActive()) refresh();
  });
  keysWatcher(_keysRead)->setFuture(_reader->listKeys(_parts.heldWholeMax));
}

bool NoteListCore::moveWritten(std::shared_ptr<StoreRowSource>& rows, qint64& mark) {
  LocalStore& store = *_parts.store;
  const qint64 now = store.noteChangeMark();
  const LocalStore::NoteChanges changes = store.noteChangesSince(mark);
  if (!changes.all && changes.ids.isEmpty()) return true;
  if (changes.all || changes.ids.size() > StoreRowSource::kFewWritten) return false;
  QList<NoteRowChange> moves;
  auto next = rows->withWritten(changes.ids, moves);
  if (!next) return false;
  // The changes untaken go on from these rows only; from others the rows show anew.
  if (_rowsUpdate.from && _rowsUpdateTo != rows) _rowsUpdate = {};
  if (!_rowsUpdate.from) _rowsUpdate.from = rows;
  _rowsUpdate.changes.append(moves);
  _rowsUpdate.written.unite(changes.ids);
  rows = std::move(next);
  _rowsUpdateTo = rows;
  mark = now;
  return true;
}

void NoteListCore::updateRows() {
  // Many written (a sync's pages): read again off this thread; the list as it was shows meanwhile.
  if (!moveWritten(_rows, _rowsMark)) readKeys();
}

void NoteListCore::readView(const NoteView& view) {
  if (!_reader || !_parts.store) return;
  if (_viewRead) {
    if (_viewReading == view) return;
    cancelRead<StoreReader::ViewKeys>(_viewRead, this);
  }
  const qint64 mark = _parts.store->noteChangeMark();
  _viewReading = view;
  _viewTop.reset();
  _viewRead = new QFutureWatcher<StoreReader::ViewKeys>(this);
  auto current = [this, view] { return _query.isEmpty() && !trashActive() && activeView() == view; };
  // The pinned notes come first: they show at once, the whole list when it comes.
  connect(_viewRead, &QFutureWatcherBase::resultsReadyAt, this, [this, view, current](int from, int to) {
    for (int i = from; i < to; ++i) {
      StoreReader::ViewKeys part = viewWatcher(_viewRead)->future().resultAt(i);
      if (part.whole || part.keys.empty() || !current()) continue;
      _viewTop = std::make_shared<StoreRowSource>(_parts.store, std::move(part.keys), view);
      _shown = _viewTop;
      _holdRows = false;
      _rowsUpdate = {};
      invalidateVisible();
      emit listChanged();
    }
  });
  connect(_viewRead, &QFutureWatcherBase::finished, this, [this, mark, view, current] {
    QFuture<StoreReader::ViewKeys> future = takeRead<StoreReader::ViewKeys>(_viewRead, this);
    // The whole list replaces the top shown: the pane keeps the note at the view's top (the
    // same rules), and a reset costs the GUI thread less than a million rows announced as put in.
    _viewTop.reset();
    std::vector<qint64> keys;
    bool read = false;
    try {
      future.waitForFinished();
      if (future.resultCount() > 0) {
        // A copy: its blocks are this thread's own.
        keys = future.resultAt(future.resultCount() - 1).keys;
        read = true;
      }
    } catch (const std::exception& error) {
      qWarning("The note list's order was not read: %s", error.what());
    }
    releaseOffThread(std::move(future));
    if (!read) return;
    _viewRows = std::make_shared<StoreRowSource>(_parts.store, std::move(keys), view);
    _viewRowsMark = mark;
    if (current()) refresh();
  });
  viewWatcher(_viewRead)->setFuture(_reader->viewKeys(view, localNow()));
}

QFuture<QList<SharedNote>> NoteListCore::searchDevice(int serial, const QString& query) {
  auto done = std::make_shared<QPromise<QList<SharedNote>>>();
  done->start();
  auto hits = std::make_shared<QList<SharedNote>>();
  auto* watcher = new QFutureWatcher<StoreReader::HitChunk>(this);
  // In the store's order the first hits are the top of the shown list: they show at once and
  // the list grows as the rest comes, each time it has doubled. Any other order waits for
  // every hit. An answer of an overtaken search never shows.
  auto shown = std::make_shared<qsizetype>(0);
  // A library held by place holds a common word's hits by place too: past the first page
  // they come as keys, and the rows read their notes as they are shown.
  const bool byPlace = _rows && storeOrderShown();
  auto keys = std::make_shared<std::vector<qint64>>();
  connect(watcher, &QFutureWatcherBase::resultsReadyAt, this,
          [this, watcher, hits, keys, shown, serial](int from, int to) {
    for (int i = from; i < to; ++i) {
      const StoreReader::HitChunk chunk = watcher->future().resultAt(i);
      hits->append(chunk.notes);
      keys->insert(keys->end(), chunk.keys.begin(), chunk.keys.end());
      if (!chunk.cards.isEmpty() && !_disposed && serial == _loadSerial) emit cardsPrefetched(chunk.cards);
    }
    if (_disposed || serial != _loadSerial || !storeOrderShown()) return;
    const qsizetype found = hits->size() + qsizetype(keys->size());
    if (*shown > 0 && found < 2 * *shown) return;
    *shown = found;
    _searchOffline = true;
    if (keys->empty()) {
      _shown.reset();
      _loaded = *hits;
    } else {
      auto grown = std::make_shared<StoreRowSource>(_parts.store, *keys, *hits);
      if (_hitRows && _hitRowsSerial == serial && _shown == _hitRows) {
        // The rows shown so far stay; the new ones come after them.
        if (!_rowsUpdate.from) _rowsUpdate.from = _hitRows;
        _rowsUpdate.changes.append({-1, _hitRows->size(), grown->size() - _hitRows->size()});
      } else {
        _rowsUpdate = {};
      }
      _hitRows = std::move(grown);
      _hitRowsSerial = serial;
      _shown = _hitRows;
      _loaded.clear();
    }
    invalidateVisible();
    emit listChanged();
  });
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, hits, keys, done, serial] {
    watcher->deleteLater();
    try {
      watcher->future().waitForFinished();
    } catch (...) {
      done->setException(std::current_exception());
      done->finish();
      return;
    }
    if (!_disposed && serial == _loadSerial) _searchOffline = true;
    // Every hit by place (an order other than the store's is not read by place).
    const bool current = !_disposed && serial == _loadSerial;
    if (!keys->empty() && current) {
      const qsizetype found = hits->size() + qsizetype(keys->size());
      const bool shownSoFar = _hitRowsSerial == serial && _shown == _hitRows;
      if (_hitRowsSerial != serial || _hitRows->size() != found) {
        auto whole = std::make_shared<StoreRowSource>(_parts.store, std::move(*keys), *hits);
        if (shownSoFar) {
          if (!_rowsUpdate.from) _rowsUpdate.from = _hitRows;
          _rowsUpdate.changes.append({-1, _hitRows->size(), found - _hitRows->size()});
        }
        _hitRows = std::move(whole);
        _hitRowsSerial = serial;
      }
      hits->clear();
    }
    done->addResult(std::move(*hits));
    done->finish();
  });
  // Hits the device's list holds as they are are handed over as its notes: letting go of a
  // search's hits then frees none of them on this thread.
  const QHash<QString, SharedNote> known = _deviceValid ? _deviceById : QHash<QString, SharedNote>();
  watcher->setFuture(_reader->searchNoteSummaries(query, kFirstPage, kSearchChunk, known, kPrefetchedCards, byPlace));
  return done->future();
}

void NoteListCore::onSearchChanged(const QString& text) {
  if (_disposed) return;
  _searchText = text;
  _pendingSearch = text;
  _debounce.start();
}

void NoteListCore::runDebouncedSearch() {
  if (_disposed) return;
  const QString trimmed = _pendingSearch.trimmed();
  // A search always spans every tag.
  if (!trimmed.isEmpty() && activeTag() && _ws) _ws->selectTag(std::nullopt);
  if (_disposed) return;
  _query = trimmed;
  emit stateChanged();
  refresh();
}

void NoteListCore::clearSearch() {
  if (_disposed) return;
  _debounce.stop();
  _searchText.clear();
  _query.clear();
  emit searchTextCleared();
  emit stateChanged();
  refresh();
}

QFuture<void> NoteListCore::syncAndRefresh() {
  if (_disposed) return Futures::ready();
  // The trash view only reloads the trash.
  if (trashActive()) return _trash->load();
  QFuture<void> synced = syncNow();
  auto next = std::make_shared<QPromise<void>>();
  next->start();
  Futures::then(synced, this, [this, next](QFuture<void>) {
    Futures::then(refresh(), this, [next](QFuture<void>) { next->finish(); });
  });
  return next->future();
}

// --- Reload rule -------------------------------------------------------------------------

void NoteListCore::onWorkspace() {
  if (_disposed || !_ws) return;
  const bool tagChangedNow = _ws->activeTag() != _lastTag;
  const bool filterChanged = !sameFilter(_ws->activeFilter(), _lastFilter);
  const bool scopeChanged = NoteScope::Value(_ws->activeScope()) != NoteScope::Value(_lastScope);
  const bool revisionMoved = _ws->dataRevision() != _lastRevision;
  const bool selectionChangedNow = _ws->selectedNoteId() != _lastSelectedId;
  const bool focusChanged = _ws->editorFocused() != _lastEditorFocused;

  _lastTag = _ws->activeTag();
  _lastFilter = _ws->activeFilter();
  _lastScope = _ws->activeScope();
  _lastSelectedId = _ws->selectedNoteId();
  _lastEditorFocused = _ws->editorFocused();

  const bool viewChanged = tagChangedNow || filterChanged || scopeChanged;
  if (viewChanged || revisionMoved) {
    if (viewChanged) {
      invalidateVisible();
      if (!_query.isEmpty()) {
        // The field is emptied by the core: a search still waiting to run goes with it.
        _debounce.stop();
        _searchText.clear();
        _query.clear();
        emit searchTextCleared();
      }
      if (tagChangedNow) emit tagChanged();
      emit stateChanged();
    }
    refresh();
    return;
  }
  if (selectionChangedNow || focusChanged) {
    if (focusChanged && _ws->editorFocused()) emit editorTookFocus();
    emit selectionChanged();
  }
}

// --- Sort settings -----------------------------------------------------------------------

void NoteListCore::loadSortPrefs() {
  if (_disposed) return;
  KeyValueStore& kv = prefs();
  const auto stored = kv.getInt(QString::fromLatin1(kSortKey));
  const NoteSort sort = stored ? NoteSort::decode(int(*stored)) : _sort;
  const bool hide = kv.getBool(QString::fromLatin1(kHideCompletedKey)).value_or(false);
  if (sort == _sort && hide == _hideCompleted) return;
  _sort = sort;
  _hideCompleted = hide;
  invalidateVisible();
  emit listChanged();
  if (_rows) refresh();
}

void NoteListCore::setSort(const NoteSort& sort) {
  if (_disposed) return;
  _sort = sort;
  invalidateVisible();
  emit listChanged();
  // A list held by place reads the keys of the new order.
  if (_rows) refresh();
  prefs().setInt(QString::fromLatin1(kSortKey), sort.encode());
}

void NoteListCore::chooseSortField(SortField field) { setSort(_sort.select(field)); }

void NoteListCore::setHideCompleted(bool hide) {
  if (_disposed) return;
  _hideCompleted = hide;
  invalidateVisible();
  emit listChanged();
  // A list held by place reads the keys of the new order.
  if (_rows) refresh();
  prefs().setBool(QString::fromLatin1(kHideCompletedKey), hide);
}

// --- Shared ids --------------------------------------------------------------------------

QFuture<void> NoteListCore::refreshSharedIds() {
  if (!_parts.client || !_parts.client->isConfigured()) return Futures::ready();
  return Futures::then(_parts.client->sharedNoteIds(), this, [this](QFuture<QSet<QString>> f) {
    if (_disposed) return;
    QSet<QString> ids;
    try {
      ids = Futures::value(f);
    } catch (const std::exception&) {
    }
    if (ids == _sharedIds) return;
    _sharedIds = std::move(ids);
    emit listChanged();
  });
}

// --- Selection ---------------------------------------------------------------------------

void NoteListCore::selectAdjacent(int delta) {
  if (_disposed || !_ws) return;
  if ((_searchFocused && _searchFocused()) || trashActive()) return;
  const std::shared_ptr<const NoteRowSource> rows = shownRows();
  const QList<SharedNote>& shown = visibleNotes();
  const qsizetype count = rows ? rows->size() : shown.size();
  if (count == 0) return;
  const auto selected = _ws->selectedNoteId();
  qsizetype at = -1;
  if (selected && rows) {
    at = rows->rowOf(*selected);
  } else if (selected) {
    for (qsizetype i = 0; i < shown.size(); ++i) {
      if (shown[i]->id == *selected) {
        at = i;
        break;
      }
    }
  }
  const qsizetype target = at < 0 ? (delta < 1 ? count - 1 : 0) : at + delta;
  if (target < 0 || target >= count) return;
  _ws->selectNote(rows ? rows->idAt(target) : shown[target]->id);
}

std::optional<Note> NoteListCore::selectedNote() const {
  if (!_ws) return std::nullopt;
  const auto id = _ws->selectedNoteId();
  if (!id || _ws->composingNew()) return std::nullopt;
  for (const SharedNote& note : _loaded)
    if (note->id == *id) return *note;
  if (!_parts.store) return std::nullopt;
  try {
    return _parts.store->getNote(*id);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// --- Row actions -------------------------------------------------------------------------

QFuture<void> NoteListCore::rescheduleNote(const Note& note, NoticeSink notices) {
  if (!_parts.store) return Futures::ready();
  const RescheduleTarget target = AppPrefs::rescheduleTarget().value();
  const std::optional<QString> oldStatus = note.status;
  const std::optional<QString> oldDue = note.dueAtIso;
  try {
    _parts.store->setNoteTaskLocal(note.id, scheduledStatus(note.status), rescheduleDueIso(target), note.reminderAtIso,
                               note.priority);
  } catch (const std::exception&) {
    return Futures::ready();
  }
  kickAfterLocalWrite();
  if (_parts.reconcileReminders) _parts.reconcileReminders();
  if (_ws) _ws->bumpRevision();
  if (_disposed || !notices) return Futures::ready();

  QPointer<NoteListCore> self(this);
  const std::shared_ptr<LocalStore> store = _parts.store;
  QPointer<SyncEngine> engine(_engine);
  QPointer<WorkspaceController> ws(_ws);
  Notice notice;
  notice.text = QStringLiteral("Rescheduled to ") + rescheduleTargetLabel(target).toLower();
  notice.durationMs = 0;
  notice.actionLabel = QStringLiteral("Undo");
  notice.action = [self, store, engine, ws, note, oldStatus, oldDue] {
    try {
      store->setNoteTaskLocal(note.id, oldStatus, oldDue, note.reminderAtIso, note.priority);
    } catch (const std::exception&) {
      return;
    }
    if (engine) engine->kickAfterLocalWrite();
    if (self && self->isActive() && ws) ws->bumpRevision();
  };
  notices(notice);
  return Futures::ready();
}

QFuture<void> NoteListCore::togglePinNote(const Note& note) {
  if (!_parts.store) return Futures::ready();
  try {
    _parts.store->setNotePinnedLocal(note.id, !note.pinned);
  } catch (const std::exception&) {
    return Futures::ready();
  }
  kickAfterLocalWrite();
  if (_ws) _ws->bumpRevision();
  return Futures::ready();
}

QFuture<void> NoteListCore::deleteNote(const Note& note, NoticeSink notices) {
  if (!_parts.store) return Futures::ready();
  try {
    _parts.store->deleteNoteLocal(note.id);
  } catch (const std::exception&) {
    return Futures::ready();
  }
  kickAfterLocalWrite();
  // The editor must not keep showing a note that went to the trash.
  if (_ws && _ws->selectedNoteId() == note.id) _ws->composeNew();
  if (!_disposed) {
    const qsizetype before = _loaded.size();
    _loaded.removeIf([&](const SharedNote& n) { return n->id == note.id; });
    if (_loaded.size() != before) {
      invalidateVisible();
      emit listChanged();
    }
  }
  if (_ws) _ws->bumpRevision();
  if (!_disposed && notices) notices(Notice::plain(QStringLiteral("Moved to Trash")));
  return Futures::ready();
}

