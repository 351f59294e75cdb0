/*
 * Lays out a page with a back button, a title and empty space below; the client, engine and
 * callback are only stored.
 */
#include "app/screens/settings_screen.h"

#include "app/screens/stand_in_parts.h"
#include "app/widgets/root_navigator.h"

SettingsScreen::SettingsScreen(CorvelClient* client, SyncEngine* engine, std::function<void()> onConfigChanged,
                               QWidget* parent)
    : QWidget(parent), _client(client), _engine(engine), _onConfigChanged(std::move(onConfigChanged)) {
  auto* layout = StandInParts::column(this, QStringLiteral("settingsScreen"));
  layout->addWidget(StandInParts::button(
      QStringLiteral("Back"), QStringLiteral("settingsBack"),
      [this] {
        // The navigator is looked up at the click, so without one the button does nothing.
        if (RootNavigator* nav = RootNavigator::of(this)) nav->maybePop();
      },
      this), 0, Qt::AlignLeft);
  layout->addWidget(StandInParts::title(QStringLiteral("Settings"), this));
  layout->addStretch(1);
}
