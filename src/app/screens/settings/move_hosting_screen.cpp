/*
 * Lays out the three steps of a move and puts the device back on its previous home when the
 * restore fails. The constructor records the address and token in use, and they are not changed
 * afterwards. Step 2 pushes a page that connects the device elsewhere, a saved connection updates
 * the button of step 3, and step 3 pushes the restore page. That page's replaceFailed signal leads
 * to onRestoreFailed(), which writes the recorded pair back.
 */
#include "app/screens/settings/move_hosting_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/settings/data_parts.h"
#include "app/screens/settings/download_prepare_card.h"
#include "app/screens/settings/restore_import_screen.h"
#include "app/state/hosting_connection_controller.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/screen_routes.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

using DataParts::Tone;

namespace {
// The step's number in a tinted circle.
class StepNumber : public QWidget {
 public:
  // The colours are read in paintEvent(), so following the theme takes no more than a repaint.
  StepNumber(int n, QWidget* parent) : QWidget(parent), _n(n) {
    setFixedSize(26, 26);
    followTheme(this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeColors& t = ThemeColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // No outline for the circle; the pen is set again below because the number is drawn with it.
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(t.primary, 0.15));
    p.drawEllipse(rect());
    p.setPen(t.primary);
    p.setFont(uiFont(13, 700));
    p.drawText(rect(), Qt::AlignCenter, QString::number(_n));
  }

 private:
  int _n;
};

// Builds one numbered card, named "step1" for number 1. `action` may be null: the card is then
// text only, without the gap that would precede a button. A widget passed in without a parent is
// taken over by the card through the layout.
QWidget* stepCard(int number, const QString& title, const QString& text, QWidget* action, QWidget* parent) {
  auto* card = new DataParts::Frame(parent, 14);
  card->setObjectName(QStringLiteral("step%1").arg(number));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(new StepNumber(number, card), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  col->addWidget(DataParts::line(title, 14.5, 700, Tone::onSurface, card));
  col->addSpacing(6);
  col->addWidget(DataParts::line(text, 12.5, 400, Tone::muted, card));
  if (action) {
    col->addSpacing(12);
    col->addWidget(action);
  }
  row->addLayout(col, 1);
  return card;
}
}  // namespace

// The old address and token are read from _hosting, and members are initialised in the order the
// class declares them. _hosting must therefore stay declared before _oldBaseUrl and _oldToken, or
// they would be read through a pointer that is not set yet.
MoveHostingScreen::MoveHostingScreen(CorvelClient* client, bool toCloud, std::function<void()> onConfigChanged,
                                     QWidget* parent)
    : SettingsPage(toCloud ? QStringLiteral("Move to Corvel Cloud") : QStringLiteral("Move to self-hosting"), parent),
      _client(client),
      _hosting(new HostingConnectionController(client, nullptr, this)),
      _toCloud(toCloud),
      _onConfigChanged(std::move(onConfigChanged)),
      _oldBaseUrl(_hosting->baseUrl()),
      _oldToken(_hosting->token()) {
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* intro = new DataParts::Frame(body, 14);
  intro->setFill(Tone::onSecondaryContainer);
  auto* irow = new QHBoxLayout(intro);
  irow->setContentsMargins(0, 0, 0, 0);
  irow->setSpacing(10);
  irow->addWidget(DataParts::iconLabel(AppIcon::favoriteOutlined, Tone::primary, 20, intro), 0, Qt::AlignTop);
  irow->addWidget(DataParts::line(QStringLiteral("Your notes are yours — take them anywhere. This is a simple three-step "
                                                 "move, and nothing is deleted from where you are now."),
                                  12.5, 400, Tone::onSecondaryContainer, intro),
                  1);
  col->addWidget(intro);
  col->addSpacing(20);

  // Stays null on a device without a home, where there is no library to back up; step 1 then shows
  // its text alone.
  QWidget* download = nullptr;
  if (_hosting->configured())
    download = new DownloadPrepareCard(client, PrepareKind::backup, QStringLiteral("Download full backup (.zip)"),
                                       QStringLiteral("An exact snapshot of your whole library."), AppIcon::backup);
  col->addWidget(stepCard(1, QStringLiteral("Download a full backup"),
                          QStringLiteral("A single .zip of your whole library (database plus attachments). Keep it "
                                         "somewhere safe — you will restore it into the new home in step 3."),
                          download, body));
  col->addSpacing(14);

  auto* connectButton = DataParts::button(toCloud ? QStringLiteral("Create cloud account")
                                                  : QStringLiteral("Set up a new server"),
                                          DataParts::Look::filled, toCloud ? AppIcon::cloudOutlined : AppIcon::dns);
  connectButton->setObjectName(QStringLiteral("newHomeButton"));
  connect(connectButton, &QPushButton::clicked, this, &MoveHostingScreen::openNewHome);
  // The holder gives the button a row of its own, where the stretch takes the spare width; added
  // to the card directly, the button would be widened to fill it.
  auto* connectHolder = new QWidget;
  auto* ch = new QHBoxLayout(connectHolder);
  ch->setContentsMargins(0, 0, 0, 0);
  ch->addWidget(connectButton);
  ch->addStretch(1);
  col->addWidget(stepCard(
      2, toCloud ? QStringLiteral("Create your Corvel Cloud account") : QStringLiteral("Set up your own server"),
      toCloud ? QStringLiteral("We host the daemon for you, with backups and your address handled automatically. This "
                               "device connects to it when you finish signing up.")
              : QStringLiteral("Run the Corvel daemon on your own hardware and connect this device to it. We walk you "
                               "through the install and pairing."),
      connectHolder, body));
  col->addSpacing(14);

  auto* restoreHolder = new QWidget;
  auto* rh = new QVBoxLayout(restoreHolder);
  rh->setContentsMargins(0, 0, 0, 0);
  rh->setSpacing(8);
  _restoreButton =
      DataParts::button(QStringLiteral("Restore my backup here"), DataParts::Look::filled, AppIcon::restore, restoreHolder);
  _restoreButton->setObjectName(QStringLiteral("restoreHereButton"));
  // A restore needs a server to restore into. The state set here is brought up to date each time a
  // connection is saved.
  _restoreButton->setEnabled(_hosting->configured());
  connect(_restoreButton, &QPushButton::clicked, this, &MoveHostingScreen::openRestore);
  rh->addWidget(_restoreButton, 0, Qt::AlignLeft);
  col->addWidget(stepCard(3, QStringLiteral("Restore your backup here"),
                          QStringLiteral("Once this device is connected to the new home, restore the .zip you saved in "
                                         "step 1. Your notes, history, and attachments come across intact — this "
                                         "replaces the new (empty) library with your backup, with no data lost in the "
                                         "move."),
                          restoreHolder, body));
  _fallbackNote = DataParts::line(QString(), 12.5, 400, Tone::error, body);
  _fallbackNote->setObjectName(QStringLiteral("moveFallback"));
  _fallbackNote->setContentsMargins(0, 8, 0, 0);
  // Takes no room until a failed restore has brought the device back to its old home.
  _fallbackNote->hide();
  col->addWidget(_fallbackNote);
  col->addSpacing(8);
  col->addWidget(SettingsParts::bodyText(
      QStringLiteral("Take your time — you can keep using your current home until the move is done."), body));
  setBody(body);

  // Step 2 connects the device elsewhere: step 3 then works on the new home.
  connect(_hosting, &HostingConnectionController::connectionSaved, this,
          [this] { _restoreButton->setEnabled(_hosting->configured()); });
}

// Both pages are given the screen's own callback, so a change of configuration made there is
// reported to whoever opened this guide.
void MoveHostingScreen::openNewHome() {
  ScreenRoutes& routes = ScreenRoutes::current();
  QWidget* page = _toCloud ? routes.signup(_client, _onConfigChanged) : routes.selfHostSetup(_client, _onConfigChanged);
  DataParts::pushPage(this, page);
}

// Returns the pushed page, or null when no home is configured. The button's click ignores the
// result.
RestoreImportScreen* MoveHostingScreen::openRestore() {
  // The button is disabled in this case too, but the method is public and can be called without
  // it.
  if (!_hosting->configured()) return nullptr;
  // A note from an earlier failed attempt no longer applies once a new one begins.
  _fallbackNote->hide();
  auto* page = new RestoreImportScreen(_client, true);
  connect(page, &RestoreImportScreen::replaceFailed, this, &MoveHostingScreen::onRestoreFailed);
  DataParts::pushPage(this, page);
  return page;
}

// Compares the present address with the recorded one. Opened on A and moved to B in step 2, the
// device differs from A and is written back to A. Opened and still on A, it is left alone. An
// empty recorded address means there was no earlier home to return to.
void MoveHostingScreen::onRestoreFailed() {
  // Only a device that this guide moved goes back; one that was already on the new home
  // when the guide opened stays where it is.
  if (_oldBaseUrl.isEmpty() || _hosting->baseUrl() == _oldBaseUrl) return;
  // The write finishes later, perhaps after the screen has been closed, so the continuation
  // captures this weak pointer and not `this`.
  QPointer<MoveHostingScreen> self(this);
  // A copy, because the member is destroyed together with the screen while the callback is still
  // owed.
  const std::function<void()> changed = _onConfigChanged;
  // Told also when the guide has gone meanwhile: the device is back on its old home.
  _hosting->write(_oldBaseUrl, _oldToken, false).then([self, changed] {
    // The callback is optional, and calling an empty std::function throws.
    if (changed) changed();
    // What follows touches the screen's own label, so it needs the screen to be alive.
    if (!self) return;
    self->_fallbackNote->setText(QStringLiteral(
        "The restore did not finish, so this device is connected to your previous home again. Your new home keeps its "
        "setup: connect to it again, then restore."));
    self->_fallbackNote->show();
  });
}
