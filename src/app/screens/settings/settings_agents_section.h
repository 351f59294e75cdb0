#pragma once

#include <QWidget>

#include "app/models/new_token.h"

class SettingsContext;

// The settings section of the agent tokens and the agent connection: the endpoint, the
// page that connects an agent, and the agent tokens with a new one shown once.
class SettingsAgentsSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsAgentsSection(SettingsContext* ctx, QWidget* parent = nullptr);

  // The base URL followed by "/mcp".
  QString mcpUrl() const;
  // Asks for a label and a scope, then creates the token and shows it once.
  void createToken();
  void showAgentCreated(const NewToken& made);

 private:
  void create(const QString& label, const QString& scope);

  SettingsContext* _ctx;
};
