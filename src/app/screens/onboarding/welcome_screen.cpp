#include "app/screens/onboarding/welcome_screen.h"

#include "app/screens/covers/stand_in_parts.h"
#include "app/services/app_prefs.h"

WelcomeScreen::WelcomeScreen(CorvelClient* client, std::shared_ptr<LocalStore> store,
                             std::function<void()> onConfigChanged, std::function<void()> onFinished,
                             QWidget* parent)
    : QWidget(parent),
      _client(client),
      _store(std::move(store)),
      _onConfigChanged(std::move(onConfigChanged)),
      _onFinished(std::move(onFinished)) {
  auto* layout = StandInParts::column(this, QStringLiteral("welcomeScreen"));
  layout->addStretch(1);
  layout->addWidget(StandInParts::title(QStringLiteral("Welcome to Corvel"), this), 0, Qt::AlignHCenter);
  // Across the whole width: a wrapping label squeezed to its own hint is cut off.
  QLabel* subtitle = StandInParts::line(QStringLiteral("Your notes and tasks, kept on this device."), this);
  subtitle->setObjectName(QStringLiteral("welcomeSubtitle"));
  subtitle->setAlignment(Qt::AlignHCenter);
  layout->addWidget(subtitle);
  layout->addWidget(StandInParts::button(
      QStringLiteral("Continue"), QStringLiteral("welcomeContinue"),
      [this] {
        // Finished once is finished for good: the next start without a server opens the notes.
        AppPrefs::setWelcomeSeen();
        if (_onFinished) _onFinished();
      },
      this), 0, Qt::AlignHCenter);
  layout->addStretch(1);
}
