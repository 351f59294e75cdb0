#include "app/screens/onboarding/signup_screen.h"

SignupScreen::SignupScreen(CorvelClient* client, std::function<void()> onConfigChanged, QWidget* parent) : QWidget(parent), _client(client), _onConfigChanged(std::move(onConfigChanged)) { setAttribute(Qt::WA_DeleteOnClose); }
