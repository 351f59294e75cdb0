#pragma once

#include <QTimer>

#include "app/state/agent_connection_controller.h"
#include "app/widgets/settings_page.h"

class CorvelClient;
class QPushButton;
class QVBoxLayout;

// The page that connects AI agents to the library through the server's MCP endpoint:
// agents waiting for approval (asked again every 3 seconds while the page is shown),
// the endpoint and intro addresses, one-time links an agent claims its own key with,
// one-click links for code editors, the connector pages of chat assistants and a
// configuration snippet.
class ConnectAgentScreen : public SettingsPage {
  Q_OBJECT
 public:
  static constexpr int kPollMs = 3000;

  explicit ConnectAgentScreen(CorvelClient* client, QWidget* parent = nullptr);
  ~ConnectAgentScreen() override;

  void setPollIntervalMs(int ms) { _poll.setInterval(ms); }
  bool polling() const { return _poll.isActive(); }
  const QList<PendingAgent>& pending() const { return _agents->pending(); }
  const QList<AgentLink>& links() const { return _agents->links(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void launch(const QString& uri, const QString& message, const QString& copy = QString());
  void notice(const QString& text);
  // Builds the page again after the event under way (a button of the old one may be
  // what asked for it).
  void rebuild();
  void build();

  AgentConnectionController* _agents;
  QTimer _poll;
  bool _started = false;
  bool _rebuildQueued = false;
  QVBoxLayout* _column = nullptr;
};
