#pragma once

#include <QFuture>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/note.h"
#include "app/screens/covers/cover_stand_in.h"
#include "app/screens/covers/map_page_view.h"
#include "app/services/app_prefs.h"
#include "app/state/cover_source.h"
#include "app/state/workspace_controller.h"
#include "app/util/cover_hit_map.h"
#include "app/widgets/cover_peek.h"
#include "app/widgets/cover_peek_lock.h"

class BasemapLayerControl;
class BusySpinner;
class CorvelClient;
class CoverHitStrip;
class CoverPeekCard;
class CoverPeekLayer;
class CoverTitleBar;
class LocalStore;
class MapEmptyCard;
class MapZoomButtons;
class QLineEdit;
class QPushButton;
class QToolButton;

// The map cover: every note of the current scope, tag and filter that has a position, as
// markers on a base map; search with highlighted hits, stepping, peeks, the map style,
// the plotted position and the user's own location. The camera lives in the workspace.
class NotesMapPane : public QWidget {
  Q_OBJECT
 public:
  using Options = CoverStandInOptions;
  struct LatLng {
    double lat = 0;
    double lng = 0;
  };

  // Camera rules.
  static constexpr int kSearchDebounceMs = 280;
  static constexpr double kDefaultLat = 20, kDefaultLng = 0, kDefaultZoom = 2;
  static constexpr double kCachedZoom = 11;
  static constexpr double kSingleZoom = 12;
  static constexpr double kMyLocationZoom = 14;
  static constexpr double kFitAllMargin = 48;
  static constexpr double kFitHitsMargin = 56;

  // `standalone` is always false in the column shell.
  NotesMapPane(std::shared_ptr<LocalStore> store, CorvelClient* client, WorkspaceController* workspace,
               bool standalone = false, Options options = {}, QWidget* parent = nullptr);
  ~NotesMapPane() override;

  void setOptions(Options options);

  // Where a note is plotted: the chosen position, else the other one; none when neither
  // is a pair of numbers on the globe.
  static std::optional<LatLng> positionOf(const Note& note, MapLocationField field);

  // Read by tests and the shell.
  MapPageView* mapView() const { return _map; }
  QLineEdit* searchField() const;
  CoverTitleBar* titleBar() const { return _titleBar; }
  CoverHitStrip* hitStrip() const { return _strip; }
  CoverPeekCard* peekCard() const;
  const QList<Note>& notes() const { return _notes; }
  const CoverHitMap& hits() const { return _hits; }
  const QStringList& hitOrder() const { return _hitOrder; }
  int hitIndex() const { return _hitIndex; }
  MapBasemapStyle basemap() const { return _basemap; }
  MapLocationField field() const { return _field; }
  bool fitted() const { return _fitted; }
  const std::optional<CoverPeek>& peek() const { return _peek; }
  // Markers are rebuilt after this many builds (tests wait for a given build).
  int builds() const { return _builds; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildChrome();
  void rebuild();
  void placeOverlays();
  bool searching() const;
  std::optional<QString> currentHit() const;
  bool shown() const;

  void onWorkspace();
  void refresh();
  void takeNotes(int serial, QFuture<QList<Note>> read);
  void takeSearchSlot();
  void focusSearch();
  void fitIfNeeded();
  void fitIfNeededBody();
  void fitAll();
  void rememberCamera(const MapPageView::Camera& camera);
  void onMapEvent(const QString& kind);
  void _onSearchChanged();
  void runSearch(const QString& query);
  void savePreSearchCamera();
  void focusHit(const QString& id, bool fitIfMany = false);
  void fitHits();
  void cycleHits(int step);
  void clearSearch();
  void onEscape();
  void peekNote(const Note& note);
  void peekNoteById(const QString& id);
  void peekCluster(const QStringList& ids);
  void armPeek(CoverPeek peek);
  void clearPeek();
  void openNote(const QString& id);
  void onMapTap();
  void setBasemap(MapBasemapStyle style);
  void setField(MapLocationField field);
  void zoomBy(int step);
  void goToMyLocation();
  std::optional<Note> plottedNote(const QString& id) const;
  void fitPositions(const QList<LatLng>& positions, double margin, bool store);

  CoverSource _source;
  QPointer<WorkspaceController> _workspace;
  Options _options;

  // State.
  QTimer _searchDebounce;
  QList<Note> _notes;
  int _seenRevision = -1;
  int _readSerial = 0;
  bool _notesRead = false;  // a read of the notes has come in
  std::optional<QString> _seenTag;
  std::optional<NoteScope> _seenScope;
  std::optional<std::optional<QuickFilter>> _seenFilter;
  MapLocationField _field = MapLocationField::updated;
  MapBasemapStyle _basemap = MapBasemapStyle::streets;
  bool _fitted = false;
  bool _styleMenuOpen = false;
  bool _locating = false;
  bool _offline = false;
  CoverHitMap _hits;
  QStringList _hitOrder;
  int _hitIndex = 0;
  int _hiddenCount = 0;
  std::optional<LatLng> _preSearchCenter;
  std::optional<double> _preSearchZoom;
  std::optional<CoverPeek> _peek;
  CoverPeekLock _peekLock;
  // The search whose answer is awaited: a later one drops an earlier one's answer.
  int _searchSerial = 0;
  bool _started = false;
  int _builds = 0;

  // Screen parts.
  CoverTitleBar* _titleBar = nullptr;
  QWidget* _actions = nullptr;
  QPushButton* _fieldToggle = nullptr;
  QToolButton* _myLocation = nullptr;
  BusySpinner* _locatingSpinner = nullptr;
  CoverHitStrip* _strip = nullptr;
  QWidget* _area = nullptr;
  CoverPeekLayer* _peekLayer = nullptr;
  QPointer<CoverPeekCard> _peekCard;
  MapPageView* _map = nullptr;
  MapZoomButtons* _zoom = nullptr;
  BasemapLayerControl* _styleControl = nullptr;
  MapEmptyCard* _empty = nullptr;
  QList<QMetaObject::Connection> _prefConnections;
};
