#include "runner/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QCborMap>
#include <QDebug>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <chrono>

#include "platform/messenger.h"
#include "runner/app_group_bridge.h"
#include "platform/secret_store.h"
#include "runner/app_delegate.h"
#include "runner/corvel_links.h"
#include "runner/menu_bar.h"
#include "runner/single_instance.h"
#include "platform/quit_guard.h"

namespace {
// The widget is a web view or lies inside one.
bool inWebView(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (w->inherits("QWebEngineView")) return true;
  return false;
}
}  // namespace

MainWindow::MainWindow(Messenger* messenger, SecretStore* groupSecrets, QWidget* parent)
    : QWidget(parent, Qt::Window),
      _messenger(messenger),
      _groupSecrets(groupSecrets) {
  setUp();
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  if (_messenger) _messenger->setHandler(QStringLiteral("corvel/window"), {});
}

void MainWindow::setUp() {
  // 1. The host App fills. The desktop draws the frame round it, with its own buttons.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _host = new QWidget(this);
  _host->setObjectName(QStringLiteral("appHost"));
  layout->addWidget(_host);
  // App's editor is a web view, whose window needs a GL surface where the platform has
  // OpenGL. A window first made without one is remade when the first view arrives: a new
  // native window, and the keys typed in that instant went with the old one. A GL child
  // from the start (never shown) has the window made with that surface at once. Without
  // OpenGL (a headless platform) views draw without it and nothing is remade.
  if (QOpenGLContext probe; probe.create()) {
    auto* surface = new QOpenGLWidget(this);
    surface->setObjectName(QStringLiteral("glSurfaceHolder"));
    surface->hide();
  }

  // 2-4. Size, title, centre.
  resize(kContentWidth, kContentHeight);
  setMinimumSize(kMinWidth, kMinHeight);
  setWindowTitle(QStringLiteral("Corvel"));
  setWindowIcon(applicationIcon());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kContentWidth / 2, kContentHeight / 2));
  }

  // 6. corvel/window: its handler lives as long as the messenger.
  _windowChannel = std::make_unique<MethodChannel>(_messenger, QStringLiteral("corvel/window"));
  QPointer<MainWindow> self(this);
  _windowChannel->setMethodCallHandler([self](const MethodCall& call, MethodChannel::ResultCallback respond) {
    if (!self) {
      const bool known = call.method == QLatin1String("startDrag") ||
                         call.method == QLatin1String("zoom") ||
                         call.method == QLatin1String("focusEditor");
      respond(known ? MethodResult::noValue() : MethodResult::notImplemented());
      return;
    }
    self->handleWindowCall(call, respond);
  });

  // 7. corvel/appgroup.
  _appGroupChannel = std::make_unique<MethodChannel>(_messenger, QStringLiteral("corvel/appgroup"));
  _appGroup = new AppGroupBridge(_groupSecrets, QString(), this);
  _appGroup->install(*_appGroupChannel);

  // 8. corvel/links.
  _links = new CorvelLinks(this);
  _links->setChannel(std::make_unique<MethodChannel>(_messenger, QStringLiteral("corvel/links")));
  connect(_links, &CorvelLinks::activateRequested, this, [this]() { bringToFront(); });

  // 9. The menu bar and corvel/menu, on which the runner only sends.
  setupMenu(_messenger);

  // 10. The host's facilities, in their registration order.
  for (const QString& name : PluginRegistry::standardOrder()) _plugins.registerPlugin(name);

  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && now->window() == this) _lastFocus = now;
  });

  // 14. Set, even to an empty value, the variable starts the debug timer.
  if (qEnvironmentVariableIsSet("CORVEL_FOCUS_DEBUG")) {
    _focusDebug.setInterval(kFocusDebugIntervalMs);
    connect(&_focusDebug, &QTimer::timeout, this, &MainWindow::focusDebugTick);
    _focusDebug.start();
  }
}

void MainWindow::handleWindowCall(const MethodCall& call, const MethodChannel::ResultCallback& respond) {
  if (call.method == QLatin1String("startDrag")) {
    // A system move needs the press that is under way; without one nothing happens.
    if (QGuiApplication::mouseButtons() != Qt::NoButton && windowHandle())
      windowHandle()->startSystemMove();
    respond(MethodResult::noValue());
  } else if (call.method == QLatin1String("zoom")) {
    isMaximized() ? showNormal() : showMaximized();
    respond(MethodResult::noValue());
  } else if (call.method == QLatin1String("focusEditor")) {
    const QCborValue askedAt = call.args.toMap().value(QStringLiteral("askedAt"));
    focusEditor(askedAt.isInteger() ? std::optional<qint64>(askedAt.toInteger()) : std::nullopt);
    respond(MethodResult::noValue());
  } else {
    respond(MethodResult::notImplemented());
  }
}

void MainWindow::setupMenu(Messenger* messenger) {
  _menuChannel = std::make_unique<MethodChannel>(messenger, QStringLiteral("corvel/menu"));
  delete _menuBar;
  _menuBar = new MenuBar(this, _menuChannel.get());
  layout()->setMenuBar(_menuBar);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Should the toolkit still remake the window's native window (a surface it was not made
  // with; the GL child above avoids the one a web view asks for), the window is
  // deactivated and the desktop's keyboard focus goes with the old native window. A
  // window that lost the keyboard to its own remaking takes it back, and with it the
  // widget that had it.
  if (watched == this && event->type() == QEvent::WindowDeactivate) {
    _deactivatedNow = true;
    QMetaObject::invokeMethod(this, [this] { _deactivatedNow = false; }, Qt::QueuedConnection);
  } else if (watched == this && event->type() == QEvent::WinIdChange && _deactivatedNow && internalWinId()) {
    _deactivatedNow = false;
    // Once the new native window is in place and shown.
    QMetaObject::invokeMethod(
        this,
        [this] {
          activateWindow();
          if (_lastFocus) _lastFocus->setFocus(Qt::ActiveWindowFocusReason);
        },
        Qt::QueuedConnection);
  }
  if (event->type() == QEvent::FocusIn) {
    auto* w = qobject_cast<QWidget*>(watched);
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (w && w->window() == this && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
        !inWebView(w))
      _lastMoveAt = steadyNow();
  }
  if (event->type() == QEvent::MouseButtonPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this) _lastPressAt = steadyNow();
  }
  return QWidget::eventFilter(watched, event);
}

namespace {
bool focusDebugSet() { return qEnvironmentVariableIsSet("CORVEL_FOCUS_DEBUG"); }

QString describe(const QWidget* w) {
  if (!w) return QStringLiteral("(null)");
  return QStringLiteral("%1(%2)").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

QString rectText(const QRect& r) {
  return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Focus lands on the view or on the widget inside it that takes the keys.
bool holdsFocus(const QWidget* window, const QWidget* view) {
  const QWidget* f = window->focusWidget();
  return f && (f == view || view->isAncestorOf(f));
}
}  // namespace

bool MainWindow::isEffectivelyVisible(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (w->isHidden()) return false;
    if (w->width() < 2 || w->height() < 2) return false;
  }
  return true;
}

QWidget* MainWindow::findWebView(QWidget* root) {
  if (!root) return nullptr;
  if (root->inherits("QWebEngineView") && isEffectivelyVisible(root)) return root;
  for (QObject* child : root->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || w->isWindow()) continue;
    if (QWidget* found = findWebView(w)) return found;
  }
  return nullptr;
}

void MainWindow::dumpHierarchy(const QWidget* widget, const QString& indent) {
  if (!widget) return;
  qInfo().noquote() << QStringLiteral("%1%2 frame=%3 hidden=%4")
                           .arg(indent, QString::fromLatin1(widget->metaObject()->className()),
                                rectText(widget->geometry()), widget->isHidden() ? QStringLiteral("1") : QStringLiteral("0"));
  for (QObject* child : widget->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && !w->isWindow()) dumpHierarchy(w, indent + QStringLiteral("  "));
  }
}

QIcon MainWindow::applicationIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/corvel/icons/%1x%1/corvel.png").arg(size), QSize(size, size));
  return icon;
}

qint64 MainWindow::steadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void MainWindow::focusEditor(std::optional<qint64> askedAt) {
  if (!_host) return;
  QWidget* view = findWebView(this);
  if (!view) {
    qWarning().noquote() << "focusEditor: NO webview found in the hierarchy";
    if (focusDebugSet()) dumpHierarchy(this, QString());
    return;
  }
  // The request travelled a turn of the event loop; a click, or a key that moved the
  // keyboard, that came meanwhile put it where the user wants it (the search field, a
  // button), and stays the word.
  if (askedAt && std::max(_lastPressAt, _lastMoveAt) > *askedAt && !holdsFocus(this, view)) {
    if (focusDebugSet()) qInfo().noquote() << "focusEditor: dropped, the keyboard moved after the request";
    return;
  }
  view->setFocus(Qt::OtherFocusReason);
  const bool ok = holdsFocus(this, view);
  const QString line = QStringLiteral("focusEditor: makeFirstResponder(%1) -> %2; firstResponder=%3")
                           .arg(QString::fromLatin1(view->metaObject()->className()),
                                ok ? QStringLiteral("true") : QStringLiteral("FALSE"), describe(focusWidget()));
  if (!ok)
    qWarning().noquote() << line;
  else if (focusDebugSet())
    qInfo().noquote() << line;
}

void MainWindow::focusDebugTick() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  qInfo().noquote() << QStringLiteral("CORVEL_FOCUS_DEBUG: firstResponder=%1 windows=%2")
                           .arg(describe(focusWidget()))
                           .arg(windows.size());
  for (int i = 0; i < windows.size(); ++i) {
    const QWidget* w = windows[i];
    qInfo().noquote() << QStringLiteral("CORVEL_FOCUS_DEBUG: window[%1] %2 title=%3 visible=%4")
                             .arg(i)
                             .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle(),
                                  w->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
    dumpHierarchy(w, QStringLiteral("  "));
  }
  QWidget* view = findWebView(this);
  if (!view) {
    qInfo().noquote() << "CORVEL_FOCUS_DEBUG: findWebView -> NIL";
    return;
  }
  view->setFocus(Qt::OtherFocusReason);
  qInfo().noquote() << QStringLiteral("CORVEL_FOCUS_DEBUG: findWebView=%1 makeFirstResponder=%2 firstResponder=%3")
                           .arg(QString::fromLatin1(view->metaObject()->className()),
                                holdsFocus(this, view) ? QStringLiteral("true") : QStringLiteral("false"),
                                describe(focusWidget()));
}

void MainWindow::bringToFront(const QByteArray& activationToken) {
  // The platform reads the token when the window asks to be activated.
  if (!activationToken.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", activationToken);
  // A maximised window comes back maximised.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void MainWindow::followRelay(SingleInstance* relay, AppDelegate* delegate) {
  connect(relay, &SingleInstance::linksReceived, this,
          [this, delegate = QPointer<AppDelegate>(delegate)](const QStringList& links, const QByteArray& activationToken) {
            bringToFront(activationToken);
            if (delegate) delegate->handleOpen(links);
          });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!QuitGuard::mayGo([self = QPointer<MainWindow>(this)] {
        if (self) self->close();
      }))
    return event->ignore();
  QWidget::closeEvent(event);
}
