/*
 * Collects an email, a code and an optional address and passes them to a CloudClaimController,
 * which reports back through its claimed or failed signal. submit() checks the input and locks the
 * form; either signal unlocks it again. Success closes the page, while a failure leaves it open
 * with the message shown and the entries kept for another try.
 */
#include "app/screens/onboarding/claim_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/screens/onboarding/onboarding_parts.h"
#include "app/state/cloud_claim_controller.h"
#include "app/widgets/settings_page.h"
#include "app/widgets/themed_button.h"

using namespace OnboardingParts;

ClaimScreen::ClaimScreen(CorvelClient* client, std::function<void()> onConfigChanged, QWidget* parent)
    : QWidget(parent), _claiming(new CloudClaimController(client, std::move(onConfigChanged), this)) {
  setObjectName(QStringLiteral("claimScreen"));
  SettingsPage* page = pageChrome(this, QStringLiteral("Claim your Corvel"));
  auto* body = new QWidget;
  auto* l = new QVBoxLayout(body);
  l->setContentsMargins(4, 8, 4, 8);
  l->setSpacing(0);
  l->addWidget(text(QStringLiteral("Claim makes this library yours. Pairing (the other option on the welcome screen) "
                                   "only connects another phone or computer after that."),
                    14, 400, Tone::muted, body));
  auto addField = [&](const QString& label, const QString& hint, const QString& name, int gapBefore) {
    l->addSpacing(gapBefore);
    l->addWidget(text(label, 12.5, 600, Tone::muted, body));
    l->addSpacing(4);
    QLineEdit* f = field(hint, body);
    f->setObjectName(name);
    l->addWidget(f);
    return f;
  };
  _email = addField(QStringLiteral("Email"), QStringLiteral("the address we sent the code to"),
                    QStringLiteral("claimEmail"), 20);
  _code = addField(QStringLiteral("6-digit code"), QString(), QStringLiteral("claimCode"), 16);
  // Refuses a letter typed after 12, for instance, yet accepts an empty field. That matters
  // because QLineEdit emits returnPressed only for acceptable input: Return in an empty code field
  // still reaches submit() and its message.
  _code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _code));
  const QString domain = _claiming->cloudDomain();
  _address = addField(QStringLiteral("Address (optional)"), QStringLiteral("kelbrin  or  kelbrin.") + domain,
                      QStringLiteral("claimAddress"), 16);
  l->addSpacing(16);
  _error = text(QString(), 13.5, 400, Tone::error, body);
  _error->setObjectName(QStringLiteral("claimError"));
  _error->hide();
  l->addWidget(_error);
  l->addSpacing(24);
  _claim = filledButton(QStringLiteral("Claim and connect"), 44, body);
  _claim->setObjectName(QStringLiteral("claimSubmit"));
  l->addWidget(_claim, 0, Qt::AlignLeft);
  page->setBody(body);
  connect(_claim, &QPushButton::clicked, this, &ClaimScreen::submit);
  for (QLineEdit* f : {_email, _code, _address}) connect(f, &QLineEdit::returnPressed, this, &ClaimScreen::submit);
  connect(_claiming, &CloudClaimController::claimed, this, [this] {
    setBusy(false);
    // Emitted before close(), because closing deletes the page and listeners should still find it
    // alive.
    emit claimed();
    close();
  });
  connect(_claiming, &CloudClaimController::failed, this, [this](const QString& message) {
    setError(message);
    setBusy(false);
  });
}

void ClaimScreen::setBusy(bool busy) {
  _busy = busy;
  _claim->setBusy(busy);
  for (QLineEdit* f : {_email, _code, _address}) f->setEnabled(!busy);
}

// An empty message hides the label, so the same call both shows and clears an error.
void ClaimScreen::setError(const QString& message) {
  _error->setText(message);
  _error->setVisible(!message.isEmpty());
}

void ClaimScreen::submit() {
  // Button and Return key both lead here; the flag stops a second claim while one is running.
  if (_busy) return;
  const QString email = _email->text().trimmed();
  const QString code = _code->text().trimmed();
  // The check follows trimming, so a field of spaces counts as empty. The address is not checked,
  // as it may be left out.
  if (email.isEmpty() || code.isEmpty()) {
    setError(QStringLiteral("Email and code are required."));
    return;
  }
  // Lock and clear before claim(): if it reported a failure right away, doing this afterwards
  // would wipe the message and leave the form locked.
  setBusy(true);
  setError(QString());
  // The order is address, code, email, unlike the form's. All three are strings, so the compiler
  // would not notice a swap.
  _claiming->claim(_address->text(), code, email);
}
