/*
 * Builds the frame shared by the map and graph covers: a header row with Tags, the title and Close
 * above an empty stretch. Clicks go out through the options' callback or to the workspace
 * controller, whose changed signal comes back to takeSearchSlot so the shown cover holds the
 * search-focus slot. The destructor hands that slot back.
 */
#include "app/screens/covers/cover_stand_in.h"

#include <QHBoxLayout>

#include "app/screens/covers/stand_in_parts.h"

CoverStandIn::CoverStandIn(CoverKind kind, std::shared_ptr<LocalStore> store, CorvelClient* client,
                           WorkspaceController* workspace, bool standalone, Options options, QWidget* parent)
    : QWidget(parent),
      _kind(kind),
      _store(std::move(store)),
      _client(client),
      _workspace(workspace),
      _standalone(standalone) {
  const bool map = kind == CoverKind::map;
  auto* layout = StandInParts::column(this, map ? QStringLiteral("notesMapPane") : QStringLiteral("notesGraphPane"));
  auto* header = new QHBoxLayout;
  // The lambda reads _options at click time, so a callback given later through setOptions takes
  // effect without reconnecting.
  _tags = StandInParts::button(QStringLiteral("Tags"), QStringLiteral("coverTagsButton"),
                               [this] { if (_options.onOpenTags) _options.onOpenTags(); }, this);
  header->addWidget(_tags);
  header->addWidget(StandInParts::title(map ? QStringLiteral("Map") : QStringLiteral("Graph"), this), 1);
  header->addWidget(StandInParts::button(
      QStringLiteral("Close"), QStringLiteral("coverClose"),
      [this] {
        if (!_workspace) return;
        if (_kind == CoverKind::map) _workspace->setMapView(false);
        else _workspace->setGraphView(false);
      },
      this));
  layout->addLayout(header);
  layout->addStretch(1);
  connect(workspace, &WorkspaceController::changed, this, &CoverStandIn::takeSearchSlot);
  // The cover may already be the active one, and no changed signal would announce that.
  takeSearchSlot();
  // Comes last because setOptions touches _tags, which must exist by then.
  setOptions(std::move(options));
}

CoverStandIn::~CoverStandIn() {
  // The QPointer is null if the workspace was destroyed first.
  if (_workspace) _workspace->focusSearchHandler.clearIfOwner(this);
}

void CoverStandIn::setOptions(Options options) {
  _options = std::move(options);
  _tags->setVisible(_options.showTagsButton);
}

void CoverStandIn::takeSearchSlot() {
  // The stand-in has no search field yet; while shown it keeps the list's from taking keys.
  if (_workspace && _workspace->activeCover() == _kind && _workspace->focusSearchHandler.owner() != this)
    _workspace->focusSearchHandler.set([] {}, this);
}
