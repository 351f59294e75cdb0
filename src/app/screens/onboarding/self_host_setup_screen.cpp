/*
 * Reserves a host for the user's own server, shows the commands that set the server up, and then
 * pairs this device with it. The page is drawn from state: the controller's signals store their
 * values in members and call rebuild(), which clears _body and draws a spinner, an error with a
 * retry, or the steps. reserve() starts the first request and each retry. The last step opens a
 * PairScanScreen through pair(); the link accepted there goes to _connection, whose success emits
 * done and closes the page. _busy guards the reservation, _finished the pairing.
 */
#include "app/screens/onboarding/self_host_setup_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/onboarding/onboarding_parts.h"
#include "app/screens/onboarding/pair_scan_screen.h"
#include "app/state/paired_connection_controller.h"
#include "app/state/self_host_controller.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/settings_page.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"

using namespace OnboardingParts;

namespace {
// Stacks a heading, a copyable command box and a muted note. An empty note adds neither label nor
// spacing.
QWidget* step(const QString& number, const QString& title, const QString& command, const QString& note,
              QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(text(number + QStringLiteral(". ") + title, 16, 500, Tone::normal, box));
  l->addSpacing(6);
  l->addWidget(commandBox(command, box));
  if (!note.isEmpty()) {
    l->addSpacing(4);
    l->addWidget(text(note, 12.5, 400, Tone::muted, box));
  }
  return box;
}

QWidget* hostChip(const QString& host, QWidget* parent) {
  auto* chip = new QWidget(parent);
  chip->setObjectName(QStringLiteral("hostChip"));
  // Together with the #hostChip selector below, this paints the fill on the chip alone and not on
  // the labels in it.
  chip->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(14, 14, 14, 14);
  row->setSpacing(10);
  row->addWidget(icon(AppIcon::dns, 22, Tone::primary, chip));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(text(QStringLiteral("Your permanent host"), 12, 400, Tone::muted, chip));
  QLabel* value = text(host, 14, 600, Tone::normal, chip);
  value->setObjectName(QStringLiteral("reservedHost"));
  value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  texts->addWidget(value);
  row->addLayout(texts, 1);
  followTheme(chip, [chip] {
    const ThemeColors& t = ThemeColors::current();
    const QColor fill = t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface;
    chip->setStyleSheet(QStringLiteral("#hostChip { background: %1; border-radius: 8px; }").arg(fill.name()));
  });
  return chip;
}
}  // namespace

SelfHostSetupScreen::SelfHostSetupScreen(CorvelClient* client, std::function<void()> onConfigChanged, QWidget* parent)
    : QWidget(parent),
      _setup(new SelfHostController(client, this)),
      _connection(new PairedConnectionController(client, std::move(onConfigChanged), this)) {
  setObjectName(QStringLiteral("selfHostSetupScreen"));
  SettingsPage* page = pageChrome(this, QStringLiteral("Run your own server"));
  auto* holder = new QWidget;
  _body = new QVBoxLayout(holder);
  _body->setContentsMargins(0, 4, 0, 8);
  _body->setSpacing(0);
  page->setBody(holder);
  // Account, host and token arrive together and are stored before rebuild(), which shows the steps
  // only when it has all three.
  connect(_setup, &SelfHostController::reserved, this, [this](const SelfHostReservation& reservation) {
    _account = reservation.account;
    _host = reservation.host;
    _token = reservation.token;
    _busy = false;
    rebuild();
  });
  connect(_setup, &SelfHostController::failed, this, [this](const QString& message) {
    _error = message;
    _busy = false;
    rebuild();
  });
  // The checksum comes by its own signal and may arrive before or after the reservation. If it is
  // early, the redraw shows the same state again and the value is used once the steps appear; if
  // late, the install step is replaced by its checked form.
  connect(_setup, &SelfHostController::checksumRead, this, [this](const QString& sha256) {
    _sha256 = sha256;
    rebuild();
  });
  // done is emitted while the page still exists, since close() schedules its deletion.
  connect(_connection, &PairedConnectionController::connected, this, [this] {
    snack(this, QStringLiteral("Paired — this device is connected to your server."));
    emit done();
    close();
  });
  // Lowers the flag that pair() raised, so the user can enter a link again; the page and its steps
  // stay as they are.
  connect(_connection, &PairedConnectionController::failed, this, [this] {
    _finished = false;
    snack(this, QStringLiteral("Could not save the connection."));
  });
  // Comes last because it needs _body for the spinner and the signal connections for the answer.
  reserve();
}

// With a checksum the text has two lines: the download, then an echo of the sum and the file name
// piped to sha256sum -c, where && runs the script only if the check succeeds. Without one it has
// three: download, print the sum, run. The note in rebuild() speaks of "the second line" and "the
// last line", so it depends on this layout.
QString SelfHostSetupScreen::installCommand(const QString& url, const QString& sha256) {
  const QString file = QString::fromLatin1(kScriptFile);
  const QString download = QStringLiteral("curl -fsSL -o ") + file + QLatin1Char(' ') + url;
  if (sha256.isEmpty())
    return download + QStringLiteral("\nsha256sum ") + file + QStringLiteral("\nsh ") + file;
  // The two spaces between sum and file name are the format sha256sum -c reads.
  return download + QStringLiteral("\necho \"") + sha256 + QStringLiteral("  ") + file +
         QStringLiteral("\" | sha256sum -c - && sh ") + file;
}

// _busy is raised and the old error dropped before rebuild(), or the page would draw the error
// again instead of the spinner. The request goes out last, so an answer given during the call is
// not overwritten by the spinner. Calls made while a request is running do nothing.
void SelfHostSetupScreen::reserve() {
  if (_busy) return;
  _busy = true;
  _error.reset();
  rebuild();
  _setup->reserve();
}

// Safe to call in whatever state the members are in: it starts from an empty layout and picks one
// of three views from _busy, _host, _account, _token and _error.
void SelfHostSetupScreen::rebuild() {
  QWidget* holder = _body->parentWidget();
  // takeAt() hands over the layout item but deleting the item does not delete its widget, so both
  // are deleted. For a spacing, widget() is null and the first delete does nothing.
  while (QLayoutItem* item = _body->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (_busy && !_host) {
    auto* spinner = new BusySpinner(32, 3, holder);
    spinner->setObjectName(QStringLiteral("selfHostSpinner"));
    spinner->setColor(ThemeColors::current().primary);
    _body->addWidget(spinner, 0, Qt::AlignHCenter);
    return;
  }
  // Reached without a full reservation once no request is pending. The fixed sentence stands in
  // when no message has been stored.
  if (!(_account && _host && _token)) {
    QLabel* error = text(_error.value_or(QStringLiteral("Could not set up your host.")), 14, 400, Tone::error, holder);
    error->setObjectName(QStringLiteral("selfHostError"));
    _body->addWidget(error);
    _body->addSpacing(16);
    QPushButton* retry = filledButton(QStringLiteral("Try again"), 40, holder);
    retry->setObjectName(QStringLiteral("selfHostRetry"));
    retry->setEnabled(!_busy);
    connect(retry, &QPushButton::clicked, this, &SelfHostSetupScreen::reserve);
    _body->addWidget(retry, 0, Qt::AlignLeft);
    return;
  }
  _body->addWidget(text(QStringLiteral("Your host is reserved"), 22, 500, Tone::normal, holder));
  _body->addSpacing(8);
  _body->addWidget(text(QStringLiteral("Your permanent address is below. Run Corvel on your own machine and connect it "
                                       "to this host — then it works just like the cloud, on your hardware."),
                        14, 400, Tone::muted, holder));
  _body->addSpacing(16);
  _body->addWidget(hostChip(*_host, holder));
  _body->addSpacing(20);
  const QString script = _setup->installScriptUrl();
  // Chosen by the same test as in installCommand(), an empty _sha256, so the note and the command
  // describe the same procedure.
  const QString note =
      _sha256.isEmpty()
          ? QStringLiteral("Check the SHA-256 that the second line prints before the last line runs the script. On a "
                           "Mac or Windows machine, install the Corvel desktop app instead — it bundles the server.")
          : QStringLiteral("The script runs only when its SHA-256 matches the one read here. On a Mac or Windows "
                           "machine, install the Corvel desktop app instead — it bundles the server.");
  QWidget* install = step(QStringLiteral("1"), QStringLiteral("Install Corvel on your server"),
                          installCommand(script, _sha256), note, holder);
  install->setObjectName(QStringLiteral("installStep"));
  _body->addWidget(install);
  _body->addSpacing(16);
  // Built from the values of this reservation, so the command can be copied and run as shown, with
  // nothing to fill in.
  QWidget* connectStep = step(QStringLiteral("2"), QStringLiteral("Connect it to your host"),
                              QStringLiteral("corvel connect --account ") + *_account + QStringLiteral(" --token ") + *_token,
                              QStringLiteral("Persists the connection; survives restarts."), holder);
  connectStep->setObjectName(QStringLiteral("connectStep"));
  _body->addWidget(connectStep);
  _body->addSpacing(16);
  _body->addWidget(step(QStringLiteral("3"), QStringLiteral("Start it"), QStringLiteral("corvel serve"), QString(), holder));
  _body->addSpacing(24);
  _body->addWidget(text(QStringLiteral("4. Pair this device"), 16, 500, Tone::normal, holder));
  _body->addSpacing(6);
  _body->addWidget(text(QStringLiteral("Once your server is running, run “corvel pair” on it and paste the "
                                       "corvel://pair link it prints."),
                        12.5, 400, Tone::muted, holder));
  _body->addSpacing(10);
  QPushButton* pairButton = filledButton(QStringLiteral("Enter pairing link"), 48, holder);
  pairButton->setObjectName(QStringLiteral("selfHostPair"));
  pairButton->setIcon(makeIcon(AppIcon::link, ThemeColors::current().onPrimary, 18));
  connect(pairButton, &QPushButton::clicked, this, &SelfHostSetupScreen::pair);
  _body->addWidget(pairButton);
}

// Opens the page that reads the link; its accepted signal carries the host and token on to
// _connection.
void SelfHostSetupScreen::pair() {
  // One pairing page at a time, and none once paired.
  if (_pairing || _finished) return;
  auto* scan = new PairScanScreen;
  _pairing = scan;
  connect(scan, &PairScanScreen::accepted, this, [this](const PairResult& result) {
    // Set before connectTo(), so no second pairing page can open while the connection is being
    // made. Only the failed handler clears it again.
    _finished = true;
    // Recorded in the registry like every other pairing, so this library's file is never
    // synced against another library's server.
    _connection->connectTo(result.host, result.token);
  });
  // The page was made without a parent. With no navigator to show it, nothing would ever close it,
  // so it is deleted at once.
  if (RootNavigator* nav = RootNavigator::of(this)) nav->push(scan);
  else delete scan;
}
