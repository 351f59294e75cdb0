/*
 * Offers the ways to begin: four cards and a self-hosting button, which either open a page or
 * finish at once with a local library. Pages go through open(), which lets one be open at a time.
 * The sign-up, claim and self-hosting routes wait for their page to be destroyed and then ask the
 * connection controller whether a connection is configured; pairing connects from here and waits
 * for the controller's signal. Successful routes meet in finish(), which may add starter notes,
 * records that the welcome was seen and calls the callback once.
 */
#include "app/screens/onboarding/welcome_screen.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "app/screens/onboarding/claim_screen.h"
#include "app/screens/onboarding/onboarding_layout.h"
#include "app/screens/onboarding/onboarding_parts.h"
#include "app/screens/onboarding/pair_scan_screen.h"
#include "app/screens/onboarding/self_host_setup_screen.h"
#include "app/screens/onboarding/signup_screen.h"
#include "app/screens/onboarding/welcome_option_card.h"
#include "app/services/app_prefs.h"
#include "app/services/note_templates.h"
#include "app/state/paired_connection_controller.h"
#include "app/util/app_info.h"
#include "app/util/assets.h"
#include "app/widgets/accessible_role.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

using namespace OnboardingParts;

namespace {

// The scroll area sizes its page by the page's height for the width it has; the
// minimum height of its wrapped texts (each at its narrowest) would make the page taller
// than its content and show a scroll bar when everything fits.
class FitPage : public QWidget {
 public:
  QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 0}; }
};

}  // namespace

// The controller gets a copy of the member _onConfigChanged, as the parameter has been moved from
// by then. Members are initialised in the order of their declaration, so _onConfigChanged has to
// be declared before _connection.
WelcomeScreen::WelcomeScreen(CorvelClient* client, std::shared_ptr<LocalStore> store,
                             std::function<void()> onConfigChanged, std::function<void()> onFinished,
                             QWidget* parent)
    : QWidget(parent),
      _client(client),
      _store(std::move(store)),
      _onConfigChanged(std::move(onConfigChanged)),
      _connection(new PairedConnectionController(client, _onConfigChanged, this)),
      _onFinished(std::move(onFinished)) {
  setObjectName(QStringLiteral("welcomeScreen"));
  connect(_connection, &PairedConnectionController::connected, this, [this] {
    // Must come first: finish() returns at once while busy, and pair() set that state. The paired
    // library already exists, so no starter notes are added.
    setBusy(false);
    finish(false);
  });
  connect(_connection, &PairedConnectionController::failed, this, [this] {
    setBusy(false);
    snack(this, QStringLiteral("Could not save the connection."));
  });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("welcomeScroll"));
  setAccessibleRole(scroll, QAccessible::Pane);
  scroll->setAccessibleName(QStringLiteral("Welcome"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the surface colour painted by paintEvent show through the scroll area and its page.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  outer->addWidget(scroll);
  auto* page = new FitPage;
  auto* centre = new QHBoxLayout(page);
  centre->setContentsMargins(OnboardingLayout::kWelcomeInsetX, OnboardingLayout::kWelcomeInsetY,
                             OnboardingLayout::kWelcomeInsetX, OnboardingLayout::kWelcomeInsetY);
  auto* holder = new QWidget(page);
  holder->setMaximumWidth(OnboardingLayout::kWelcomeMaxWidth);
  centre->addWidget(holder, 1, Qt::AlignHCenter | Qt::AlignVCenter);
  auto* l = new QVBoxLayout(holder);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);

  auto* mark = plainLabel(holder);
  mark->setObjectName(QStringLiteral("welcomeMark"));
  const QPixmap image(Assets::path(QStringLiteral("corvel-mark.png")));
  if (image.isNull()) mark->hide();
  else {
    // Scaled to device pixels and then tagged with the ratio, so it stays sharp at the same size:
    // with a ratio of 2 the image is 192 pixels high and drawn 96 high.
    QPixmap scaled = image.scaledToHeight(int(96 * devicePixelRatioF()), Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatioF());
    mark->setPixmap(scaled);
  }
  mark->setAlignment(Qt::AlignHCenter);
  l->addWidget(mark);
  l->addSpacing(14);
  auto* name = plainLabel(holder);
  name->setObjectName(QStringLiteral("welcomeTitle"));
  name->setFont(uiFont(28, 600, -0.5));
  name->setAlignment(Qt::AlignHCenter);
  name->setTextFormat(Qt::RichText);
  // The colours are written into the rich text itself, so a theme change needs the text built
  // again.
  followTheme(name, [name] {
    const ThemeColors& t = ThemeColors::current();
    name->setText(QStringLiteral("<span style='color:%1'>%2</span><span style='color:%3'>%4</span>")
                      .arg(t.onSurface.name(), QString::fromLatin1(AppInfo::kProductName).toHtmlEscaped(),
                           t.primary.name(), QString::fromLatin1(AppInfo::kProductSuffix).toHtmlEscaped()));
  });
  l->addWidget(name);
  l->addSpacing(8);
  QLabel* subtitle = text(QStringLiteral("Your markdown second brain. Notes, tasks, and a knowledge tree you share "
                                         "with your AI agents."),
                          14, 400, Tone::muted, holder);
  subtitle->setObjectName(QStringLiteral("welcomeSubtitle"));
  subtitle->setAlignment(Qt::AlignHCenter);
  l->addWidget(subtitle);
  l->addSpacing(32);

  struct Option {
    AppIcon icon;
    const char* name;
    QString title;
    QString subtitle;
    bool recommended;
    // The page this card opens. Null means no page: the click finishes straight away with starter
    // notes.
    void (WelcomeScreen::*tap)();
  };
  const Option options[] = {
      {AppIcon::cloudOutlined, "welcomeCloud", QStringLiteral("Join Corvel Cloud"),
       QStringLiteral("New empty library. Synced, backed up, and agent-ready. Sign up with your invite code."), true,
       &WelcomeScreen::cloud},
      {AppIcon::mailUnreadOutlined, "welcomeClaim", QStringLiteral("This Corvel was set up for me"),
       QStringLiteral("We built a library and emailed you a code. Claim makes it yours and connects this device."),
       false, &WelcomeScreen::claim},
      {AppIcon::link, "welcomePair", QStringLiteral("Pair this device"),
       QStringLiteral("You already have a Corvel. Paste a pairing link to add this computer."), false,
       &WelcomeScreen::pair},
      {AppIcon::editOutlined, "welcomeStartWriting", QStringLiteral("Just start writing"),
       QStringLiteral("Local only, on this device. Connect or sign up any time in Settings."), false, nullptr},
  };
  bool first = true;
  for (const Option& option : options) {
    // The exchange gives true on the first pass only, so the gap goes between cards and not above
    // the first.
    if (!std::exchange(first, false)) l->addSpacing(12);
    auto* card = new WelcomeOptionCard(option.icon, option.title, option.subtitle, option.recommended, holder);
    card->setObjectName(QString::fromLatin1(option.name));
    if (option.tap) connect(card, &QAbstractButton::clicked, this, option.tap);
    else connect(card, &QAbstractButton::clicked, this, [this] { finish(true); });
    l->addWidget(card);
    _choices << card;
  }
  l->addSpacing(20);
  QPushButton* selfHostButton = textButton(QStringLiteral("Set up a self-hosted server…"), holder);
  selfHostButton->setObjectName(QStringLiteral("welcomeSelfHost"));
  connect(selfHostButton, &QPushButton::clicked, this, &WelcomeScreen::selfHost);
  l->addWidget(selfHostButton, 0, Qt::AlignHCenter);
  // setBusy disables what is in this list, so each new way in has to be added to it.
  _choices << selfHostButton;
  scroll->setWidget(page);
  setFocusProxy(_choices.first());
}

void WelcomeScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ThemeColors::current().surface);
}

// Takes over `page` whatever happens: it is pushed, or deleted when another page is open or there
// is no navigator. After false the pointer is dead, so callers return before connecting to it.
bool WelcomeScreen::open(QWidget* page) {
  RootNavigator* nav = RootNavigator::of(this);
  if (_openPage || !nav) {
    delete page;
    return false;
  }
  _openPage = page;
  nav->push(page);
  return true;
}

void WelcomeScreen::cloud() {
  auto* page = new SignupScreen(_client, _onConfigChanged);
  if (!open(page)) return;
  // Connected only once open() has accepted the page, so deleting a refused one doesn't land here.
  // What counts is whether a connection is configured when the page goes, not how far the user
  // got; leaving without one keeps the welcome.
  connect(page, &QObject::destroyed, this, [this] {
    if (_connection->configured()) finish(true);
  });
}

void WelcomeScreen::claim() {
  auto* page = new ClaimScreen(_client, _onConfigChanged);
  if (!open(page)) return;
  // Shared by both handlers, because the flag is set while the page lives and read when it is
  // being destroyed.
  auto claimed = std::make_shared<bool>(false);
  connect(page, &ClaimScreen::claimed, this, [claimed] { *claimed = true; });
  connect(page, &QObject::destroyed, this, [this, claimed] {
    // Needs both the claim and a configured connection. A claimed library was prepared beforehand,
    // so it gets no starter notes.
    if (*claimed && _connection->configured()) finish(false);
  });
}

void WelcomeScreen::pair() {
  auto* page = new PairScanScreen;
  if (!open(page)) return;
  connect(page, &PairScanScreen::accepted, this, [this](const PairResult& result) {
    // A second accepted link is ignored while the first is being connected. The handlers for
    // connected and failed in the constructor end the busy state.
    if (_busy) return;
    setBusy(true);
    _connection->connectTo(result.host, result.token);
  });
}

// Works like cloud(): the page's own `done` isn't used, and a configured connection at its end
// finishes with starter notes.
void WelcomeScreen::selfHost() {
  auto* page = new SelfHostSetupScreen(_client, _onConfigChanged);
  if (!open(page)) return;
  connect(page, &QObject::destroyed, this, [this] {
    if (_connection->configured()) finish(true);
  });
}

void WelcomeScreen::setBusy(bool busy) {
  _busy = busy;
  for (QAbstractButton* choice : _choices) choice->setEnabled(!busy);
}

// Does its work once: later calls return at the guard, as do calls made while something else is
// running. `seed` asks for starter notes, which are skipped when there is no store.
void WelcomeScreen::finish(bool seed) {
  if (_busy || _finished) return;
  setBusy(true);
  bool ok = true;
  try {
    // Seeding comes before the welcome is marked as seen, so if it throws, the mark isn't set and
    // the user can choose again.
    if (seed && _store) seedStarterNotes(*_store);
    AppPrefs::setWelcomeSeen();
  } catch (...) {
    // The choices come back; the welcome stays.
    ok = false;
  }
  if (ok) {
    // Finished for good: the home replaces this screen next.
    _finished = true;
    // Called last, with _finished already set: a call back into finish() does nothing, and no
    // member is touched after a callback that may replace this screen. The choices stay disabled.
    if (_onFinished) _onFinished();
    return;
  }
  setBusy(false);
}
