/*
 * Draws notes that have a position as markers on a map page and keeps the search, hits, peeks and
 * camera around them in step. Data flows one way: a workspace change starts a read, its answer is
 * filtered into the list of plotted notes, and a full rebuild pushes the state to the title bar,
 * hit strip, overlays and markers. Handlers change state first and then rebuild, so no widget
 * holds a truth of its own. Reads and searches carry serial numbers so that late answers are
 * dropped. The map page and the first read wait for the first showing, and the first camera fit
 * waits until the pane is shown, the page is ready and the notes have been read.
 */
#include "app/screens/covers/notes_map_pane.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/screens/covers/basemap_layer_control.h"
#include "app/screens/covers/covers_layout.h"
#include "app/screens/covers/map_empty_card.h"
#include "app/screens/covers/map_zoom_buttons.h"
#include "app/screens/covers/note_map_marker.h"
#include "app/services/location_capture.h"
#include "app/util/count_texts.h"
#include "app/util/cover_search.h"
#include "app/util/futures.h"
#include "app/util/tag_rules.h"
#include "app/widgets/after_paint.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/cover_hit_strip.h"
#include "app/widgets/cover_peek_card.h"
#include "app/widgets/cover_peek_layer.h"
#include "app/widgets/cover_titlebar.h"
#include "app/widgets/icon_tool_button.h"
#include "app/widgets/theme_colors.h"

namespace {

// Presence is tested before the values are dereferenced, and a NaN or infinite number fails. The
// limits are inclusive: 90, 180 passes, while 90.5, 0 does not.
bool onGlobe(std::optional<double> lat, std::optional<double> lon) {
  return lat && lon && std::isfinite(*lat) && std::isfinite(*lon) && std::abs(*lat) <= 90 && std::abs(*lon) <= 180;
}

}  // namespace

// A pair is taken whole or not at all, so a latitude of one pair never meets the longitude of the
// other. With the field on created, a created latitude of 95 fails onGlobe and the note falls back
// to its saved pair.
std::optional<NotesMapPane::LatLng> NotesMapPane::positionOf(const Note& note, MapLocationField field) {
  const bool saved = onGlobe(note.lat, note.lon);
  const bool created = onGlobe(note.createdLat, note.createdLon);
  const auto savedPos = [&] { return LatLng{*note.lat, *note.lon}; };
  const auto createdPos = [&] { return LatLng{*note.createdLat, *note.createdLon}; };
  if (field == MapLocationField::updated) {
    if (saved) return savedPos();
    if (created) return createdPos();
  } else {
    if (created) return createdPos();
    if (saved) return savedPos();
  }
  return std::nullopt;
}

NotesMapPane::NotesMapPane(std::shared_ptr<LocalStore> store, CorvelClient* client, WorkspaceController* workspace,
                           bool, Options options, QWidget* parent)
    : QWidget(parent),
      _source(std::move(store), client),
      _workspace(workspace),
      _options(std::move(options)) {
  setObjectName(QStringLiteral("notesMapPane"));
  setAutoFillBackground(true);
  _field = AppPrefs::mapLocationField().value();
  _basemap = AppPrefs::mapBasemapStyle().value();
  // Each start() restarts the single shot, so a search runs 280 ms after the last change. The text
  // is read when the timer fires, not when it was started.
  _searchDebounce.setSingleShot(true);
  _searchDebounce.setInterval(kSearchDebounceMs);
  connect(&_searchDebounce, &QTimer::timeout, this, [this] { runSearch(searchField()->text().trimmed()); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // This has to come before any call of searching() or rebuild(), because searchField() goes
  // through _titleBar, which is made here.
  buildChrome();
  layout->addWidget(_titleBar);
  layout->addWidget(_strip);

  _area = new QWidget(this);
  _area->setObjectName(QStringLiteral("mapArea"));
  _area->installEventFilter(this);
  _map = new MapPageView(_area);
  _zoom = new MapZoomButtons([this] { zoomBy(1); }, [this] { zoomBy(-1); }, _area);
  _styleControl = new BasemapLayerControl(
      [this] {
        _styleMenuOpen = !_styleMenuOpen;
        rebuild();
      },
      [this](MapBasemapStyle style) { setBasemap(style); }, _area);
  _empty = new MapEmptyCard(_area);
  _empty->hide();
  _peekLayer = new CoverPeekLayer(_area);
  _peekLayer->hide();
  layout->addWidget(_area, 1);

  // A fit asked for before the page was ready has been refused, and marker updates need a page to
  // land on, so both are done again here.
  connect(_map, &MapPageView::ready, this, [this] {
    rebuild();
    fitIfNeeded();
  });
  connect(_map, &MapPageView::userMoved, this, &NotesMapPane::onMapEvent);
  connect(_map, &MapPageView::mapTapped, this, &NotesMapPane::onMapTap);
  connect(_map, &MapPageView::escapePressed, this, &NotesMapPane::onEscape);
  connect(_map, &MapPageView::markerTapped, this, &NotesMapPane::peekNoteById);
  connect(_map, &MapPageView::clusterTapped, this, &NotesMapPane::peekCluster);
  // Asked at the hover, the hint follows the search of that moment.
  _map->setHintSource([this](const QString& id) {
    // The page may still name a note that has left _notes since the last markers; the hint is then
    // empty.
    const std::optional<Note> note = plottedNote(id);
    if (!note) return QString();
    return NoteMapMarker::hint(*note, _hits.contains(id) ? std::optional<QString>(_hits.kind(id)) : std::nullopt);
  });

  connect(workspace, &WorkspaceController::changed, this, &NotesMapPane::onWorkspace);
  _prefConnections << connect(&AppPrefs::mapBasemapStyle(), &ObservableBase::changed, this, [this] {
    _basemap = AppPrefs::mapBasemapStyle().value();
    rebuild();
  });
  _prefConnections << connect(&AppPrefs::mapLocationField(), &ObservableBase::changed, this, [this] {
    _field = AppPrefs::mapLocationField().value();
    // The markers move when the other position is plotted, so the fit is opened again. A camera
    // remembered in the workspace still wins over it, see fitIfNeededBody.
    _fitted = false;
    rebuild();
    QPointer<NotesMapPane> self(this);
    QTimer::singleShot(0, this, [self] { if (self) self->fitIfNeeded(); });
  });
  _prefConnections << connect(&AppPrefs::locationMode(), &ObservableBase::changed, this, &NotesMapPane::rebuild);

  takeSearchSlot();
  // Gives the widgets their first content. As _started is still false, this rebuild stops before
  // it touches the map page.
  setOptions(_options);
}

NotesMapPane::~NotesMapPane() {
  // Left to the QObject destructor, these would be cut only after the members of this class are
  // gone, though their handlers use them.
  for (const auto& c : _prefConnections) disconnect(c);
  _searchDebounce.stop();
  _peekLock.cancel();
  // The slot is cleared only if this pane still holds it; another cover may have taken it in the
  // meantime.
  if (_workspace) _workspace->focusSearchHandler.clearIfOwner(this);
}

void NotesMapPane::setOptions(Options options) {
  _options = std::move(options);
  rebuild();
}

bool NotesMapPane::shown() const { return isVisible(); }

bool NotesMapPane::searching() const { return !searchField()->text().trimmed().isEmpty(); }

std::optional<QString> NotesMapPane::currentHit() const {
  if (!searching() || _hitOrder.isEmpty()) return std::nullopt;
  // The index is clamped into the list, so with three hits an index of 5 would give the last one.
  // The empty list has been turned away above, which keeps the upper limit from being -1.
  return _hitOrder.at(std::clamp(_hitIndex, 0, int(_hitOrder.size()) - 1));
}

// ---------------------------------------------------------------- screen

void NotesMapPane::buildChrome() {
  const ThemeColors& theme = ThemeColors::current();
  _titleBar = new CoverTitleBar(this);
  // The bar's own extra controls: one box, kept across redraws, so the bar never drops them.
  _actions = new QWidget(this);
  auto* row = new QHBoxLayout(_actions);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  _fieldToggle = new QPushButton(_actions);
  _fieldToggle->setObjectName(QStringLiteral("mapFieldToggle"));
  _fieldToggle->setProperty("corvelRole", QStringLiteral("text"));
  _fieldToggle->setCursor(Qt::PointingHandCursor);
  connect(_fieldToggle, &QPushButton::clicked, this, [this] {
    setField(_field == MapLocationField::created ? MapLocationField::updated : MapLocationField::created);
  });
  row->addWidget(_fieldToggle);
  _myLocation = iconToolButton(_actions, AppIcon::myLocation, theme.onSurface, QStringLiteral("My location"),
                               QStringLiteral("mapMyLocation"), 18, 28);
  connect(_myLocation, &QToolButton::clicked, this, &NotesMapPane::goToMyLocation);
  row->addWidget(_myLocation);
  _locatingSpinner = new BusySpinner(16, 2, _actions);
  _locatingSpinner->setObjectName(QStringLiteral("mapLocating"));
  _locatingSpinner->setToolTip(QStringLiteral("Finding you…"));
  _locatingSpinner->setEnabled(false);
  _locatingSpinner->hide();
  row->addWidget(_locatingSpinner);

  _strip = new CoverHitStrip(this);
  _strip->hide();
}

QLineEdit* NotesMapPane::searchField() const { return _titleBar->searchField(); }

CoverPeekCard* NotesMapPane::peekCard() const { return _peekCard; }

// Redraws everything from the current state, and may be called at any time after buildChrome. The
// widgets come first and the markers last, since the markers need a started map.
void NotesMapPane::rebuild() {
  ++_builds;
  const bool isSearching = searching();
  const bool recordingOff = AppPrefs::locationMode().value() == LocationMode::off;
  const QString text = searchField()->text();

  const bool created = _field == MapLocationField::created;
  _fieldToggle->setText(created ? QStringLiteral("Created") : QStringLiteral("Updated"));
  _fieldToggle->setToolTip(created ? QStringLiteral("Plot by creation · click for last save")
                                   : QStringLiteral("Plot by last save · click for creation"));
  // The button and the spinner share one place: at most one of them shows, and with location
  // recording off neither does.
  _myLocation->setVisible(!recordingOff && !_locating);
  _locatingSpinner->setVisible(!recordingOff && _locating);

  CoverTitleBar::Fields bar;
  bar.icon = AppIcon::mapFolded;
  bar.title = QStringLiteral("Map");
  bar.onChanged = [this](const QString&) { _onSearchChanged(); };
  bar.onSubmitted = [this] { cycleHits(1); };
  bar.onEscape = [this] { onEscape(); };
  bar.status = isSearching ? CountTexts::plural(_hits.size(), QStringLiteral("hit"))
                           : CountTexts::plural(_notes.size(), QStringLiteral("note"));
  bar.onFitAll = [this] { fitAll(); };
  bar.onShowNotesList = [this] { if (_workspace) _workspace->setMapView(false); };
  // This tests the raw text, while searching() trims it. A field holding two spaces is no search,
  // yet it can still be cleared.
  if (!text.isEmpty()) bar.onClear = [this] { clearSearch(); };
  bar.offline = _offline;
  bar.showTagsButton = _options.showTagsButton;
  bar.onShowTags = [this] { if (_options.onOpenTags) _options.onOpenTags(); };
  bar.actions = {_actions};
  _titleBar->setFields(std::move(bar));

  _strip->setVisible(isSearching);
  if (isSearching) {
    CoverHitStrip::Fields strip;
    strip.hits = _hits;
    strip.current = _hitIndex;
    strip.count = int(_hitOrder.size());
    strip.hiddenCount = _hiddenCount;
    strip.onPrevious = [this] { cycleHits(-1); };
    strip.onNext = [this] { cycleHits(1); };
    // The label speaks of a tag, so it is set only while a tag is active and hits are really
    // hidden. Its action drops the tag rather than the search.
    if (_workspace && _workspace->activeTag() && _hiddenCount > 0) {
      strip.hiddenLabel = QString::number(_hiddenCount) + QStringLiteral(" more outside this tag");
      strip.onHiddenAction = [this] { if (_workspace) _workspace->selectTag(std::nullopt); };
    }
    _strip->setFields(std::move(strip));
  }

  _styleControl->setState(_basemap, _styleMenuOpen);
  _empty->setRecordingOff(recordingOff);
  // Nothing is said of the library before its notes are read.
  _empty->setVisible(_notes.isEmpty() && _notesRead);

  if (_peek) {
    // One card serves a peek through all its redraws, and also when another peek replaces it
    // directly. A new one is made only after a closed peek has dropped the old.
    if (!_peekCard) _peekCard = new CoverPeekCard;
    CoverPeekCard::Fields card;
    card.peek = *_peek;
    card.onClose = [this] { clearPeek(); };
    if (const auto* notePeek = std::get_if<CoverNotePeek>(&*_peek)) {
      // The id is copied into the callback because _peek can be reset or replaced before the
      // button is clicked.
      const QString id = notePeek->note.id;
      card.onOpen = [this, id] { openNote(id); };
    }
    card.onPeekNote = [this](const Note& note) { peekNote(note); };
    _peekCard->setFields(std::move(card));
    _peekCard->setLocked(_peekLock.locked());
    _peekLayer->setFields({.corner = CoverPeekCorner::leading, .child = _peekCard});
    _peekLayer->show();
    _peekLayer->raise();
  } else {
    // The layer lets go of the card before the pointer is cleared, so the next peek begins with a
    // card of its own.
    _peekLayer->setFields({.corner = CoverPeekCorner::leading, .child = nullptr});
    _peekCard = nullptr;
    _peekLayer->hide();
  }
  placeOverlays();

  // Before the first showing the map has not been started, so everything below is left to a later
  // rebuild.
  if (!_started) return;
  _map->setBasemap(_basemap);
  const ThemeColors& theme = ThemeColors::current();
  const std::optional<QString> current = currentHit();
  const std::optional<QString> selected = _workspace ? _workspace->selectedNoteId() : std::nullopt;
  const CoverNotePeek* notePeek = _peek ? std::get_if<CoverNotePeek>(&*_peek) : nullptr;
  NoteMapMarkers markers(theme);
  for (const Note& note : _notes) {
    const std::optional<LatLng> at = positionOf(note, _field);
    if (!at) continue;
    NoteMapMarker marker;
    marker.note = note;
    // A marker counts as selected either as the workspace's selected note or as the one in the
    // open peek, so two markers can be selected at once.
    marker.selected = (selected && *selected == note.id) || (notePeek && notePeek->note.id == note.id);
    const bool hit = _hits.contains(note.id);
    if (hit) marker.hitKind = _hits.kind(note.id);
    marker.current = current && *current == note.id;
    // Dimming follows the text, not the answer: with 10 notes and 3 hits, 7 are dimmed, and while
    // a first search has no answer yet all 10 are.
    marker.dimmed = isSearching && !hit;
    markers.add(marker, at->lat, at->lng);
  }
  _map->setMarkers(markers.pageJson(), !isSearching, theme.primary, theme.onPrimary);
}

void NotesMapPane::placeOverlays() {
  const QRect area = _area->rect();
  _map->setGeometry(area);
  _zoom->adjustSize();
  _styleControl->adjustSize();
  const QSize style = _styleControl->sizeHint().expandedTo(_styleControl->minimumSize());
  const QSize zoom = _zoom->sizeHint();
  // The cards carry room for their shadows; the distances are to the drawn cards.
  const int bottom = area.height() - CoversLayout::kControlsBottom;
  // The style control is placed before the zoom buttons, since they stand above it and take their
  // height on the page from its y().
  _styleControl->setGeometry(area.width() - CoversLayout::kControlsRight - style.width(),
                             bottom - style.height(), style.width(), style.height());
  _zoom->setGeometry(
      area.width() - CoversLayout::kControlsRight - zoom.width() - (style.width() - zoom.width()) * 0,
      _styleControl->y() - CoversLayout::kControlsGap - zoom.height(), zoom.width(), zoom.height());
  _zoom->move(area.width() - CoversLayout::kControlsRight - zoom.width(), _zoom->y());
  _zoom->raise();
  _styleControl->raise();
  if (_empty->isVisible()) {
    _empty->adjustSize();
    const QSize card = _empty->sizeHint().boundedTo(_empty->maximumSize());
    const int width = std::min(card.width(), _empty->maximumWidth());
    // Qt gives -1 when a widget's height does not depend on its width; the height of the size hint
    // is used then.
    const int height = _empty->heightForWidth(width) > 0 ? _empty->heightForWidth(width) : card.height();
    _empty->setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width, height);
    _empty->raise();
  }
}

void NotesMapPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!_started) {
    // The web engine starts with the first showing, not with the shell.
    _started = true;
    // The starting camera is the one remembered in the workspace, else the cached location at zoom
    // 11, else the wide default at zoom 2. All three remembered values must be there, or none is
    // used.
    MapPageView::Camera initial{kDefaultLat, kDefaultLng, kDefaultZoom};
    const std::optional<LocationFix> cached = cachedLocation();
    if (_workspace && _workspace->mapCameraLat() && _workspace->mapCameraLng() && _workspace->mapCameraZoom()) {
      initial = {*_workspace->mapCameraLat(), *_workspace->mapCameraLng(), *_workspace->mapCameraZoom()};
    } else if (cached) {
      initial = {cached->lat, cached->lon, kCachedZoom};
    }
    _map->start(initial);
    warmLocationCache();
    // The shell makes the pane at its start; the notes are read when it is first shown.
    refresh();
  }
  takeSearchSlot();
  QPointer<NotesMapPane> self(this);
  // The fit is put off to the next turn of the event loop, when the showing is done. The guarded
  // pointer covers a pane destroyed before that.
  QTimer::singleShot(0, this, [self] { if (self) self->fitIfNeeded(); });
}

void NotesMapPane::keyPressEvent(QKeyEvent* event) {
  // Escape on a button of the cover reaches the pane.
  if (event->key() == Qt::Key_Escape) return onEscape();
  QWidget::keyPressEvent(event);
}

bool NotesMapPane::eventFilter(QObject* watched, QEvent* event) {
  // The overlays are placed by hand and not by a layout, so each resize of the area has to place
  // them again. The event itself still goes through to the area.
  if (watched == _area && event->type() == QEvent::Resize) placeOverlays();
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- data

void NotesMapPane::takeSearchSlot() {
  // The handler slot is shared between covers, so it is taken only while the map is the active
  // one. The owner passed along lets the destructor recognise it.
  if (_workspace && _workspace->activeCover() == CoverKind::map)
    _workspace->focusSearchHandler.set([this] { focusSearch(); }, this);
}

void NotesMapPane::focusSearch() {
  QPointer<NotesMapPane> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->shown()) self->searchField()->setFocus(Qt::ShortcutFocusReason);
  });
}

void NotesMapPane::onWorkspace() {
  if (!_workspace) return;
  const bool isShown = _workspace->activeCover() == CoverKind::map;
  // A map that is covered for now but will be returned to is kept up to date; otherwise the change
  // is ignored.
  if (!isShown && _workspace->returnToCover() != CoverKind::map) return;
  if (isShown) takeSearchSlot();
  if (!_started) return;
  // The outer optional says whether a read has been made at all, the inner one whether that read
  // had a filter. "Never read" thus differs from "read without a filter".
  const bool sameFilter = _seenFilter && *_seenFilter == _workspace->activeFilter();
  // value_or makes no tag and an empty tag look alike; the comparison of has_value() tells them
  // apart.
  const bool sameTag = _seenTag.value_or(QString()) == _workspace->activeTag().value_or(QString()) &&
                       _seenTag.has_value() == _workspace->activeTag().has_value();
  if (_workspace->dataRevision() != _seenRevision || !sameTag || !_seenScope ||
      *_seenScope != _workspace->activeScope() || !sameFilter) {
    refresh();
  } else {
    // With the same data, scope, tag and filter, something else such as the selected note may have
    // changed, and a redraw is enough for that.
    rebuild();
  }
}

void NotesMapPane::refresh() {
  if (!_workspace || !_source.hasStore()) return;
  // The view is noted before the read starts, and takeNotes filters by these values rather than by
  // the live workspace. A change during the read then differs from them, and onWorkspace starts a
  // new read.
  _seenRevision = _workspace->dataRevision();
  _seenTag = _workspace->activeTag();
  _seenScope = _workspace->activeScope();
  _seenFilter = _workspace->activeFilter();
  // If read 5 starts while read 4 is still out, the answer of 4 is dropped in takeNotes, even when
  // it comes in last.
  const int serial = ++_readSerial;
  QPointer<NotesMapPane> self(this);
  Futures::then(_source.positionedNotes(), this, [self, serial](QFuture<QList<Note>> read) {
    if (self) self->takeNotes(serial, read);
  });
}

void NotesMapPane::takeNotes(int serial, QFuture<QList<Note>> read) {
  // A newer read is under way: this one's view is gone.
  if (serial != _readSerial) return;
  QList<Note> all;
  try {
    all = Futures::value(read);
  } catch (const std::exception&) {
    // The previous notes stay.
    return;
  }
  // Set only once a read has given its value. After a failed first read it stays false, so neither
  // the empty card nor the first fit appears.
  _notesRead = true;
  // One moment is used for the whole list, so a filter that depends on time judges all notes
  // alike.
  const QDateTime now = QDateTime::currentDateTime();
  const NoteScope scope = _seenScope.value_or(NoteScope::all);
  const std::optional<QString> tag = _seenTag;
  const std::optional<QuickFilter> filter = _seenFilter.value_or(std::nullopt);
  QList<Note> kept;
  for (Note& note : all) {
    if (!scope.includes(note)) continue;
    // One matching tag is enough to keep a note. A note without tags is dropped when a tag is
    // chosen, because none_of is true for an empty list.
    if (tag && std::none_of(note.tags.begin(), note.tags.end(), [&](const QString& t) { return tagUnder(t, *tag); }))
      continue;
    if (filter && !filter->matches(note, now)) continue;
    // The field decides only where a note stands, not whether it is kept, since positionOf falls
    // back to the other pair.
    if (!positionOf(note, _field)) continue;
    kept.append(std::move(note));
  }
  _notes = std::move(kept);
  if (_peek) {
    const auto* notePeek = std::get_if<CoverNotePeek>(&*_peek);
    // A cluster peek closes on every new list, as its group may no longer exist. A note peek stays
    // open while its note is still plotted.
    if (!notePeek || !plottedNote(notePeek->note.id)) _peek.reset();
  }
  rebuild();
  if (!_fitted) {
    QPointer<NotesMapPane> self(this);
    QTimer::singleShot(0, this, [self] { if (self) self->fitIfNeeded(); });
  }
  const QString query = searchField()->text().trimmed();
  // Hits are limited to the plotted notes, so a new list needs the search run again. There is no
  // typing to wait for, hence no debounce.
  if (!query.isEmpty()) runSearch(query);
}

std::optional<Note> NotesMapPane::plottedNote(const QString& id) const {
  for (const Note& note : _notes)
    if (note.id == id) return note;
  return std::nullopt;
}

// ---------------------------------------------------------------- camera

void NotesMapPane::rememberCamera(const MapPageView::Camera& camera) {
  if (_workspace) _workspace->rememberMapCamera(camera.lat, camera.lng, camera.zoom);
}

// Being shown, a ready page and the read notes can come in any order. Each of these events leads
// here, and the last one brings the fit about.
void NotesMapPane::fitIfNeeded() {
  // The fit waits for the notes: without them it would settle on the cached place.
  if (_fitted || !shown() || !_map->isReady() || !_notesRead) return;
  fitIfNeededBody();
}

void NotesMapPane::fitIfNeededBody() {
  // A remembered camera comes before the notes, so coming back to the map does not lose the user's
  // place. It is already stored, so this move needs no callback.
  if (_workspace && _workspace->mapCameraLat() && _workspace->mapCameraLng() && _workspace->mapCameraZoom()) {
    _fitted = true;
    _map->moveTo(*_workspace->mapCameraLat(), *_workspace->mapCameraLng(), *_workspace->mapCameraZoom());
    return;
  }
  QList<LatLng> positions;
  for (const Note& note : _notes)
    if (const auto at = positionOf(note, _field)) positions << *at;
  if (positions.isEmpty()) {
    const std::optional<LocationFix> cached = cachedLocation();
    // With neither notes nor a cached place _fitted stays false, so a later list of notes can
    // still be fitted.
    if (!cached) return;
    _fitted = true;
    _map->moveTo(cached->lat, cached->lon, kCachedZoom, [this](const MapPageView::Camera& c) { rememberCamera(c); });
    return;
  }
  _fitted = true;
  fitPositions(positions, kFitAllMargin, true);
}

void NotesMapPane::fitPositions(const QList<LatLng>& positions, double margin, bool store) {
  if (positions.isEmpty()) return;
  auto done = [this, store](const MapPageView::Camera& c) {
    if (store) rememberCamera(c);
  };
  // A single point has no extent to fit, so it gets a fixed zoom of 12 instead.
  if (positions.size() == 1) {
    _map->moveTo(positions.front().lat, positions.front().lng, kSingleZoom, done);
    return;
  }
  // The limits start inside out so that the first point sets all four. Points 10, 20 and 30, -5
  // give south 10, north 30, west -5 and east 20.
  double south = 90, north = -90, west = 180, east = -180;
  for (const LatLng& p : positions) {
    south = std::min(south, p.lat);
    north = std::max(north, p.lat);
    west = std::min(west, p.lng);
    east = std::max(east, p.lng);
  }
  _map->fitBounds(south, west, north, east, margin, done);
}

void NotesMapPane::fitAll() {
  if (searching() && !_hits.isEmpty()) {
    fitHits();
    return;
  }
  _fitted = false;
  // The remembered camera has to go first, or fitIfNeededBody would return to it instead of
  // framing the notes.
  if (_workspace) _workspace->forgetMapCamera();
  fitIfNeeded();
}

void NotesMapPane::onMapEvent(const QString& kind) {
  static const QSet<QString> stored{QStringLiteral("moveEnd"), QStringLiteral("flingEnd"), QStringLiteral("wheelZoom"),
                                    QStringLiteral("doubleTapZoom")};
  // Only these finishing kinds store the camera; other kinds pass without writing to the
  // workspace.
  if (stored.contains(kind)) rememberCamera(_map->camera());
}

void NotesMapPane::zoomBy(int step) {
  if (!_map->isReady()) return;
  const MapPageView::Camera& c = _map->camera();
  // At the limit of the range the clamp gives the same zoom again, so a further step changes
  // nothing.
  const double zoom = std::clamp(c.zoom + step, MapPageView::kMinZoom, MapPageView::kMaxZoom);
  _map->moveTo(c.lat, c.lng, zoom, [this](const MapPageView::Camera& moved) { rememberCamera(moved); });
}

// ---------------------------------------------------------------- search

void NotesMapPane::_onSearchChanged() {
  _searchDebounce.start();
  // The redraw does not wait for the search: the strip and the dimming appear with the first
  // letter, and earlier hits stay until an answer replaces them.
  rebuild();
}

void NotesMapPane::runSearch(const QString& query) {
  // A hidden pane starts no search, but an empty query passes, so hits can be cleared at any time.
  if (!shown() && !query.isEmpty()) return;
  if (query.isEmpty()) {
    // Raising the serial here makes the answer of a search still under way go unused, so it cannot
    // bring hits back after the clearing.
    ++_searchSerial;
    // The saved camera is taken and emptied in one step, so it is restored once and the next
    // search can save its own.
    const std::optional<LatLng> center = std::exchange(_preSearchCenter, std::nullopt);
    const std::optional<double> zoom = std::exchange(_preSearchZoom, std::nullopt);
    _hits = {};
    _hitOrder.clear();
    _hitIndex = 0;
    _hiddenCount = 0;
    _offline = false;
    rebuild();
    if (center && zoom)
      _map->moveTo(center->lat, center->lng, *zoom, [this](const MapPageView::Camera& c) { rememberCamera(c); });
    return;
  }
  const int serial = ++_searchSerial;
  QPointer<NotesMapPane> self(this);
  Futures::then(Futures::guard<CoverSearchResult>([&] { return _source.search(query); }), this,
                [self, query, serial](QFuture<CoverSearchResult> f) {
                  if (!self || serial != self->_searchSerial) return;
                  CoverSearchResult result;
                  try {
                    result = Futures::value(f);
                  } catch (...) {
                    // The previous hits and camera stay.
                    return;
                  }
                  // The serial alone does not catch typing within the debounce. If the answer for
                  // "tea" comes while "team" stands in the field and its timer still runs, the
                  // serial is unchanged but the text differs.
                  if (self->searchField()->text().trimmed() != query) return;
                  QSet<QString> plotted;
                  for (const Note& note : self->_notes) plotted.insert(note.id);
                  const CoverHits hits = restrictCoverHits(result, plotted, self->_source.serverSearches());
                  self->_hits = hits.hits;
                  self->_hitOrder = hits.orderedIds;
                  self->_hitIndex = 0;
                  self->_hiddenCount = hits.hiddenCount;
                  self->_offline = hits.offline;
                  self->rebuild();
                  if (!self->_hitOrder.isEmpty()) {
                    // The camera is saved before focusHit moves it, and only when there are hits
                    // to move to.
                    self->savePreSearchCamera();
                    self->focusHit(self->_hitOrder.front(), true);
                  }
                });
}

void NotesMapPane::savePreSearchCamera() {
  // The first saved camera is kept through all refinements of a search. Saving again would store a
  // view the search itself had chosen, and clearing would return there.
  if (_preSearchCenter || !_map->isReady()) return;
  const MapPageView::Camera& c = _map->camera();
  _preSearchCenter = LatLng{c.lat, c.lng};
  _preSearchZoom = c.zoom;
}

void NotesMapPane::focusHit(const QString& id, bool fitIfMany) {
  if (fitIfMany && _hitOrder.size() > 1) {
    fitHits();
    return;
  }
  const std::optional<Note> note = plottedNote(id);
  if (!note) return;
  const std::optional<LatLng> at = positionOf(*note, _field);
  if (!at) return;
  // The zoom is raised if needed but never lowered: from 5 it goes to 12, while 15 stays 15.
  const double zoom = std::max(_map->camera().zoom, kSingleZoom);
  _map->moveTo(at->lat, at->lng, zoom, [this](const MapPageView::Camera& c) { rememberCamera(c); });
}

void NotesMapPane::fitHits() {
  QList<LatLng> positions;
  for (const Note& note : _notes)
    if (_hits.contains(note.id))
      if (const auto at = positionOf(note, _field)) positions << *at;
  fitPositions(positions, kFitHitsMargin, true);
}

void NotesMapPane::cycleHits(int step) {
  if (_hitOrder.isEmpty()) return;
  _hitIndex = stepCoverHit(_hitIndex, step, int(_hitOrder.size()));
  // The redraw marks the new current hit before the camera sets off. focusHit is called without
  // its fit flag, so it goes to this one hit even among many.
  rebuild();
  focusHit(_hitOrder.at(_hitIndex));
}

void NotesMapPane::clearSearch() {
  _searchDebounce.stop();
  {
    // With its signals blocked, emptying the field does not start the debounce again through
    // _onSearchChanged. The empty search is run directly below instead.
    const QSignalBlocker block(searchField());
    searchField()->clear();
  }
  runSearch(QString());
}

void NotesMapPane::onEscape() {
  // Each press undoes one thing, in this order. With a peek open and text in the focused field,
  // the first closes the peek, the second clears the search, the third moves the focus and the
  // fourth leaves the map.
  if (_peek) {
    // Escape closes the peek even while its lock holds.
    _peekLock.cancel();
    _peek.reset();
    rebuild();
  } else if (!searchField()->text().isEmpty()) {
    clearSearch();
  } else if (searchField()->hasFocus()) {
    // The keyboard stays in the cover, so the next Escape still reaches it.
    if (QWidget* view = _map->view()) view->setFocus(Qt::OtherFocusReason);
    else setFocus(Qt::OtherFocusReason);
  } else if (_workspace) {
    _workspace->setMapView(false);
  }
}

// ---------------------------------------------------------------- peeks

void NotesMapPane::peekNoteById(const QString& id) {
  if (const std::optional<Note> note = plottedNote(id)) peekNote(*note);
}

void NotesMapPane::peekNote(const Note& note) {
  if (_peek) {
    // A second tap on the note already shown does nothing, so the lock is not armed anew.
    if (const auto* shown = std::get_if<CoverNotePeek>(&*_peek); shown && shown->note.id == note.id) return;
  }
  armPeek(CoverNotePeek{note});
}

void NotesMapPane::peekCluster(const QStringList& ids) {
  QList<Note> notes;
  // Ids no longer plotted are skipped. If just one of three is left, it opens as a plain note
  // peek, and if none is, nothing opens.
  for (const QString& id : ids)
    if (const std::optional<Note> note = plottedNote(id)) notes << *note;
  if (notes.isEmpty()) return;
  if (notes.size() == 1) {
    peekNote(notes.front());
    return;
  }
  armPeek(CoverClusterPeek{notes});
}

void NotesMapPane::armPeek(CoverPeek peek) {
  _peek = std::move(peek);
  QPointer<NotesMapPane> self(this);
  // The lock is armed before the rebuild, because rebuild reads locked() to draw the card. The
  // callback draws it again later, if the pane is still shown.
  _peekLock.arm([self] {
    if (self && self->shown()) self->rebuild();
  });
  rebuild();
}

void NotesMapPane::clearPeek() {
  // While the lock holds, the card's close request is ignored; onEscape cancels the lock first and
  // so gets past it.
  if (_peekLock.locked()) return;
  _peek.reset();
  rebuild();
}

void NotesMapPane::openNote(const QString& id) {
  if (_peekLock.locked() || !_workspace) return;
  _workspace->selectNote(id);
}

void NotesMapPane::onMapTap() {
  // A locked peek makes the whole tap count for nothing, so an open style menu stays open too.
  if (_peekLock.locked()) return;
  if (_styleMenuOpen || _peek) {
    _styleMenuOpen = false;
    _peek.reset();
    rebuild();
  }
}

// ---------------------------------------------------------------- choices

void NotesMapPane::setBasemap(MapBasemapStyle style) {
  _basemap = style;
  _styleMenuOpen = false;
  rebuild();
  // The new style is drawn before the preference is written. The change handler from the
  // constructor then reads the same value back.
  AppPrefs::setMapBasemapStyle(style);
}

void NotesMapPane::setField(MapLocationField field) {
  // _field is not set here: the preference's change handler takes it over, so a change made
  // elsewhere goes the same way.
  AppPrefs::setMapLocationField(field);
  refresh();
}

void NotesMapPane::goToMyLocation() {
  // One request at a time; the flag also swaps the button for the spinner in rebuild.
  if (_locating) return;
  _locating = true;
  rebuild();
  QPointer<NotesMapPane> self(this);
  Futures::then(Futures::guard<std::optional<LocationFix>>([] { return captureLocationForMap(); }), this,
                [self](QFuture<std::optional<LocationFix>> f) {
                  std::optional<LocationFix> fix;
                  try {
                    fix = Futures::value(f);
                  } catch (...) {
                    // No fix: the camera stays where it is.
                  }
                  if (!self) return;
                  // The user's own position is not kept as the map's camera.
                  if (self->shown() && fix) self->_map->moveTo(fix->lat, fix->lon, kMyLocationZoom);
                  // This is reached with a fix, without one and after an exception, since the
                  // catch above does not return. Otherwise the spinner would keep turning and the
                  // button stay hidden.
                  self->_locating = false;
                  self->rebuild();
                });
}
