#include "app/screens/onboarding/pair_show_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/api/corvel_client.h"
#include "app/screens/onboarding/onboarding_layout.h"
#include "app/screens/onboarding/onboarding_parts.h"
#include "app/util/app_links.h"
#include "app/util/qr_code.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_page.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/themed_button.h"

using namespace OnboardingParts;

namespace {

const QString kCannotMint = QStringLiteral(
    "This device's token can't create a pairing code. Connect with a full-access token to share access.");

// Revokes the minted token unless the server lists it as used. Runs on the client, so it
// finishes after the page went; failures leave the token to the settings' token list.
void revokeIfUnused(CorvelClient* client, const QString& knownId, const QSet<QString>& idsBefore, bool knowIdsBefore) {
  if (!client || (knownId.isEmpty() && !knowIdsBefore)) return;
  QPointer<CorvelClient> c(client);
  client->listTokens()
      .then(client,
            [c, knownId, idsBefore](const QList<Token>& tokens) {
              for (const Token& entry : tokens) {
                const QString id = entry.id.trimmed();
                if (id.isEmpty()) continue;
                const bool mine = knownId.isEmpty() ? !idsBefore.contains(id) &&
                                                          entry.label == QLatin1String(PairShowScreen::kTokenLabel)
                                                    : id == knownId;
                if (!mine) continue;
                if (!entry.used && c) c->revokeToken(id).onFailed(c, [] {});
                return;
              }
            })
      .onFailed(client, [] {});
}

}  // namespace

PairShowScreen::PairShowScreen(CorvelClient* client, QWidget* parent) : QWidget(parent), _client(client) {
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
  mint();
}

PairShowScreen::~PairShowScreen() {
  if (_minted && !_copied) revokeIfUnused(_client, _tokenId, _idsBefore, _knowIdsBefore);
}

void PairShowScreen::mint() {
  _baseUrl = _client ? _client->baseUrl() : QString();
  if (_baseUrl.isEmpty()) {
    showError(QStringLiteral("Connect this device to your daemon first."));
    return;
  }
  // The ids there before, to tell the new token apart when the answer names no id.
  auto before = std::make_shared<std::optional<QSet<QString>>>();
  QPointer<PairShowScreen> self(this);
  CorvelClient* client = _client;
  auto create = [self, client, before] {
    // The page went before a token was asked for: none is made.
    if (!self) return;
    client->createToken(QString::fromLatin1(kTokenLabel), QStringLiteral("write"))
        .then(client,
              [self, client, before](const NewToken& answer) {
                const QString id = answer.id.trimmed();
                if (!self) {
                  // The page went while the token was made: nobody can have used it.
                  revokeIfUnused(client, id, before->value_or(QSet<QString>()), before->has_value());
                  return;
                }
                self->_minted = true;
                self->_tokenId = id;
                self->_knowIdsBefore = before->has_value();
                self->_idsBefore = before->value_or(QSet<QString>());
                if (answer.tokenNotText) {
                  self->showError(kCannotMint);
                  return;
                }
                const QString token = answer.token.trimmed();
                if (token.isEmpty()) {
                  self->showError(QStringLiteral("The daemon did not return a token."));
                  return;
                }
                self->_link = buildPairLink(self->_baseUrl, token);
                const std::optional<QByteArray> png = encodeQrPng(self->_link);
                if (!png) {
                  self->_link.clear();
                  self->showError(QStringLiteral("Could not render the QR code."));
                  return;
                }
                self->_png = *png;
                self->showCode();
              })
        .onFailed(client, [self](const std::exception&) {
          if (self) self->showError(kCannotMint);
        });
  };
  client->listTokens()
      .then(client,
            [before, create](const QList<Token>& tokens) {
              QSet<QString> ids;
              for (const Token& entry : tokens)
                if (const QString id = entry.id.trimmed(); !id.isEmpty()) ids.insert(id);
              *before = ids;
              create();
            })
      .onFailed(client, [create](const std::exception&) { create(); });
}

void PairShowScreen::showError(const QString& message) {
  QWidget* holder = _body->parentWidget();
  qDeleteAll(holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  QLabel* error = text(message, 14, 400, Tone::error, holder);
  error->setObjectName(QStringLiteral("pairShowError"));
  error->setAlignment(Qt::AlignHCenter);
  _body->addWidget(error);
}

void PairShowScreen::showCode() {
  QWidget* holder = _body->parentWidget();
  qDeleteAll(holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  // White in every theme: a scanner needs the contrast.
  auto* panel = plainLabel(holder);
  panel->setObjectName(QStringLiteral("pairQrCode"));
  panel->setAccessibleName(QStringLiteral("Pairing code"));
  QPixmap code;
  code.loadFromData(_png, "PNG");
  code.setDevicePixelRatio(code.width() / double(OnboardingLayout::kQrSide));
  panel->setPixmap(code);
  panel->setFixedSize(OnboardingLayout::kQrSide + 2 * OnboardingLayout::kQrMargin,
                      OnboardingLayout::kQrSide + 2 * OnboardingLayout::kQrMargin);
  panel->setAlignment(Qt::AlignCenter);
  panel->setStyleSheet(QStringLiteral("QLabel { background: white; border-radius: 16px; padding: %1px; }")
                           .arg(OnboardingLayout::kQrMargin));
  _body->addWidget(panel, 0, Qt::AlignHCenter);
  _body->addSpacing(20);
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
  centred(_baseUrl, 12.5, Tone::muted, 12)->setObjectName(QStringLiteral("pairBaseUrl"));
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

void PairShowScreen::copyLink() {
  if (_link.isEmpty()) return;
  // A copied link may be pasted long after this page went: its token stays.
  _copied = true;
  QGuiApplication::clipboard()->setText(_link);
  snack(this, QStringLiteral("Pairing link copied — paste it on the other device under \"Pair this device\" or "
                             "\"Pair with a link\""));
}
