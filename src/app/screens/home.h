#pragma once

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

#include "app/widgets/app_lifecycle.h"

class CorvelClient;
class KeyValueStore;
class LocalStore;
class Messenger;
class QVBoxLayout;
class SignInBanner;
class SyncEngine;
class SyncService;
class WelcomeScreen;
class WideShell;
class WorkspaceController;

// The first route of the root navigator and the controller of the open library: it shows
// the welcome screen or the main window, owns the workspace, the open store and its sync
// engine and live stream, follows the application's lifecycle and every change of the
// connection, drains the capture queue, and handles the menu commands and the app links.
class Home : public QWidget {
  Q_OBJECT
 public:
  // How often, and how far apart, the runner is asked for the links it queued.
  static constexpr int kReadyAttempts = 20;
  static constexpr int kReadyRetryMs = 100;

  // `prefs` is the preference store the app-wide stores were loaded from.
  Home(Messenger* messenger, CorvelClient* client, std::shared_ptr<LocalStore> store, KeyValueStore& prefs,
       QWidget* parent = nullptr);
  ~Home() override;

  // The database file of the registry's current library, "corvel.db" without one.
  static QString databaseFile(const KeyValueStore& prefs);

  const std::shared_ptr<LocalStore>& store() const { return _store; }
  SyncService* syncService() const { return _sync; }
  SyncEngine* engine() const { return _engine; }
  WorkspaceController* workspace() const { return _workspace; }
  bool showingWelcome() const { return _showWelcome; }
  WideShell* shell() const;
  WelcomeScreen* welcome() const;
  SignInBanner* banner() const { return _banner; }

  // The callback for a changed configuration: reloads without waiting.
  void onConfigChanged();
  QFuture<void> reloadAfterConfig();
  // Pops the root navigator to this route and opens the note.
  void openNoteById(const QString& id);
  void openSettings();
  void didChangeAppLifecycleState(AppLifecycleState state);
  QFuture<void> drainCaptureQueue();

  // A command of the menu bar ("newNote", "toggleTags", …); others are ignored.
  void handleMenuCommand(const QString& method);
  // Handles a link after those before it; fails when a pairing link could not be saved.
  QFuture<void> handleLink(const QString& link);

 signals:
  // A sync engine and live stream were made for the open store.
  void engineAttached();
  // A link has been handled (also when it was refused or ignored).
  void linkHandled(const QString& link);

 private:
  struct PendingLink {
    QString text;
    std::shared_ptr<QPromise<void>> promise;
  };

  void attachEngine();
  void disposeEngine();
  // Tells the user when the open store's file was found damaged.
  void reportDamage();
  // Replaces the open library's file with an empty one and pulls everything again.
  void rebuildFromServer();
  void rebuild();
  void updateBanner();
  void hideWelcome();
  void installChannels();
  void fetchQueuedLinks(int attempt);
  void handleNextLink();
  QFuture<void> applyLink(const QString& link);
  QFuture<void> applyPairLink(const QString& host, const QString& token);
  QFuture<void> applyClaimLink(const QString& email, const QString& code, const QString& account);
  QFuture<void> applyNoteLink(const QString& id);
  // Runs `apply` once the user confirms; a refusal finishes `done` with nothing changed.
  void whenConfirmed(const struct ServerLinkPrompt& prompt, const std::shared_ptr<QPromise<void>>& done,
                     std::function<void()> apply);

  Messenger* _messenger;
  QPointer<CorvelClient> _client;
  KeyValueStore& _prefs;
  std::shared_ptr<LocalStore> _store;
  SyncService* _sync = nullptr;
  bool _toldUnreadable = false;  // the user hears once per run of the app
  SyncEngine* _engine = nullptr;
  bool _showWelcome = false;
  WorkspaceController* _workspace = nullptr;
  AppLifecycle* _lifecycle = nullptr;

  QVBoxLayout* _layout = nullptr;
  SignInBanner* _banner = nullptr;
  QPointer<WideShell> _shell;
  QPointer<WelcomeScreen> _welcome;

  std::deque<PendingLink> _links;
  bool _handlingLink = false;
};
