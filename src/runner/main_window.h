#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/method_channel.h"
#include "runner/plugin_registry.h"

class AppDelegate;
class AppGroupBridge;
class CorvelLinks;
class MenuBar;
class Messenger;
class QIcon;
class SecretStore;
class SingleInstance;

// The runner's one window, framed by the desktop, with the application's icon. It owns
// the channels App talks to.
class MainWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kContentWidth = 1240;
  static constexpr int kContentHeight = 840;
  static constexpr int kMinWidth = 960;
  static constexpr int kMinHeight = 640;
  static constexpr int kFocusDebugIntervalMs = 10000;

  MainWindow(Messenger* messenger, SecretStore* groupSecrets, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The application's icon, bundled with the program: the desktop shows it on the
  // window's frame and in its task switcher.
  static QIcon applicationIcon();

  // The widget App fills with its root view.
  QWidget* host() const { return _host; }
  Messenger* messenger() const { return _messenger; }
  CorvelLinks* links() const { return _links; }
  AppGroupBridge* appGroup() const { return _appGroup; }
  MethodChannel* menuChannel() const { return _menuChannel.get(); }
  const PluginRegistry& plugins() const { return _plugins; }
  bool focusDebugActive() const { return _focusDebug.isActive(); }

  void handleWindowCall(const MethodCall& call, const MethodChannel::ResultCallback& respond);

  // Builds the menu bar and the "corvel/menu" channel it sends on.
  void setupMenu(Messenger* messenger);
  MenuBar* menuBar() const { return _menuBar; }

  // Un-minimises, raises and activates the window; a desktop activation token, when
  // given, lets the compositor hand it the focus.
  void bringToFront(const QByteArray& activationToken = {});
  // A later start of the program comes here: the window comes forward, and the links it
  // brought go to `delegate`.
  void followRelay(SingleInstance* relay, AppDelegate* delegate);

  // The editor's web view gets the keyboard focus; failures are logged only. A request
  // asked at `askedAt` (steadyNow()) is dropped when a click in the window has since put
  // the keyboard elsewhere: the click came after the request, and the user's wins.
  void focusEditor(std::optional<qint64> askedAt = std::nullopt);
  // The clock of focusEditor's requests: nanoseconds of a monotonic clock.
  static qint64 steadyNow();
  // The first visible web view under `root` (itself included), depth first.
  static QWidget* findWebView(QWidget* root);
  // Neither the widget nor an ancestor is hidden or smaller than 2 x 2.
  static bool isEffectivelyVisible(const QWidget* widget);
  static void dumpHierarchy(const QWidget* widget, const QString& indent);

 protected:
  // The window's close (its close button, Close Window) asks App first, as Quit does.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setUp();
  void focusDebugTick();

  QPointer<Messenger> _messenger;
  QPointer<SecretStore> _groupSecrets;
  QWidget* _host = nullptr;
  std::unique_ptr<MethodChannel> _windowChannel;
  std::unique_ptr<MethodChannel> _appGroupChannel;
  std::unique_ptr<MethodChannel> _menuChannel;
  MenuBar* _menuBar = nullptr;
  AppGroupBridge* _appGroup = nullptr;
  CorvelLinks* _links = nullptr;
  PluginRegistry _plugins;
  QTimer _focusDebug;
  // The window was deactivated in this turn of the event loop; the widget of it that had
  // the keyboard last.
  bool _deactivatedNow = false;
  // When the last mouse press reached a widget of this window (steadyNow()).
  qint64 _lastPressAt = 0;
  // When the keyboard last went to a widget of this window outside its web views, other
  // than back where it was after a popup or the window's own return (steadyNow()).
  qint64 _lastMoveAt = 0;
  QPointer<QWidget> _lastFocus;
};
