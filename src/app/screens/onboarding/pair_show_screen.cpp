#include "app/screens/onboarding/pair_show_screen.h"

PairShowScreen::PairShowScreen(CorvelClient* client, QWidget* parent) : QWidget(parent), _client(client) { setAttribute(Qt::WA_DeleteOnClose); }
