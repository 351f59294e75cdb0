#include "app/screens/onboarding/claim_screen.h"

ClaimScreen::ClaimScreen(CorvelClient* client, std::function<void()> onConfigChanged, QWidget* parent) : QWidget(parent), _client(client), _onConfigChanged(std::move(onConfigChanged)) { setAttribute(Qt::WA_DeleteOnClose); }
