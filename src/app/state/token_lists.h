#pragma once

#include <QList>

#include "app/models/token.h"

// The server's tokens split by kind, as the settings show them: of each kind the first
// AccessTokensController::kMaxShown, and how many the server listed of it in all.
struct TokenLists {
  QList<Token> devices;
  qsizetype deviceCount = 0;
  QList<Token> agents;
  qsizetype agentCount = 0;
};
