/*
 * Keeps a list of requests in memory, writes it to a JSON file when requests are added, dropped or
 * fall due, and hands the due ones to the desktop's notification server. One single-shot timer
 * serves the whole list: arm() sets it for the nearest request, and fireDue() takes out what is
 * due, shows it and arms again. Nothing fires before initialize(), which connects the server's
 * signals and then reads the file. The server's ids lead back to the payloads, so that a click can
 * be reported through tapped().
 */
#include "platform/dbus_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>

#include "platform/ready_futures.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QJsonObject toJson(const LocalNotifications::Request& r) {
  return {{"id", r.id},
          {"title", r.title},
          {"body", r.body},
          {"at", r.at.toUTC().toString(Qt::ISODateWithMs)},
          {"payload", r.payload}};
}

// An entry without an id reads as -1 and is dropped, as is one whose time does not parse; 0 is a
// valid id. Missing texts become empty.
std::optional<LocalNotifications::Request> fromJson(const QJsonValue& value) {
  const QJsonObject o = value.toObject();
  LocalNotifications::Request r;
  r.id = o.value("id").toInt(-1);
  r.title = o.value("title").toString();
  r.body = o.value("body").toString();
  r.at = QDateTime::fromString(o.value("at").toString(), Qt::ISODateWithMs);
  r.payload = o.value("payload").toString();
  if (r.id < 0 || !r.at.isValid()) return std::nullopt;
  r.at = r.at.toUTC();
  return r;
}
}  // namespace

DbusNotifications::DbusNotifications(QDBusConnection bus, QString statePath, Clock clock, QObject* parent)
    : LocalNotifications(parent), _bus(std::move(bus)), _statePath(std::move(statePath)), _clock(std::move(clock)) {
  if (!_clock) _clock = [] { return QDateTime::currentDateTimeUtc(); };
  _timer = new QTimer(this);
  _timer->setSingleShot(true);
  connect(_timer, &QTimer::timeout, this, &DbusNotifications::fireDue);
}

DbusNotifications::DbusNotifications(QObject* parent)
    : DbusNotifications(QDBusConnection::sessionBus(),
                        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                            QStringLiteral("/notifications.json"),
                        {}, parent) {}

DbusNotifications::~DbusNotifications() = default;

QFuture<void> DbusNotifications::initialize() {
  if (_initialized) return ReadyFutures::done();
  if (!_bus.isConnected()) return ReadyFutures::failed("no session bus");
  // Connected before anything is shown, so no click on a notification shown below is missed.
  _bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
               SLOT(onActionInvoked(uint, QString)));
  _bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
               SLOT(onNotificationClosed(uint, uint)));
  _initialized = true;
  // What came due while the app was closed is shown now, in order.
  load();
  fireDue();
  return ReadyFutures::done();
}

// Notifications only reach a running app on this desktop; none ever launches it.
QFuture<std::optional<QString>> DbusNotifications::launchPayload() {
  return ReadyFutures::value(std::optional<QString>());
}

// The desktop asks no permission for notifications.
QFuture<void> DbusNotifications::requestPermission() { return ReadyFutures::done(); }

QFuture<void> DbusNotifications::cancelAll() {
  _pending.clear();
  save();
  arm();
  return ReadyFutures::done();
}

QFuture<void> DbusNotifications::schedule(const Request& request) {
  Request r = request;
  r.at = r.at.toUTC();
  // Removing first keeps ids unique in the list; the replacement goes to the end.
  _pending.erase(std::remove_if(_pending.begin(), _pending.end(), [&](const Request& p) { return p.id == r.id; }),
                 _pending.end());
  _pending.append(r);
  save();
  // Before initialize() the request just waits in the list; the fireDue() call there shows it or
  // arms the timer.
  if (!_initialized) return ReadyFutures::done();
  if (r.at <= _clock())
    fireDue();
  else
    arm();
  return ReadyFutures::done();
}

void DbusNotifications::arm() {
  _timer->stop();
  if (!_initialized || _pending.isEmpty()) return;
  const QDateTime now = _clock();
  // The sleep is capped: for a request five minutes away the timer wakes after 60000 ms, fireDue()
  // finds nothing and arms again; for one 12 seconds away it sleeps 12000 ms. Overdue requests
  // give 0 rather than a negative wait, and the cap keeps the value within int.
  qint64 wait = kMaxSleepMs;
  for (const Request& r : _pending) wait = std::min(wait, std::max<qint64>(0, now.msecsTo(r.at)));
  _timer->start(int(wait));
}

void DbusNotifications::fireDue() {
  const QDateTime now = _clock();
  QList<Request> due;
  for (auto it = _pending.begin(); it != _pending.end();) {
    if (it->at <= now) {
      due.append(*it);
      it = _pending.erase(it);
    } else {
      ++it;
    }
  }
  if (!due.isEmpty()) {
    // The file loses the due requests before they are shown, so a restart in between does not show
    // them twice.
    save();
    // Shown oldest first; requests for the same instant keep their order in the list.
    std::stable_sort(due.begin(), due.end(), [](const Request& a, const Request& b) { return a.at < b.at; });
    for (const Request& r : due) show(r);
  }
  arm();
}

void DbusNotifications::show(const Request& request) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // The application name is the lower-case program name; people see the product's name.
  const QString appName = QStringLiteral("Corvel");
  // The icon and the desktop file are the installed ones (share/icons/hicolor/*/corvel,
  // share/applications/com.worlanic.corvel.desktop), so the desktop shows and groups them
  // as Corvel's.
  const QString kIcon = QStringLiteral("corvel");
  // The urgency is a uchar because the type goes over the bus with the value; a plain 1 would
  // arrive as an int.
  const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("com.worlanic.corvel")},
                          {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)}};
  // The action list alternates keys and labels; the keys are the ones onActionInvoked() accepts.
  call << appName << uint(0) << kIcon << request.title << request.body
       << QStringList{QStringLiteral("default"), QStringLiteral("Open"), QStringLiteral("open"), QStringLiteral("Open Note")}
       << hints << int(-1);
  // The server's id is known only from its reply, so the payload is filed then. A failed call is
  // dropped: the request has already left the schedule.
  auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call), this);
  const QString payload = request.payload;
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, payload](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<uint> reply = *w;
    if (!reply.isError()) _shown.insert(reply.value(), payload);
    w->deleteLater();
  });
}

void DbusNotifications::onActionInvoked(uint id, const QString& actionKey) {
  const auto it = _shown.constFind(id);
  if (it == _shown.constEnd()) return;  // another program's notification
  if (actionKey != QLatin1String("default") && actionKey != QLatin1String("open")) return;
  emit tapped(*it);
}

void DbusNotifications::onNotificationClosed(uint id, uint) { _shown.remove(id); }

void DbusNotifications::load() {
  if (_statePath.isEmpty()) return;
  QFile file(_statePath);
  if (!file.open(QIODevice::ReadOnly)) return;
  // Unreadable JSON gives an empty array, so a damaged file means an empty schedule, not an error.
  const QJsonArray list = QJsonDocument::fromJson(file.readAll()).array();
  for (const QJsonValue& value : list) {
    const auto r = fromJson(value);
    if (!r) continue;
    // A request already in memory wins over the file's entry with the same id.
    if (std::none_of(_pending.begin(), _pending.end(), [&](const Request& p) { return p.id == r->id; }))
      _pending.append(*r);
  }
}

void DbusNotifications::save() const {
  if (_statePath.isEmpty()) return;
  QJsonArray list;
  for (const Request& r : _pending) list.append(toJson(r));
  QDir().mkpath(QFileInfo(_statePath).absolutePath());
  // QSaveFile replaces the old file only on commit(), so a failed write leaves the previous
  // schedule whole.
  QSaveFile file(_statePath);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
  file.commit();
}
