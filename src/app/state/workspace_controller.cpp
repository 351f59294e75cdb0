/*
 * Holds the window's navigation state and moves it between list, editor, covers and focus mode.
 * The public methods compare first, write their fields, then call notify(), whose changed() sends
 * listeners to the accessors; a call that alters nothing stays silent. Opening a note from a cover
 * parks that cover in _returnToCover and hides the list column, and showNotes() undoes both.
 * Changes to the list column pass through storeNotesColumn(), which keeps the field and the
 * preference equal. Work inside panes, such as blurring the editor, goes out through the handler
 * slots.
 */
#include "app/state/workspace_controller.h"

#include "app/services/app_prefs.h"

WorkspaceController::WorkspaceController(QObject* parent) : QObject(parent) {
  _tagsColumnVisible = AppPrefs::shellTagsVisible().value();
  _notesColumnVisible = AppPrefs::shellNotesVisible().value();
  // Our own writes change the preference first, so these find it equal and stay quiet.
  _prefListeners << connect(&AppPrefs::shellTagsVisible(), &ObservableBase::changed, this, [this] {
    const bool v = AppPrefs::shellTagsVisible().value();
    if (v == _tagsColumnVisible) return;
    _tagsColumnVisible = v;
    notify();
  });
  _prefListeners << connect(&AppPrefs::shellNotesVisible(), &ObservableBase::changed, this, [this] {
    const bool v = AppPrefs::shellNotesVisible().value();
    if (v == _notesColumnVisible) return;
    _notesColumnVisible = v;
    notify();
  });
  // This preference has no mirrored field, as preferListOnCompact() reads it afresh, so there is
  // nothing to compare and each change is passed on.
  _prefListeners << connect(&AppPrefs::shellPreferList(), &ObservableBase::changed, this, [this] { notify(); });
}

WorkspaceController::~WorkspaceController() { dispose(); }

// May run twice, since the destructor calls it again: the list is then empty and the flag already
// set. The flag also silences notify() for a listener connected after this call.
void WorkspaceController::dispose() {
  for (const auto& c : std::as_const(_prefListeners)) disconnect(c);
  _prefListeners.clear();
  disconnect(this, &WorkspaceController::changed, nullptr, nullptr);
  _disposed = true;
}

void WorkspaceController::notify() {
  if (!_disposed) emit changed();
}

bool WorkspaceController::preferListOnCompact() const { return AppPrefs::shellPreferList().value(); }

// The field is set before the preference, so the constructor's listener finds both equal and sends
// no changed() while the caller is still halfway through its own fields. The caller notifies.
void WorkspaceController::storeNotesColumn(bool visible) {
  _notesColumnVisible = visible;
  AppPrefs::setShellNotesVisible(visible);
}

// Without a shown cover the parked one stays, so going from the map to note A and on to note B
// still leads back to the map. The result tells the caller whether anything changed; notifying is
// left to it.
bool WorkspaceController::leaveCoverForNote() {
  if (!_activeCover) return false;
  _returnToCover = _activeCover;
  _activeCover.reset();
  storeNotesColumn(false);
  return true;
}

// Selection and composing.

void WorkspaceController::selectNote(const QString& id) {
  if (_selectedNoteId != id || _composingNew) {
    _selectedNoteId = id;
    _composingNew = false;
    leaveCoverForNote();
    _page = ShellPage::editor;
    notify();
    return;
  }
  // The same note is already open, but a cover may lie over it or the list page may show, since
  // setCover() and setShellPage() keep the selection. Choosing it again must still bring the
  // editor forward.
  bool changedSomething = leaveCoverForNote();
  if (_page != ShellPage::editor) {
    _page = ShellPage::editor;
    changedSomething = true;
  }
  if (changedSomething) notify();
}

void WorkspaceController::composeNew(const ComposeSeeds& seeds) {
  _selectedNoteId.reset();
  _composingNew = true;
  _seeds = seeds;
  // Composing twice in a row can leave all other fields equal; the serial still differs, so a
  // listener can tell a new draft from a repeated notice.
  ++_composeSerial;
  leaveCoverForNote();
  _page = ShellPage::editor;
  notify();
}

void WorkspaceController::clearComposeSeeds() { _seeds = ComposeSeeds(); }

// The selection is emptied before showNotes() runs, so its notice already shows no open note. With
// nothing open, only the page falls back to the list.
void WorkspaceController::clearSelection() {
  if (hasOpenNote()) {
    _selectedNoteId.reset();
    _composingNew = false;
    if (_returnToCover) {
      showNotes();
    } else {
      _page = ShellPage::notes;
      notify();
    }
    return;
  }
  if (_page != ShellPage::notes) {
    _page = ShellPage::notes;
    notify();
  }
}

void WorkspaceController::selectAdjacent(int step) { selectAdjacentHandler(step); }

// List selection.

void WorkspaceController::returnToNotesPage() {
  if (_page == ShellPage::notes || _activeCover) return;
  _page = ShellPage::notes;
  notify();
}

void WorkspaceController::selectTag(const std::optional<QString>& tag) {
  const std::optional<QString> lowered = tag ? std::optional<QString>(tag->toLower()) : std::nullopt;
  // A filter and a tag exclude each other, so with a filter on _activeTag is empty. Passing no tag
  // then matches it, and without the filter test the filter would stay on.
  if (lowered == _activeTag && !_activeFilter) {
    returnToNotesPage();
    return;
  }
  _activeTag = lowered;
  _activeFilter.reset();
  if (!_activeCover) _page = ShellPage::notes;
  notify();
}

void WorkspaceController::selectFilter(const std::optional<QuickFilter>& filter) {
  // The has_value() comparison comes first so that *_activeFilter is read only when it holds a
  // value. Passing no filter when none is set counts as the same and leaves an active tag alone.
  const bool same = filter.has_value() == _activeFilter.has_value() &&
                    (!filter || QuickFilter::Value(*filter) == QuickFilter::Value(*_activeFilter));
  if (!same || (filter && _activeTag)) {
    _activeFilter = filter;
    if (filter) _activeTag.reset();
    if (!_activeCover) _page = ShellPage::notes;
    notify();
    return;
  }
  returnToNotesPage();
}

// Selecting a tag or filter leaves a shown cover up; a change of scope closes it and also forgets
// the cover to return to.
void WorkspaceController::selectScope(NoteScope scope) {
  if (scope == _activeScope && !_activeFilter && !_activeTag && !_activeCover) return;
  const bool changedSomething = scope != _activeScope || _activeFilter || _activeTag || _activeCover ||
                                _returnToCover || _page != ShellPage::notes;
  _activeScope = scope;
  _activeFilter.reset();
  _activeTag.reset();
  _activeCover.reset();
  _returnToCover.reset();
  _page = ShellPage::notes;
  if (changedSomething) notify();
}

// Pages, columns and focus mode.

void WorkspaceController::setShellPage(ShellPage page) {
  if (_page == page) return;
  // The blur comes while _page still names the page being left. If the editor was focused, this
  // sends a changed() of its own before the one below.
  requestEditorBlur();
  _page = page;
  notify();
}

// The cases go by priority: a parked cover, then focus mode, then the plain list. This and
// exitFocusMode() call each other without looping, because that one calls back only while a cover
// is parked, which the first branch here settles.
void WorkspaceController::showNotes() {
  if (_returnToCover) {
    _activeCover = _returnToCover;
    _returnToCover.reset();
    storeNotesColumn(true);
    _page = ShellPage::notes;
    notify();
    requestEditorBlur();
    return;
  }
  if (_focusMode) {
    exitFocusMode();
    return;
  }
  if (!_notesColumnVisible) setNotesColumnVisible(true);
  setShellPage(ShellPage::notes);
}

void WorkspaceController::enterFocusMode() {
  setCover(std::nullopt);
  // With the list preferred on compact layouts, focus is only a flag that modeForLayout() reads,
  // so the stored column preference survives. Otherwise focus means hiding the column itself.
  if (preferListOnCompact() && _notesColumnVisible) {
    _focusMode = true;
    if (hasOpenNote()) _page = ShellPage::editor;
    notify();
    return;
  }
  setNotesColumnVisible(false);
}

void WorkspaceController::exitFocusMode() {
  if (_returnToCover) {
    showNotes();
  } else if (_focusMode) {
    _focusMode = false;
    _page = ShellPage::notes;
    notify();
  } else if (!_notesColumnVisible) {
    setNotesColumnVisible(true);
  }
}

// Hiding the column closes a cover without parking it, so showNotes() will not bring it back. The
// page moves to the editor only if a note is open or being composed.
void WorkspaceController::setNotesColumnVisible(bool visible) {
  if (visible == _notesColumnVisible) return;
  storeNotesColumn(visible);
  if (visible) {
    requestEditorBlur();
  } else {
    _activeCover.reset();
    if (hasOpenNote()) _page = ShellPage::editor;
  }
  notify();
}

void WorkspaceController::toggleNotesColumn() { setNotesColumnVisible(!_notesColumnVisible); }

void WorkspaceController::setTagsColumnVisible(bool visible) {
  if (visible == _tagsColumnVisible) return;
  _tagsColumnVisible = visible;
  AppPrefs::setShellTagsVisible(visible);
  notify();
}

void WorkspaceController::toggleTagsColumn() { setTagsColumnVisible(!_tagsColumnVisible); }

// Covers and cameras.

void WorkspaceController::setCover(const std::optional<CoverKind>& kind) {
  if (kind == _activeCover) {
    if (kind && _returnToCover) {
      _returnToCover.reset();
      notify();
    }
    return;
  }
  // Closing with no kind leaves the page, the column and a parked cover untouched; opening a cover
  // replaces the parked one.
  _activeCover = kind;
  if (kind) {
    _returnToCover.reset();
    if (!_notesColumnVisible) storeNotesColumn(true);
    _page = ShellPage::notes;
    requestEditorBlur();
  }
  notify();
}

void WorkspaceController::setMapView(bool on) {
  // Switching off acts only if the map is the shown cover, so it cannot close the graph.
  if (on) setCover(CoverKind::map);
  else if (mapView()) setCover(std::nullopt);
}

void WorkspaceController::setGraphView(bool on) {
  if (on) setCover(CoverKind::graph);
  else if (graphView()) setCover(std::nullopt);
}

void WorkspaceController::rememberMapCamera(double lat, double lng, double zoom) {
  _mapLat = lat;
  _mapLng = lng;
  _mapZoom = zoom;
}

void WorkspaceController::forgetMapCamera() {
  _mapLat.reset();
  _mapLng.reset();
  _mapZoom.reset();
}

void WorkspaceController::rememberGraphCamera(const GraphCamera& c) {
  // This order is shared with the keys in graphCameraJson() and the indexes in the graphCamera
  // accessors; change them together. Storing a camera sends no changed().
  const double values[6] = {c.x, c.y, c.z, c.lx, c.ly, c.lz};
  for (int i = 0; i < 6; ++i) _graph[i] = values[i];
}

// An unset camera and one stored at the origin both give six zeros; hasGraphCamera() tells them
// apart.
nlohmann::ordered_json WorkspaceController::graphCameraJson() const {
  static const char* const keys[6] = {"x", "y", "z", "lx", "ly", "lz"};
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (int i = 0; i < 6; ++i) out[keys[i]] = _graph[i].value_or(0.0);
  return out;
}

void WorkspaceController::clearGraphCamera() {
  for (auto& v : _graph) v.reset();
}

// Revision, editor focus and search.

void WorkspaceController::bumpRevision() {
  ++_dataRevision;
  notify();
}

// The flag drops even when no pane has set a handler. If the handler already reported the lost
// focus, the second call finds it equal and stays quiet.
void WorkspaceController::requestEditorBlur() {
  blurEditorHandler();
  setEditorFocused(false);
}

void WorkspaceController::setEditorFocused(bool focused) {
  if (focused == _editorFocused) return;
  _editorFocused = focused;
  notify();
}

void WorkspaceController::focusSearch() { focusSearchHandler(); }

// A cover wins over any layout. With several columns, a hidden list hides the tags too, and
// _focusMode plays no part. In a single-column layout with the list preferred and focus mode off,
// a width of 600 gives split and 599 gives focus.
ShellMode WorkspaceController::modeForLayout(bool multiColumn, double width) const {
  if (mapView()) return ShellMode::map;
  if (graphView()) return ShellMode::graph;
  if (multiColumn) {
    if (!_notesColumnVisible) return ShellMode::noteFocus;
    return _tagsColumnVisible ? ShellMode::triple : ShellMode::split;
  }
  return (!_focusMode && preferListOnCompact() && width >= 600) ? ShellMode::split : ShellMode::focus;
}
