#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class CorvelClient;
class PairScanScreen;
class PairedConnectionController;
class SelfHostController;
class QVBoxLayout;

// A page that sets up a server on the user's own hardware with a permanent host and pairs this device with it (saved, recorded in the library registry, the callback told); tells `done` when finished.
// Closing the page deletes it; an opener that waits for it watches destroyed().
//
// The install step never pipes a download into a shell: the script is saved to a file,
// checked against the SHA-256 this page read from the same address, and only then run.
class SelfHostSetupScreen : public QWidget {
  Q_OBJECT
 public:
  SelfHostSetupScreen(CorvelClient* client, std::function<void()> onConfigChanged, QWidget* parent = nullptr);
  static constexpr auto kScriptFile = "corvel-install.sh";
  // The install commands for the script at `url`: checked against `sha256` when known,
  // else with its checksum printed for the user to compare before running it.
  static QString installCommand(const QString& url, const QString& sha256);
 signals:
  void done();

 private:
  void reserve();
  void pair();
  void rebuild();

  SelfHostController* _setup;
  PairedConnectionController* _connection;
  QVBoxLayout* _body = nullptr;
  bool _busy = false;
  std::optional<QString> _error;
  std::optional<QString> _account, _host, _token;
  QString _sha256;
  QPointer<PairScanScreen> _pairing;
  bool _finished = false;
};
