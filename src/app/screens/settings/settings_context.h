#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>


class AccessTokensController;
class ClientConnection;
class CorvelClient;
class LibraryListController;
class ServerInfoController;
class SyncEngine;
class QWidget;

// What the settings screen's sections share: the client and sync engine the screen was
// opened with, the values several sections show (loaded when the screen opens, some
// again later), and the screen's ways to show a message and to push a page. One per
// open settings screen, owned by it; a section keeps the pointer for its own lifetime.
//
// Every value here changes only on the GUI thread and tells `changed()`; a section
// that shows one listens and refreshes. Results of loads that finish after the screen
// has closed are dropped with it.
class SettingsContext : public QObject {
  Q_OBJECT
 public:
  SettingsContext(CorvelClient* client, SyncEngine* engine, std::function<void()> onConfigChanged,
                  QWidget* screen);
  ~SettingsContext() override;

  CorvelClient* client() const;
  // What the screen reads of the client's connection; it tells connectionSaved() first.
  ClientConnection* connection() const { return _connection; }
  // A server address and token are saved.
  bool configured() const;
  // The domain of the hosted cloud service, as the client knows it.
  QString cloudDomain() const;
  // The server's address as saved now ("" when none); connectionSaved() tells a new one.
  QString baseUrl() const;
  // The engine of the library that was open when the screen opened; may be null.
  SyncEngine* engine() const { return _engine; }
  // The settings screen itself: the anchor for dialogs and notices.
  QWidget* screen() const { return _screen; }

  // Tells the home controller that a new connection (base URL and token) was written or
  // the current library changed. Returns at once; the reload runs after.
  void configChanged() const;

  // A message at the bottom of the window for 4 seconds.
  void showSnack(const QString& text) const;
  // Pushes a full page over the window (see SettingsPage for its chrome). The page is
  // the navigator's from then on and leaves when it closes.
  void push(QWidget* page) const;

  // --- Values several sections show ------------------------------------------------
  // "v1.2.3 (45)", or "" when the platform cannot tell.
  QString appVersion() const { return _appVersion; }
  // The server's version text, or "".
  QString daemonVersion() const;
  // The server's access tokens, which the devices and agents sections show.
  AccessTokensController* tokens() const { return _tokens; }
  // The server's version, inbox address and hosting, which the values below read.
  ServerInfoController* server() const { return _server; }
  // The inbox e-mail address: known exactly when non-empty.
  bool hasInbox() const;
  QString inboxAddress() const;
  void setInboxAddress(const QString& address);
  // True: hosted by the cloud service; false: self-hosted; none: not known (yet).
  std::optional<bool> managed() const;
  // The cloud account address the server reports, trimmed, or "".
  QString account() const;
  // The libraries this device knows, and the switches and removals between them.
  LibraryListController* libraries() const { return _libraries; }
  // A library switch or removal is under way.
  bool libraryBusy() const { return _libraryBusy; }
  void setLibraryBusy(bool busy);

  // The loads. Those that need a server do nothing while the client is unconfigured.
  void loadVersion();
  void loadTokens();
  // The same, then `done` (also when it failed or had nothing to do), while this lives.
  void loadTokens(std::function<void()> done);
  void loadDaemonVersion();
  void loadEmail();
  void loadHostingInfo();
  // Everything the screen loads at its opening, in order, none waiting for another.
  void loadAll();

 signals:
  void changed();
  void connectionSaved();

 private:
  void tell();

  SyncEngine* _engine;
  std::function<void()> _onConfigChanged;
  QPointer<QWidget> _screen;

  QString _appVersion;
  AccessTokensController* _tokens;
  ServerInfoController* _server;
  LibraryListController* _libraries;
  ClientConnection* _connection;
  bool _libraryBusy = false;
};
