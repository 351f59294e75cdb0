/*
 * Shows where the library syncs and lets the user connect, pair, test or rebuild. Three panels are
 * built once, and refresh() shows the one that fits: a choice of hosting while nothing is
 * configured, else the cloud panel or the self-hosted one. The connection form exists once and is
 * moved between two of these panels. Typed values go through saveConnection() and paired ones
 * through applyPairing(); both write with the hosting controller and then report configChanged().
 * Writes, dialogs and pushed pages finish later, so their callbacks hold guarded pointers. The
 * form's state lives in `_saved`, `_testState` and `_testMessage`, and refreshForm() draws it.
 */
#include "app/screens/settings/settings_hosting_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/settings/settings_context.h"
#include "app/screens/settings/settings_devices_section.h"
#include "app/screens/settings/settings_layout.h"
#include "app/screens/settings/settings_libraries_panel.h"
#include "app/services/corvel_library.h"
#include "app/state/hosting_connection_controller.h"
#include "app/state/hosting_mode_store.h"
#include "app/util/app_links.h"
#include "app/util/futures.h"
#include "app/util/time_utils.h"
#include "app/widgets/copy_field.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/screen_routes.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

using namespace SettingsParts;

namespace {

// A box with a 1-pixel outline border; the panels of the section.
class HostingBox : public QWidget {
 public:
  HostingBox(int radius, QWidget* parent = nullptr) : QWidget(parent), _radius(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeColors& t = ThemeColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.outline, 1));
    p.setBrush(_fill ? t.surface : QColor(Qt::transparent));
    // A 1-pixel pen is centred on its path, so the path is moved in by half a pixel to keep the
    // whole line inside: a box 100 wide is outlined from 0.5 to 99.5. Without this the outer half
    // of the border would be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
  }

 public:
  // When false the inside stays transparent and only the outline is drawn; the sync status card
  // turns it on.
  bool _fill = false;

 private:
  int _radius;
};

// The sync status line: follows the engine's observables live.
class SyncStatusCard : public HostingBox {
 public:
  // The card only reads its state from the controller; the button's action comes in as `syncNow`,
  // so the section decides what a click does.
  SyncStatusCard(HostingConnectionController* hosting, std::function<void()> syncNow, QWidget* parent)
      : HostingBox(7, parent), _hosting(hosting) {
    _fill = true;
    setObjectName(QStringLiteral("syncStatusCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 12, 12);
    row->setSpacing(10);
    _icon = plainLabel(this);
    _icon->setFixedSize(18, 18);
    row->addWidget(_icon);
    _status = plainLabel(this);
    _status->setObjectName(QStringLiteral("syncStatus"));
    _status->setFont(uiFont(13, 700));
    row->addWidget(_status, 1);
    _button = button(QStringLiteral("Sync now"), ButtonKind::text, AppIcon::renew, false, this);
    _button->setObjectName(QStringLiteral("syncNowButton"));
    row->addWidget(_button);
    connect(_button, &QPushButton::clicked, this, [syncNow = std::move(syncNow)] { syncNow(); });
    connect(hosting, &HostingConnectionController::syncChanged, this, [this] { refresh(); });
    // A connection saved or dropped (the last library removed) changes the line at once.
    connect(hosting, &HostingConnectionController::connectionSaved, this, [this] { refresh(); });
    // "5m ago" grows older while the page is open.
    startTimer(30000);
    // The icon's pixmap and the text colour are both fixed when they are set, so a theme change
    // runs the full refresh.
    followTheme(this, [this] { refresh(); });
  }
  // Works everything out again from the controller and keeps no state, so the signals, the timer
  // and the theme can call it at any time and in any order.
  void refresh() {
    const ThemeColors& t = ThemeColors::current();
    const bool configured = _hosting->configured();
    _icon->setPixmap(iconPixmap(configured ? AppIcon::renew : AppIcon::devices, t.muted(), 18, devicePixelRatioF()));
    _status->setStyleSheet(QStringLiteral("color: %1;").arg(t.onSurface.name()));
    QString text;
    const bool syncing = _hosting->syncing();
    // The missing connection is tested first, so it wins over a sync that is still reported as
    // running.
    if (!configured) text = QStringLiteral("Local only (no daemon)");
    else if (syncing) text = QStringLiteral("Syncing…");
    else {
      // An absent or unreadable time gives no instant, and the line then says "Not synced yet"
      // instead of showing a wrong age.
      const auto at = parseInstant(_hosting->lastSyncedAt());
      text = at ? QStringLiteral("Synced ") + relativeDate(at->toLocalTime()) : QStringLiteral("Not synced yet");
    }
    _status->setText(text);
    // Without a server there is nothing to sync with, so the button goes away; during a sync it
    // stays in place and shows as busy.
    _button->setVisible(configured);
    _button->setBusy(syncing);
  }

 protected:
  void timerEvent(QTimerEvent*) override { refresh(); }

 private:
  HostingConnectionController* _hosting;
  QLabel* _icon = nullptr;
  QLabel* _status = nullptr;
  ThemedButton* _button = nullptr;
};

QLabel* hostingPanelTitle(const QString& text, QWidget* parent) {
  auto* l = plainLabel(text, parent);
  l->setFont(uiFont(15, 700));
  followTheme(l, [l] { l->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().onSurface.name())); });
  return l;
}

QLabel* hostingIcon(AppIcon icon, bool primary, QWidget* parent) {
  auto* l = plainLabel(parent);
  l->setFixedSize(22, 22);
  // The colour is baked into the pixmap, so it has to be drawn again for each theme. The pixel
  // ratio is read at the same time, from the label itself.
  followTheme(l, [l, icon, primary] {
    const ThemeColors& t = ThemeColors::current();
    l->setPixmap(iconPixmap(icon, primary ? t.primary : t.muted(), 22, l->devicePixelRatioF()));
  });
  return l;
}

QString hostingBase(const QString& text) {
  QString out = text.trimmed();
  while (out.endsWith(QLatin1Char('/'))) out.chop(1);
  return out;
}

}  // namespace

SettingsHostingSection::SettingsHostingSection(SettingsContext* ctx, QWidget* parent)
    : QWidget(parent), _ctx(ctx), _hosting(new HostingConnectionController(ctx->client(), ctx->engine(), this)) {
  // The controller's notices appear as messages on the settings screen, in the same way as those
  // of the context's own controllers.
  connect(_hosting, &HostingConnectionController::notice, ctx, &SettingsContext::showSnack);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bodyText(QStringLiteral(
      "Corvel works fully offline. Your notes and tasks live on this device. Pick where they sync and publish from below.")));
  column->addWidget(gap(16));
  column->addWidget(new SyncStatusCard(_hosting, [this] { syncNow(); }, this));
  // Kept as a member because refresh() hides it together with the row below; otherwise an empty
  // strip would remain while no server is configured.
  _rebuildGap = gap(4);
  column->addWidget(_rebuildGap);
  _rebuildRow = dataTile(AppIcon::renew, QStringLiteral("Rebuild from server"),
                         QStringLiteral("Re-download everything and rebuild this device's copy. Use it if a tag shows a "
                                        "count but no notes. Unsynced edits are kept."),
                         [this] { fullResync(); });
  _rebuildRow->setObjectName(QStringLiteral("rebuildFromServer"));
  column->addWidget(_rebuildRow);
  column->addWidget(gap(24));
  // The libraries panel gets the pairing action as a callback, so its pairing runs through the
  // same scanToPair() and applyPairing() as the buttons of this section.
  _libraries = new SettingsLibrariesPanel(ctx, [this] { scanToPair(); }, this);
  column->addWidget(_libraries);
  column->addWidget(gap(20));

  // The form is one, and moves between the choice and the self-hosted panel.
  _ownConnect = buildOwnDaemonConnect();
  _choice = buildChoice();
  column->addWidget(_choice);
  _cloudConnected = buildCloudConnected();
  column->addWidget(_cloudConnected);
  _selfHosted = buildSelfHosted();
  column->addWidget(_selfHosted);

  // What is shown depends on three sources: the context for hosting and account, the controller
  // for the saved connection, and the store for the chosen mode. Each of them leads to the same
  // full refresh, so their order does not matter.
  connect(ctx, &SettingsContext::changed, this, [this] { refresh(); });
  connect(_hosting, &HostingConnectionController::connectionSaved, this, [this] { refresh(); });
  connect(&HostingModeStore::instance(), &ObservableBase::changed, this, [this] { refresh(); });
  // Has to come after all panels are built, since it touches every one of them. It also gives the
  // connection form its first place in a slot.
  refresh();
}

// Builds the form that connects this device to a self-run server: setup, pairing, and address and
// token by hand. It starts as a direct child of the section and belongs to no layout until
// refresh() adds it to a slot.
QWidget* SettingsHostingSection::buildOwnDaemonConnect() {
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("ownDaemonConnect"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* setup = button(QStringLiteral("Set up a new server"), ButtonKind::filled, AppIcon::dns, true, box);
  setup->setObjectName(QStringLiteral("setUpServerButton"));
  connect(setup, &QPushButton::clicked, this, [this] { pushSetup(); });
  col->addWidget(setup);
  col->addWidget(gap(16));
  col->addWidget(bodyText(QStringLiteral("Already running a Corvel daemon? Connect this device to it:"), box));
  col->addWidget(gap(8));
  auto* pair = button(QStringLiteral("Pair with a link"), ButtonKind::tonal, AppIcon::link, true, box);
  pair->setObjectName(QStringLiteral("pairWithLinkButton"));
  connect(pair, &QPushButton::clicked, this, [this] { scanToPair(); });
  col->addWidget(pair);
  // The gap and the button are members because refresh() shows them only while a connection is
  // saved; a device that is not connected has no code to offer.
  _showCodeGap = gap(8, box);
  col->addWidget(_showCodeGap);
  _showCode = button(QStringLiteral("Show pairing code"), ButtonKind::outlined, AppIcon::qrCode, true, box);
  _showCode->setObjectName(QStringLiteral("showPairingCodeButton"));
  connect(_showCode, &QPushButton::clicked, this, [this] { SettingsDevicesSection::showPairingCode(_ctx); });
  col->addWidget(_showCode);
  col->addWidget(gap(6));
  col->addWidget(bodyText(QStringLiteral("Run \"corvel pair\" on your daemon and paste the corvel://pair link it "
                                         "prints, or \u2014 from a device that's already connected \u2014 click "
                                         "\"Show pairing code\" there and copy its link. You can also enter the "
                                         "connection details by hand below."),
                          box));
  col->addWidget(gap(16));

  // The address and token fields start with the saved connection, so pressing Save without an edit
  // writes the same values again, apart from trimming.
  _baseUrl = new QLineEdit(_hosting->baseUrl(), box);
  _baseUrl->setObjectName(QStringLiteral("baseUrlField"));
  _baseUrl->setPlaceholderText(QStringLiteral("https://notes.example.com"));
  _baseUrl->setAccessibleName(QStringLiteral("Base URL"));
  _baseUrl->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText);
  col->addWidget(subLabel(QStringLiteral("Base URL"), box));
  col->addWidget(gap(4));
  col->addWidget(_baseUrl);
  col->addWidget(gap(16));
  _token = new QLineEdit(_hosting->token(), box);
  _token->setObjectName(QStringLiteral("tokenField"));
  _token->setEchoMode(QLineEdit::Password);
  _token->setAccessibleName(QStringLiteral("Token"));
  _token->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  col->addWidget(subLabel(QStringLiteral("Token"), box));
  col->addWidget(gap(4));
  col->addWidget(_token);
  for (QLineEdit* field : {_baseUrl, _token}) {
    field->setMinimumHeight(SettingsLayout::kControlHeight);
    followTheme(field, [field] {
      const ThemeColors& t = ThemeColors::current();
      // HexArgb keeps the outline's transparency, which name() without it would drop.
      field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; border: 1px solid %2;"
                                          " border-radius: 6px; padding: 4px 10px; }"
                                          "QLineEdit:focus { border: 2px solid %3; }")
                               .arg(t.onSurface.name(), t.outline.name(QColor::HexArgb), t.primary.name()));
    });
    // textEdited() fires for the user's typing but not for setText(). Typing therefore takes back
    // the "Saved." note, while applyPairing() can fill the fields without doing so.
    connect(field, &QLineEdit::textEdited, this, [this] {
      _saved = false;
      refreshForm();
    });
  }
  col->addWidget(gap(12));
  auto* help = plainLabel(QStringLiteral("Create a token on the daemon with:\n    corvel token create <label> write"), box);
  help->setFont(QFont(QStringLiteral("monospace"), 9));
  followTheme(help, [help] { help->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().muted().name())); });
  col->addWidget(help);
  col->addWidget(gap(20));
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* saveButton = button(QStringLiteral("Save"), ButtonKind::filled, std::nullopt, false, box);
  saveButton->setObjectName(QStringLiteral("saveConnectionButton"));
  connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
  row->addWidget(saveButton);
  _testButton = button(QStringLiteral("Test connection"), ButtonKind::outlined, AppIcon::bolt, false, box);
  _testButton->setObjectName(QStringLiteral("testConnectionButton"));
  connect(_testButton, &QPushButton::clicked, this, [this] { testConnection(); });
  row->addWidget(_testButton);
  row->addStretch(1);
  col->addLayout(row);
  _savedNote = plainLabel(QStringLiteral("Saved."), box);
  _savedNote->setObjectName(QStringLiteral("savedNote"));
  _savedNote->setContentsMargins(0, 12, 0, 0);
  col->addWidget(_savedNote);
  _messageRow = new QWidget(box);
  auto* msg = new QHBoxLayout(_messageRow);
  msg->setContentsMargins(0, 16, 0, 0);
  msg->setSpacing(8);
  _messageIcon = plainLabel(_messageRow);
  _messageIcon->setFixedSize(20, 20);
  msg->addWidget(_messageIcon, 0, Qt::AlignTop);
  _messageText = plainLabel(_messageRow);
  _messageText->setObjectName(QStringLiteral("testMessage"));
  _messageText->setWordWrap(true);
  msg->addWidget(_messageText, 1);
  col->addWidget(_messageRow);
  // The colours of the note and the message depend on the test state as well as on the theme, so a
  // theme change goes through refreshForm() instead of setting them here.
  followTheme(box, [this] { refreshForm(); });
  return box;
}

// Builds the panel for a device without a connection: two segments, and below them room for either
// the connection form or the cloud sign-up. Both sit in the same column, and refresh() makes just
// one of them visible.
QWidget* SettingsHostingSection::buildChoice() {
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("hostingChoice"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(bodyText(QStringLiteral("Where your library lives."), box));
  col->addWidget(gap(12));
  auto* seg = new QHBoxLayout;
  seg->setSpacing(0);
  _ownSegment = new QPushButton(QStringLiteral("Your own server"), box);
  _ownSegment->setObjectName(QStringLiteral("segmentOwnDaemon"));
  _cloudSegment = new QPushButton(QStringLiteral("Corvel Cloud"), box);
  _cloudSegment->setObjectName(QStringLiteral("segmentCloud"));
  for (QPushButton* b : {_ownSegment, _cloudSegment}) {
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(SettingsLayout::kControlHeight);
    b->setFont(uiFont(13, 600));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    seg->addWidget(b);
  }
  // A click stores the mode, and the store's changed() signal leads to refresh(), which then swaps
  // the content below the segments.
  connect(_ownSegment, &QPushButton::clicked, this, [] { HostingModeStore::instance().set(HostingMode::ownDaemon); });
  connect(_cloudSegment, &QPushButton::clicked, this, [] { HostingModeStore::instance().set(HostingMode::cloud); });
  followTheme(box, [this] {
    const ThemeColors& t = ThemeColors::current();
    // The three values fill %1 to %3 and leave %4 open. Each segment then fills it with its own
    // rounded corners, left or right, so that the pair looks like one control. A theme without a
    // valid secondaryContainer uses its secondary colour for the checked segment.
    const QString style = QStringLiteral(
                              "QPushButton { color: %1; background: transparent; border: 1px solid %2; %4 }"
                              "QPushButton:checked { background: %3; }")
                              .arg(t.onSurface.name(), t.outline.name(QColor::HexArgb),
                                   (t.secondaryContainer.isValid() ? t.secondaryContainer : t.secondary).name());
    _ownSegment->setStyleSheet(style.arg(QStringLiteral("border-top-left-radius: 18px; border-bottom-left-radius: 18px;")));
    _cloudSegment->setStyleSheet(
        style.arg(QStringLiteral("border-top-right-radius: 18px; border-bottom-right-radius: 18px;")));
  });
  col->addLayout(seg);
  col->addWidget(gap(16));
  // Stays empty here; refresh() puts the connection form into it.
  _choiceSlot = new QVBoxLayout;
  _choiceSlot->setContentsMargins(0, 0, 0, 0);
  col->addLayout(_choiceSlot);
  _cloudSignup = buildCloudSignup();
  col->addWidget(_cloudSignup);
  return box;
}

QWidget* SettingsHostingSection::buildCloudSignup() {
  auto* box = new HostingBox(8, this);
  box->setObjectName(QStringLiteral("cloudSignupPanel"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(hostingIcon(AppIcon::cloudOutlined, false, box));
  head->addWidget(hostingPanelTitle(QStringLiteral("Corvel Cloud"), box), 1);
  col->addLayout(head);
  col->addWidget(gap(10));
  col->addWidget(bodyText(QStringLiteral("We run the daemon for you, with backups and your address handled automatically. "
                                         "You keep the same notes and can switch to self-hosting whenever you like. Have "
                                         "a referral code? Create your cloud account now."),
                          box));
  col->addWidget(gap(14));
  auto* create = button(QStringLiteral("Create a Corvel Cloud account"), ButtonKind::filled, AppIcon::cloudOutlined,
                        false, box);
  create->setObjectName(QStringLiteral("createCloudAccountButton"));
  connect(create, &QPushButton::clicked, this, [this] {
    // The sign-up page lies over the window and can outlive the settings screen, and the context
    // goes with that screen. The guarded pointer turns a late callback into a no-op.
    _ctx->push(ScreenRoutes::current().signup(_ctx->client(), [ctx = QPointer<SettingsContext>(_ctx)] {
      if (ctx) ctx->configChanged();
    }));
  });
  col->addWidget(create, 0, Qt::AlignLeft);
  return box;
}

// Builds the panel for a library hosted by the cloud service. It has pairing buttons but no form
// for address and token, since the connection form is never placed here.
QWidget* SettingsHostingSection::buildCloudConnected() {
  auto* box = new HostingBox(8, this);
  box->setObjectName(QStringLiteral("cloudConnectedPanel"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(hostingIcon(AppIcon::cloudDoneOutlined, true, box));
  head->addWidget(hostingPanelTitle(QStringLiteral("Corvel Cloud"), box));
  head->addSpacing(-2);
  head->addWidget(badge(QStringLiteral("Managed"), box));
  head->addStretch(1);
  col->addLayout(head);
  col->addWidget(gap(10));
  col->addWidget(bodyText(QStringLiteral("We host this Corvel for you. Backups and updates are handled automatically — "
                                         "there is nothing to configure. Your notes stay yours; you can download them or "
                                         "move to self-hosting anytime."),
                          box));
  _accountGap = gap(14, box);
  col->addWidget(_accountGap);
  // Created empty; refresh() fills in the address and hides the field and the gap above it while
  // there is none.
  _accountField = new CopyField(QStringLiteral("Your account address"), QString(), true, box);
  _accountField->setObjectName(QStringLiteral("accountAddress"));
  col->addWidget(_accountField);
  col->addWidget(gap(14));
  auto* pair = button(QStringLiteral("Pair with a link"), ButtonKind::tonal, AppIcon::link, true, box);
  connect(pair, &QPushButton::clicked, this, [this] { scanToPair(); });
  col->addWidget(pair);
  col->addWidget(gap(8));
  auto* show = button(QStringLiteral("Show pairing code"), ButtonKind::outlined, AppIcon::qrCode, true, box);
  connect(show, &QPushButton::clicked, this, [this] { SettingsDevicesSection::showPairingCode(_ctx); });
  col->addWidget(show);
  col->addWidget(gap(6));
  col->addWidget(bodyText(QStringLiteral("Reconnect this device or add another: click Pair another and paste a "
                                         "corvel://pair link. Show pairing code only works from a device that is "
                                         "already signed in."),
                          box));
  return box;
}

QWidget* SettingsHostingSection::buildSelfHosted() {
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("selfHostedPanel"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* card = new HostingBox(8, box);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 14, 14, 14);
  row->setSpacing(12);
  row->addWidget(hostingIcon(AppIcon::dns, true, card), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(hostingPanelTitle(QStringLiteral("Self-hosted"), card));
  texts->addWidget(bodyText(QStringLiteral("You run this daemon yourself. You are in charge of its backups and updates — "
                                           "set up bucket backups under Your Data."),
                            card));
  row->addLayout(texts, 1);
  col->addWidget(card);
  col->addWidget(gap(20));
  col->addWidget(sectionLabel(QStringLiteral("CONNECTION"), box));
  col->addWidget(gap(12));
  // The second place for the connection form. It is filled by refresh() once a connection exists
  // that is not known to be managed.
  _selfHostedSlot = new QVBoxLayout;
  _selfHostedSlot->setContentsMargins(0, 0, 0, 0);
  col->addLayout(_selfHostedSlot);
  return box;
}

// Brings all panels in line with the current state. It reads everything anew and can be called any
// number of times: the form moves only when its place really changes, and the rest just sets
// visibility and text.
void SettingsHostingSection::refresh() {
  const bool configured = _hosting->configured();
  _rebuildGap->setVisible(configured);
  _rebuildRow->setVisible(configured);
  const std::optional<bool> managed = _ctx->managed();
  // The saved connection decides first, then the hosting. A configured server whose hosting is not
  // known yet counts as self-hosted, so the panel can switch to "cloud" when that answer arrives
  // through changed().
  _panel = !configured ? QStringLiteral("choice") : managed.value_or(false) ? QStringLiteral("cloud")
                                                                             : QStringLiteral("selfHosted");
  _choice->setVisible(_panel == QLatin1String("choice"));
  _cloudConnected->setVisible(_panel == QLatin1String("cloud"));
  _selfHosted->setVisible(_panel == QLatin1String("selfHosted"));

  const bool own = HostingModeStore::instance().value() == HostingMode::ownDaemon;
  _ownSegment->setChecked(own);
  _cloudSegment->setChecked(!own);
  _cloudSignup->setVisible(!own);
  // For the cloud panel this also picks the choice slot; the form then waits there unseen.
  QVBoxLayout* slot = _panel == QLatin1String("selfHosted") ? _selfHostedSlot : _choiceSlot;
  // Both tests are needed: the parent tells whether the form is in the right panel, and indexOf()
  // whether the slot's layout really holds it. When both fit, nothing moves, so a refresh does not
  // pull a field away from the user while he types.
  if (_ownConnect->parentWidget() != slot->parentWidget() || slot->indexOf(_ownConnect) < 0) {
    _ownConnect->setParent(slot->parentWidget());
    slot->addWidget(_ownConnect);
  }
  // Must come after the move, because Qt hides a widget when its parent changes. The self-hosted
  // panel always shows the form; the choice panel shows it only for the user's own server.
  _ownConnect->setVisible(_panel == QLatin1String("selfHosted") || (_panel == QLatin1String("choice") && own));
  _showCodeGap->setVisible(configured);
  _showCode->setVisible(configured);

  QString address = _ctx->account();
  if (address.isEmpty()) {
    address = _hosting->baseUrl();
    const int at = address.indexOf(QLatin1String("https://"));
    if (at >= 0) address.remove(at, 8);
  }
  // The cast holds because buildCloudConnected() creates this widget as a CopyField; another type
  // there would break it.
  static_cast<CopyField*>(_accountField)->setValue(address);
  _accountField->setVisible(!address.isEmpty());
  _accountGap->setVisible(!address.isEmpty());
  refreshForm();
}

// Draws the form's state: the busy test button, the "Saved." note and the message of the last
// test. Code that changes `_saved`, `_testState` or `_testMessage` has to call it afterwards, as
// nothing else watches them.
void SettingsHostingSection::refreshForm() {
  // Nothing can be drawn before the form is built.
  if (!_testButton) return;
  const ThemeColors& t = ThemeColors::current();
  _testButton->setBusy(_testState == TestState::running);
  // The note and a test result never show together: once a test has started, the note stays away
  // until save() sets the state back to idle.
  _savedNote->setVisible(_saved && _testState == TestState::idle);
  _savedNote->setStyleSheet(QStringLiteral("color: %1;").arg(t.muted().name()));
  _messageRow->setVisible(_testMessage.has_value());
  // Muted is the colour for idle and running; a refused token and other errors share the error
  // colour, and success gets the primary one.
  QColor color = t.muted();
  if (_testState == TestState::unauthorized || _testState == TestState::error) color = t.error;
  if (_testState == TestState::ok) color = t.primary;
  _messageText->setText(_testMessage.value_or(QString()));
  _messageText->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
  _messageText->setProperty("statusColor", color);
  _messageIcon->setPixmap(iconPixmap(_testState == TestState::ok ? AppIcon::checkCircleOutlined : AppIcon::infoOutlined,
                                     color, 20, devicePixelRatioF()));
}

// The common path of save() and testConnection(). It cleans the input, asks first when the server
// is new to this device, writes, and reports to `done`: true after the write, false when there is
// no client or the user declines. If the section is gone by then, `done` is not called at all, so
// callers must not wait for it to clean up.
void SettingsHostingSection::saveConnection(const QString& baseUrl, const QString& token,
                                            std::function<void(bool)> done) {
  if (!_ctx->client()) return done(false);
  const QString host = hostingBase(baseUrl);
  const QString secret = token.trimmed();
  QPointer<SettingsHostingSection> self(this);
  // May run long after saveConnection() has returned, when the dialog is answered, so it holds
  // copies of host and token and checks that the section still exists.
  auto write = [self, host, secret, done](bool record) {
    if (!self) return;
    Futures::then(self->_hosting->write(host, secret, record), self.data(), [self, done] {
      // Runs only after the write has finished, so the reload it asks for finds the new
      // connection.
      self->_ctx->configChanged();
      done(true);
    });
  };
  const HostingConnectionController::Fit fit = HostingConnectionController::fitOf(host, secret);
  // Only an unknown server needs the question. For the others the write follows at once, and
  // `record` is true just when the fit is `known`.
  if (fit != HostingConnectionController::Fit::unknown) return write(fit == HostingConnectionController::Fit::known);
  // A server the registry does not know: its notes must not land in the open library's copy.
  confirm(this, QStringLiteral("Connect a new library?"),
          CorvelLibrary::idFromHost(host) +
              QStringLiteral(" is not one of the libraries on this device. It is added as a library of its own, "
                             "with its own copy on this device; ") +
              HostingConnectionController::currentLibraryLabel() +
              QStringLiteral(" keeps its notes and unsynced edits, and you can switch back any time."),
          QStringLiteral("Add library"), [write, done](bool yes) {
            // A yes writes with `record` true, which adds the server as a library of its own. A no
            // writes nothing and leaves the current connection as it was.
            if (yes) write(true);
            else done(false);
          });
}

void SettingsHostingSection::save() {
  QPointer<SettingsHostingSection> self(this);
  saveConnection(_baseUrl->text(), _token->text(), [self](bool saved) {
    // Declined or impossible saves change nothing in the form, so what the user typed stays there.
    if (!self || !saved) return;
    self->_saved = true;
    // An earlier test result belongs to the connection before this save. Clearing it also lets the
    // "Saved." note appear, which needs the idle state.
    self->_testState = TestState::idle;
    self->_testMessage.reset();
    self->refreshForm();
    self->_ctx->showSnack(QStringLiteral("Settings saved"));
  });
}

// Saves first and tests afterwards, because the controller's test() takes no address or token of
// its own. Testing a new server can therefore bring up the same question as saving it, and a
// declined question means no test.
void SettingsHostingSection::testConnection() {
  QPointer<SettingsHostingSection> self(this);
  saveConnection(_baseUrl->text(), _token->text(), [self](bool saved) {
    if (!self || !saved) return;
    self->_testState = TestState::running;
    // Without a message the row disappears, so the result of an earlier test is not shown beside
    // the running one.
    self->_testMessage.reset();
    self->_saved = true;
    self->refreshForm();
    auto finish = [self](TestState state, const QString& message) {
      if (!self) return;
      self->_testState = state;
      self->_testMessage = message;
      self->refreshForm();
    };
    Futures::then(self->_hosting->test(), self.data(), [self](const ConnectionTest& result) {
      using Outcome = ConnectionTest::Outcome;
      // Every outcome other than ok and unauthorized counts as an error; the text that explains it
      // comes with the result.
      self->_testState = result.outcome == Outcome::ok             ? TestState::ok
                         : result.outcome == Outcome::unauthorized ? TestState::unauthorized
                                                                   : TestState::error;
      self->_testMessage = result.message;
      self->refreshForm();
      // Only a server that answered is asked for more. The version and the hosting then arrive
      // through the context's changed(), which may switch the panel from self-hosted to cloud.
      if (result.outcome != Outcome::ok) return;
      self->_ctx->loadDaemonVersion();
      self->_ctx->loadHostingInfo();
    });
  });
}

void SettingsHostingSection::syncNow() { _hosting->syncNow(); }

void SettingsHostingSection::fullResync() {
  QPointer<SettingsHostingSection> self(this);
  confirm(this, QStringLiteral("Rebuild from server?"),
          QStringLiteral("Re-downloads all notes and tags from the server and rebuilds this device's local copy. Use "
                         "this if tags or notes look out of date (for example a tag shows a count but no notes). Your "
                         "unsynced edits are kept. This can take a little while on a large library."),
          QStringLiteral("Rebuild"), [self](bool yes) {
            // The answer can come after the section has been closed, so both the yes and the
            // section are checked before the rebuild starts.
            if (yes && self) self->_hosting->rebuild();
          });
}

void SettingsHostingSection::pushSetup() {
  // As with the sign-up page, the setup page may finish after the settings have closed; the reload
  // is then skipped.
  _ctx->push(ScreenRoutes::current().selfHostSetup(_ctx->client(), [ctx = QPointer<SettingsContext>(_ctx)] {
    if (ctx) ctx->configChanged();
  }));
}

void SettingsHostingSection::scanToPair() {
  // Three buttons lead here: one in the form, one in the cloud panel and one in the libraries
  // panel. While a pairing page is set, another click opens no second one.
  if (_pairPage) return;
  QPointer<SettingsHostingSection> self(this);
  // The page reports its result through this callback and knows nothing of the section; a result
  // that comes after the section is gone is dropped.
  QWidget* page = ScreenRoutes::current().pairScan([self](const PairResult& result) {
    if (self) self->applyPairing(result.host, result.token);
  });
  _pairPage = page;
  _ctx->push(page);
}

// Takes over the address and token of a pairing link. Unlike saveConnection() it asks no question
// and always writes with `record` true, so the server is added to this device's libraries.
void SettingsHostingSection::applyPairing(const QString& host, const QString& token) {
  _baseUrl->setText(host);
  _token->setText(token);
  // Without a client nothing can be written; the fields are filled all the same.
  if (!_ctx->client()) return;
  QPointer<SettingsHostingSection> self(this);
  Futures::then(_hosting->write(host, token, true), this, [self] {
    if (!self) return;
    self->_ctx->configChanged();
    // Set after the write and not when the fields are filled, so the note does not claim a save
    // that has not happened yet.
    self->_saved = true;
    self->refreshForm();
    // The version, the hosting and the success message wait until the token load is over. That
    // load calls back even when it failed, so a failed token list does not hold them up.
    self->_ctx->loadTokens([self] {
      if (!self) return;
      self->_ctx->loadDaemonVersion();
      self->_ctx->loadHostingInfo();
      self->_ctx->showSnack(QStringLiteral("Paired — this device is connected."));
    });
  });
}
