#pragma once

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/screens/shell/app_lifecycle.h"
#include "app/services/link_router.h"

class CorvelClient;
class KeyValueStore;
class LibrarySession;
class LocalStore;
class ModalLayer;
class Messenger;
class QVBoxLayout;
class SignInBanner;
class SyncEngine;
class SyncService;
class WelcomeScreen;
class WideShell;
class WorkspaceController;

// The first route of the root navigator: it shows the welcome screen or the main window
// over the open library's session, with the sign-in banner above, follows the
// application's lifecycle, handles the menu commands, and asks the user what the app
// links need asked.
class Home : public QWidget, private LinkRouter::Host {
  Q_OBJECT
 public:
  static constexpr int kReadyAttempts = LinkRouter::kReadyAttempts;
  static constexpr int kReadyRetryMs = LinkRouter::kReadyRetryMs;

  // `prefs` is the preference store the app-wide stores were loaded from.
  Home(Messenger* messenger, CorvelClient* client, std::shared_ptr<LocalStore> store, KeyValueStore& prefs,
       QWidget* parent = nullptr);
  ~Home() override;

  // The database file of the registry's current library, "corvel.db" without one.
  static QString databaseFile(const KeyValueStore& prefs);

  LibrarySession* session() const { return _session; }
  LinkRouter* links() const { return _router; }
  const std::shared_ptr<LocalStore>& store() const;
  SyncService* syncService() const;
  SyncEngine* engine() const;
  WorkspaceController* workspace() const;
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
  // Handles a link after those before it; fails when it could not be applied.
  QFuture<void> handleLink(const QString& link);

 signals:
  // A sync engine and live stream were made for the open store.
  void engineAttached();
  // A link has been handled (also when it was refused, ignored or failed).
  void linkHandled(const QString& link);

 private:
  // What the links ask of the window.
  void confirmServerLink(const ServerLinkPrompt& prompt, std::function<void(bool)> done) override;
  void connectionChanged() override;
  void openNote(const QString& id) override;
  bool noteInTrash(const QString& id) override;
  void tell(const QString& message) override;

  void rebuild();
  // Tells the user, once per store, when its file was found damaged at opening.
  // Reports the open store's damage once its check has ended.
  void watchDamage();
  // The saves the last run could not store, written into the library and told.
  void restoreUnsaved();
  // Before a quit or close the user asked for: true when the user is asked first (an edit
  // neither stored nor kept beside the library); `go` then runs on "Quit Anyway".
  bool askBeforeQuit(std::function<void()> go);
  void reportDamage();
  void rebuildFromServer();
  void dropScreens();
  void updateBanner();
  void hideWelcome();
  void installMenuChannel();

  Messenger* _messenger;
  LibrarySession* _session = nullptr;
  LinkRouter* _router = nullptr;
  bool _showWelcome = false;
  bool _toldUnreadable = false;  // the user hears once per run of the app
  const LocalStore* _damageToldFor = nullptr;
  AppLifecycle* _lifecycle = nullptr;

  QVBoxLayout* _layout = nullptr;
  SignInBanner* _banner = nullptr;
  QPointer<WideShell> _shell;
  QPointer<ModalLayer> _quitQuestion;
  QPointer<WelcomeScreen> _welcome;
};
