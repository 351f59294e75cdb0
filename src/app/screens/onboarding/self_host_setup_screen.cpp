#include "app/screens/onboarding/self_host_setup_screen.h"

SelfHostSetupScreen::SelfHostSetupScreen(CorvelClient* client, std::function<void()> onConfigChanged, QWidget* parent) : QWidget(parent), _client(client), _onConfigChanged(std::move(onConfigChanged)) { setAttribute(Qt::WA_DeleteOnClose); }
