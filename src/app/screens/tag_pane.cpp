/*
 * Builds a plain column of buttons that drive the workspace. The scope and cover buttons share one
 * tap handler, which runs the action and, in compact mode, closes the drawer. The hide and pin
 * buttons look up their callback in the current options at each click, so the shell can swap the
 * options without any reconnecting.
 */
#include "app/screens/tag_pane.h"

#include "app/screens/settings_screen.h"
#include "app/screens/stand_in_parts.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/shell_drawer.h"

TagPane::TagPane(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
                 WorkspaceController* workspace, std::function<void()> onConfigChanged, Options options,
                 QWidget* parent)
    : QWidget(parent),
      _client(client),
      _store(std::move(store)),
      _engine(engine),
      _workspace(workspace),
      _onConfigChanged(std::move(onConfigChanged)) {
  auto* layout = StandInParts::column(this, QStringLiteral("tagPane"));
  layout->addWidget(StandInParts::title(QStringLiteral("Tags"), this));
  // This helper borrows the constructor's locals by reference, so it must not outlive it; each
  // click handler instead owns its action by move.
  auto row = [&](const QString& text, const QString& name, std::function<void()> action) {
    layout->addWidget(StandInParts::button(
        text, name, [this, action = std::move(action)] { tapped(action); }, this));
  };
  row(QStringLiteral("All"), QStringLiteral("tagScopeAll"), [this] { _workspace->selectScope(NoteScope::all); });
  row(QStringLiteral("Map"), QStringLiteral("tagMap"), [this] { _workspace->setMapView(true); });
  row(QStringLiteral("Graph"), QStringLiteral("tagGraph"), [this] { _workspace->setGraphView(true); });
  layout->addStretch(1);
  _hide = StandInParts::button(QStringLiteral("Hide tags"), QStringLiteral("tagHide"),
                               [this] { if (_options.onHide) _options.onHide(); }, this);
  _pin = StandInParts::button(QStringLiteral("Pin tags column"), QStringLiteral("tagPin"),
                              [this] { if (_options.onPin) _options.onPin(); }, this);
  layout->addWidget(_hide);
  layout->addWidget(_pin);
  layout->addWidget(StandInParts::button(
      QStringLiteral("Settings"), QStringLiteral("tagSettings"),
      [this] {
        if (RootNavigator* nav = RootNavigator::of(this))
          nav->push(new SettingsScreen(_client, _engine, _onConfigChanged));
      },
      this));
  // Comes last because it sets the visibility of _hide and _pin, which must exist by then.
  setOptions(std::move(options));
}

void TagPane::setOptions(Options options) {
  _options = std::move(options);
  _hide->setVisible(bool(_options.onHide));
  _pin->setVisible(bool(_options.onPin));
}

void TagPane::tapped(const std::function<void()>& action) {
  // The row actions dereference _workspace unchecked, so this test covers all of them once the
  // workspace is gone.
  if (!_workspace) return;
  action();
  if (_options.compact)
    if (ShellDrawer* drawer = ShellDrawer::of(this)) drawer->close();
}
