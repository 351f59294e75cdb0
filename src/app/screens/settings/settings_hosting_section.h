#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class HostingConnectionController;
class QLabel;
class QLineEdit;
class QPushButton;
class ThemedButton;
class QVBoxLayout;
class SettingsContext;
class SettingsLibrariesPanel;

// The settings section of the connection, its test, the sync status and the rebuild from
// the server; the libraries on this device above the hosting panel that fits the
// connection: the choice of hosting while unconfigured, the cloud panel for a server the
// cloud service hosts, the self-hosted panel with the hand-written connection otherwise.
class SettingsHostingSection : public QWidget {
  Q_OBJECT
 public:
  enum class TestState { idle, running, ok, unauthorized, error };

  explicit SettingsHostingSection(SettingsContext* ctx, QWidget* parent = nullptr);

  QLineEdit* baseUrlField() const { return _baseUrl; }
  QLineEdit* tokenField() const { return _token; }
  TestState testState() const { return _testState; }
  std::optional<QString> testMessage() const { return _testMessage; }
  bool saved() const { return _saved; }
  // Which hosting panel shows: "choice", "cloud" or "selfHosted".
  QString panel() const { return _panel; }

  // The actions behind the buttons.
  void save();
  void testConnection();
  void syncNow();
  void fullResync();
  // Pushes the pairing page and applies the link it gives.
  void scanToPair();
  void applyPairing(const QString& host, const QString& token);

 private:
  // Writes the connection after the registry knows which library it belongs to: a host
  // of another library than the current one switches to it, or (asked first) adds it as
  // a library of its own, so that one library's copy is never synced with another's
  // server. `done(true)` once saved and told; `done(false)` when the user cancelled.
  void saveConnection(const QString& baseUrl, const QString& token, std::function<void(bool)> done);
  void refresh();
  void refreshForm();
  QWidget* buildOwnDaemonConnect();
  QWidget* buildChoice();
  QWidget* buildCloudSignup();
  QWidget* buildCloudConnected();
  QWidget* buildSelfHosted();
  void pushSetup();

  SettingsContext* _ctx;
  HostingConnectionController* _hosting;
  QLineEdit* _baseUrl = nullptr;
  QLineEdit* _token = nullptr;
  TestState _testState = TestState::idle;
  std::optional<QString> _testMessage;
  bool _saved = false;
  QString _panel;

  QWidget* _rebuildRow = nullptr;
  QWidget* _rebuildGap = nullptr;
  SettingsLibrariesPanel* _libraries = nullptr;
  QWidget* _ownConnect = nullptr;
  QWidget* _choice = nullptr;
  QVBoxLayout* _choiceSlot = nullptr;
  QPushButton* _ownSegment = nullptr;
  QPushButton* _cloudSegment = nullptr;
  QWidget* _cloudSignup = nullptr;
  QWidget* _cloudConnected = nullptr;
  QWidget* _accountGap = nullptr;
  QWidget* _accountField = nullptr;
  QWidget* _selfHosted = nullptr;
  QVBoxLayout* _selfHostedSlot = nullptr;
  QWidget* _showCodeGap = nullptr;
  QPushButton* _showCode = nullptr;
  ThemedButton* _testButton = nullptr;
  QLabel* _savedNote = nullptr;
  QWidget* _messageRow = nullptr;
  QLabel* _messageIcon = nullptr;
  QLabel* _messageText = nullptr;
  QPointer<QWidget> _pairPage;
};
