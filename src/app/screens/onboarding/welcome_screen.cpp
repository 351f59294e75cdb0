#include "app/screens/onboarding/welcome_screen.h"

#include "app/screens/covers/stand_in_parts.h"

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
  layout->addWidget(StandInParts::line(QStringLiteral("Your notes and tasks, kept on this device."), this), 0,
                    Qt::AlignHCenter);
  layout->addWidget(StandInParts::button(
      QStringLiteral("Continue"), QStringLiteral("welcomeContinue"),
      [this] {
        if (_onFinished) _onFinished();
      },
      this), 0, Qt::AlignHCenter);
  layout->addStretch(1);
}
