/*
 * Asks a PairingCodeController for a pairing code and swaps the waiting spinner for the result.
 * The constructor wires ready to showCode and failed to showError, then calls mint(). Both
 * handlers empty the same holder widget before adding their own content to _body. showCode also
 * stores the link, which copyLink later puts on the clipboard after telling the controller to keep
 * the token.
 */
#include "app/screens/onboarding/pair_show_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/onboarding/onboarding_layout.h"
#include "app/screens/onboarding/onboarding_parts.h"
#include "app/state/pairing_code_controller.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_page.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/themed_button.h"

using namespace OnboardingParts;

PairShowScreen::PairShowScreen(CorvelClient* client, QWidget* parent)
    : QWidget(parent), _pairing(new PairingCodeController(client, this)) {
  setObjectName(QStringLiteral("pairShowScreen"));
  SettingsPage* page = pageChrome(this, QStringLiteral("Link a device"));
  auto* holder = new QWidget;
  _body = new QVBoxLayout(holder);
  _body->setContentsMargins(4, 8, 4, 8);
  _body->setSpacing(0);
  page->setBody(holder);
  auto* spinner = new BusySpinner(32, 3, holder);
  spinner->setObjectName(QStringLiteral("pairShowSpinner"));
  spinner->setColor(ThemeColors::current().primary);
  _body->addWidget(spinner, 0, Qt::AlignHCenter);
  // Both signals are connected before mint() is called, so even an answer given during that call
  // would be shown.
  connect(_pairing, &PairingCodeController::ready, this, &PairShowScreen::showCode);
  connect(_pairing, &PairingCodeController::failed, this, &PairShowScreen::showError);
  _pairing->mint();
}

// _pairing was created with this widget as its parent, so QObject deletes it and nothing is left
// to do here.
PairShowScreen::~PairShowScreen() = default;

void PairShowScreen::showError(const QString& message) {
  QWidget* holder = _body->parentWidget();
  // Only direct children are listed, since deleting a widget deletes what is inside it; a
  // recursive list would hold pointers to widgets already gone. Deleted widgets also drop out of
  // _body by themselves.
  qDeleteAll(holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  QLabel* error = text(message, 14, 400, Tone::error, holder);
  error->setObjectName(QStringLiteral("pairShowError"));
  error->setAlignment(Qt::AlignHCenter);
  _body->addWidget(error);
}

void PairShowScreen::showCode(const PairingCode& pairing) {
  // Stored before the copy button exists, because copyLink reads the member and not the signal's
  // argument.
  _link = pairing.link;
  QWidget* holder = _body->parentWidget();
  qDeleteAll(holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  // White in every theme: a scanner needs the contrast.
  auto* panel = plainLabel(holder);
  panel->setObjectName(QStringLiteral("pairQrCode"));
  panel->setAccessibleName(QStringLiteral("Pairing code"));
  QPixmap code;
  code.loadFromData(pairing.png, "PNG");
  // Scales by pixel ratio rather than resampling, so the picture keeps all its pixels. A code 520
  // pixels wide gets the ratio 520 / 260 = 2 and takes up 260 logical pixels.
  code.setDevicePixelRatio(code.width() / double(OnboardingLayout::kQrSide));
  panel->setPixmap(code);
  // 260 + 2 * 16 = 292 a side. The style sheet's padding takes 16 from each edge, which leaves
  // exactly the 260 that the code needs; change the size and the padding together.
  panel->setFixedSize(OnboardingLayout::kQrSide + 2 * OnboardingLayout::kQrMargin,
                      OnboardingLayout::kQrSide + 2 * OnboardingLayout::kQrMargin);
  panel->setAlignment(Qt::AlignCenter);
  panel->setStyleSheet(QStringLiteral("QLabel { background: white; border-radius: 16px; padding: %1px; }")
                           .arg(OnboardingLayout::kQrMargin));
  _body->addWidget(panel, 0, Qt::AlignHCenter);
  _body->addSpacing(20);
  // Returns the label so that a caller can still name it, as is done for the base URL. It captures
  // locals by reference and must not outlive this call.
  auto centred = [&](const QString& words, double size, Tone tone, int spaceAfter) {
    QLabel* l = text(words, size, 400, tone, holder);
    l->setAlignment(Qt::AlignHCenter);
    _body->addWidget(l);
    _body->addSpacing(spaceAfter);
    return l;
  };
  centred(QStringLiteral("On your other device, choose “Pair this device” on its welcome screen, or "
                         "“Pair with a link” in its Settings, then scan this code or paste the pairing link."),
          14, Tone::normal, 8);
  centred(pairing.baseUrl, 12.5, Tone::muted, 12)->setObjectName(QStringLiteral("pairBaseUrl"));
  QPushButton* copy = textButton(QStringLiteral("Copy pairing link"), holder, AppIcon::contentCopy);
  copy->setObjectName(QStringLiteral("copyPairingLink"));
  connect(copy, &QPushButton::clicked, this, &PairShowScreen::copyLink);
  _body->addWidget(copy, 0, Qt::AlignHCenter);
  _body->addSpacing(8);
  centred(QStringLiteral("No camera on the other device? Copy the link and send it to yourself, then "
                         "paste it there: Pair this device › Pairing link."),
          12.5, Tone::muted, 16);
  centred(QStringLiteral("Anyone who scans this gets full access to your library. Only show it to "
                         "devices you own; you can revoke it later under Tokens."),
          12.5, Tone::muted, 0);
}

// keep() comes before the clipboard is written, so the link is not handed out until the controller
// has been told to leave its token alone.
void PairShowScreen::copyLink() {
  if (_link.isEmpty()) return;
  // A copied link may be pasted long after this page went: its token stays.
  _pairing->keep();
  QGuiApplication::clipboard()->setText(_link);
  snack(this, QStringLiteral("Pairing link copied — paste it on the other device under \"Pair this device\" or "
                             "\"Pair with a link\""));
}
