/*
 * Runs a sign-up in three stacked steps: a form, an emailed code and a success page. Editing the
 * address drops the last verdict and restarts a short timer; when it fires, the controller is
 * asked about the handle, and refreshHandleStatus turns the answer into icon, texts and the state
 * of the Send button. Sending, resending and verifying each mark the page busy and call the
 * controller, whose codeSent, connected or failed signal ends the busy state and picks the next
 * step. The form's fields stay filled behind the later steps, which read the email and handle from
 * them again.
 */
#include "app/screens/onboarding/signup_screen.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/screens/onboarding/onboarding_layout.h"
#include "app/screens/onboarding/onboarding_parts.h"
#include "app/state/cloud_signup_controller.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_page.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/themed_button.h"

using namespace OnboardingParts;

namespace {
// Only ASCII letters, digits and "-", at most 32: anything else typed or pasted is dropped.
QString handleCharacters(const QString& text) {
  QString out;
  for (const QChar c : text)
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'))
      out.append(c);
  // The cut comes after the filtering, so dropped characters don't use up the 32. "My Name!" gives
  // "MyName": capitals stay in the field, and handle() lowers them when it is read.
  return out.left(32);
}

// Returns the widget and hands its layout back through `layout`. Margins and spacing are zero, so
// each gap in a step is an explicit addSpacing. The steps pass a null parent: the stacked widget
// takes ownership when they are added to it.
QWidget* column(QWidget* parent, QVBoxLayout** layout) {
  auto* w = new QWidget(parent);
  *layout = new QVBoxLayout(w);
  (*layout)->setContentsMargins(0, 0, 0, 0);
  (*layout)->setSpacing(0);
  return w;
}

QLabel* fieldLabel(const QString& label, QWidget* parent) { return text(label, 12.5, 600, Tone::muted, parent); }
}  // namespace

SignupScreen::SignupScreen(CorvelClient* client, std::function<void()> onConfigChanged, QWidget* parent)
    : QWidget(parent), _signup(new CloudSignupController(client, std::move(onConfigChanged), this)) {
  setObjectName(QStringLiteral("signupScreen"));
  // Read before formBody runs, because the form writes the domain into the label beside the
  // address field just once.
  _cloudDomain = _signup->cloudDomain();
  connect(_signup, &CloudSignupController::handleChecked, this,
          [this](const QString& looked, bool available, const QString& reason) {
            // An answer counts only for the handle still in the field. If "ann" was asked about
            // and the field now says "anna", the verdict and reason for "ann" are thrown away.
            if (handle() == looked) {
              _available = available;
              _reason = reason;
            }
            _checking = false;
            refreshHandleStatus();
          });
  connect(_signup, &CloudSignupController::handleCheckFailed, this, [this](const QString& looked) {
    if (handle() == looked) {
      // A failed check is no verdict, neither free nor taken: icon and texts stay hidden, and Send
      // stays disabled until a later check succeeds.
      _available.reset();
      _reason.clear();
    }
    _checking = false;
    refreshHandleStatus();
  });
  connect(_signup, &CloudSignupController::codeSent, this, [this] {
    setBusy(false);
    // Both submit and resend end in codeSent, and this flag tells them apart. A resend keeps the
    // step and whatever has been typed; a first send empties the code field and moves on to it.
    if (_resending) {
      snack(this, QStringLiteral("A new code is on its way."));
      return;
    }
    _verification->clear();
    setStep(Step::verify);
  });
  connect(_signup, &CloudSignupController::connected, this, [this](const QString& address) {
    // Stored before setStep, which writes the address into the success text.
    _shownAddress = address;
    setBusy(false);
    setStep(Step::done);
  });
  connect(_signup, &CloudSignupController::failed, this, [this](const QString& message) {
    // The message goes to both the form and the code step, so it shows on whichever one started
    // the request.
    setError(message);
    setBusy(false);
  });
  SettingsPage* page = pageChrome(this, QStringLiteral("Corvel Cloud"));
  _steps = new QStackedWidget;
  // The order must match the Step enumerators, since setStep uses their values as indexes: form 0,
  // verify 1, done 2.
  _steps->addWidget(formBody());
  _steps->addWidget(verifyBody());
  _steps->addWidget(successBody());
  page->setBody(_steps);
  // Each start() begins the wait again, so a run of keystrokes less than kCheckDelayMs apart leads
  // to one check, after the last of them.
  _checkTimer.setSingleShot(true);
  _checkTimer.setInterval(kCheckDelayMs);
  connect(&_checkTimer, &QTimer::timeout, this, [this] { checkHandle(handle()); });
  // Must follow formBody, which creates the spinner, icon, labels and button this touches. With no
  // verdict yet, it hides the status and disables Send.
  refreshHandleStatus();
}

QString SignupScreen::handle() const { return _address->text().trimmed().toLower(); }

QWidget* SignupScreen::formBody() {
  QVBoxLayout* l = nullptr;
  QWidget* body = column(nullptr, &l);
  l->addWidget(text(QStringLiteral("Pick your address and enter your referral code — we'll host Corvel for you, backed "
                                   "up automatically. Your notes stay yours."),
                    14, 400, Tone::muted, body));
  l->addSpacing(20);
  l->addWidget(fieldLabel(QStringLiteral("Choose your address"), body));
  l->addSpacing(4);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  _address = field(QStringLiteral("yourname"), body);
  _address->setObjectName(QStringLiteral("signupAddress"));
  row->addWidget(_address, 1);
  row->addWidget(text(QLatin1Char('.') + _cloudDomain, 14, 400, Tone::muted, body));
  auto* spinner = new BusySpinner(18, 2, body);
  spinner->setColor(ThemeColors::current().primary);
  _statusSpinner = spinner;
  row->addWidget(spinner);
  _statusIcon = plainLabel(body);
  _statusIcon->setObjectName(QStringLiteral("signupHandleStatus"));
  _statusIcon->setFixedSize(OnboardingLayout::kStatusIcon, OnboardingLayout::kStatusIcon);
  row->addWidget(_statusIcon);
  l->addLayout(row);
  l->addSpacing(4);
  l->addWidget(text(QStringLiteral("You can rename this later — your notes and backups stay put."), 12, 400,
                    Tone::muted, body));
  // Starts empty, as does the line below it; refreshHandleStatus fills and shows at most one of
  // the two.
  _addressError = text(QString(), 12, 400, Tone::error, body);
  _addressError->setObjectName(QStringLiteral("signupAddressError"));
  l->addWidget(_addressError);
  _availableLine = text(QString(), 12.5, 400, Tone::success, body);
  _availableLine->setObjectName(QStringLiteral("signupAvailable"));
  _availableLine->setContentsMargins(4, 6, 0, 0);
  l->addWidget(_availableLine);
  l->addSpacing(14);
  l->addWidget(fieldLabel(QStringLiteral("Referral code"), body));
  l->addSpacing(4);
  _code = field(QStringLiteral("CORVL-XXXX-XXXX"), body);
  _code->setObjectName(QStringLiteral("signupCode"));
  l->addWidget(_code);
  l->addSpacing(14);
  l->addWidget(fieldLabel(QStringLiteral("Email"), body));
  l->addSpacing(4);
  _email = field(QStringLiteral("you@example.com"), body);
  _email->setObjectName(QStringLiteral("signupEmail"));
  l->addWidget(_email);
  l->addSpacing(4);
  l->addWidget(text(QStringLiteral("We'll send a verification code to confirm it's you."), 12, 400, Tone::muted, body));
  l->addSpacing(16);
  _formError = errorBox(body);
  l->addWidget(_formError);
  l->addSpacing(22);
  _send = filledButton(QStringLiteral("Send verification code"), 48, body);
  _send->setObjectName(QStringLiteral("signupSend"));
  l->addWidget(_send);
  l->addSpacing(12);
  l->addWidget(text(QStringLiteral("Your notes stay yours: export anytime, or move to self-hosting whenever you like."),
                    12.5, 400, Tone::muted, body));

  // textEdited reports the user's edits only, so the setText below does not call this handler
  // again. It does emit textChanged, which restarts the availability check for the cleaned text.
  connect(_address, &QLineEdit::textEdited, this, [this](const QString& typed) {
    const QString kept = handleCharacters(typed);
    if (kept == typed) return;
    // Moves the cursor back by the number of characters dropped in front of it. For "a!b" with the
    // cursor at 3, the part before it shrinks from 3 characters to 2, so the cursor goes to 3 - 1
    // = 2, still after the "b".
    const int cursor = _address->cursorPosition() - int(typed.left(_address->cursorPosition()).size() -
                                                         handleCharacters(typed.left(_address->cursorPosition())).size());
    _address->setText(kept);
    // setText leaves the cursor at the end, so the position is put back afterwards, held within
    // the kept text.
    _address->setCursorPosition(qBound(0, cursor, int(kept.size())));
  });
  connect(_address, &QLineEdit::textChanged, this, &SignupScreen::onHandleChanged);
  connect(_address, &QLineEdit::cursorPositionChanged, this, &SignupScreen::onHandleChanged);
  connect(_send, &QPushButton::clicked, this, &SignupScreen::submit);
  return body;
}

QWidget* SignupScreen::verifyBody() {
  QVBoxLayout* l = nullptr;
  QWidget* body = column(nullptr, &l);
  l->addWidget(icon(AppIcon::markEmailRead, 44, Tone::primary, body));
  l->addSpacing(14);
  l->addWidget(text(QStringLiteral("Check your email"), 22, 500, Tone::normal, body));
  l->addSpacing(8);
  // Empty until setStep enters this step, when the email and handle are known.
  _verifyIntro = text(QString(), 14, 400, Tone::muted, body);
  _verifyIntro->setObjectName(QStringLiteral("signupVerifyIntro"));
  l->addWidget(_verifyIntro);
  l->addSpacing(20);
  l->addWidget(fieldLabel(QStringLiteral("Verification code"), body));
  l->addSpacing(4);
  _verification = field(QString(), body);
  _verification->setObjectName(QStringLiteral("signupVerificationCode"));
  _verification->setAlignment(Qt::AlignHCenter);
  QFont big = _verification->font();
  big.setPixelSize(22);
  big.setWeight(QFont::Bold);
  big.setLetterSpacing(QFont::AbsoluteSpacing, 6);
  _verification->setFont(big);
  // The field's style sheet, and the app's one under it, set a font size of their own,
  // which wins over setFont: the code's size goes into the sheet after them.
  followTheme(_verification, [v = _verification] {
    v->setStyleSheet(v->styleSheet() +
                     QStringLiteral("QLineEdit { font-size: 22px; font-weight: 700; letter-spacing: 6px; }"));
  });
  _verification->setMinimumHeight(OnboardingLayout::kVerificationMinHeight);
  // Allows up to eight digits. The empty text is acceptable too, so Enter in an empty field still
  // emits returnPressed, and verify() has to answer it with a message.
  _verification->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), _verification));
  l->addWidget(_verification);
  l->addSpacing(16);
  _verifyError = errorBox(body);
  l->addWidget(_verifyError);
  l->addSpacing(22);
  // "&&": a plain "&", not a mnemonic.
  _verifyButton = filledButton(QStringLiteral("Verify && create my Corvel"), 48, body);
  _verifyButton->setObjectName(QStringLiteral("signupVerify"));
  l->addWidget(_verifyButton);
  l->addSpacing(8);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  _resendButton = textButton(QStringLiteral("Resend code"), body);
  _resendButton->setObjectName(QStringLiteral("signupResend"));
  row->addWidget(_resendButton);
  row->addWidget(text(QStringLiteral("·"), 14, 400, Tone::muted, body));
  _changeEmail = textButton(QStringLiteral("Change email"), body);
  _changeEmail->setObjectName(QStringLiteral("signupChangeEmail"));
  row->addWidget(_changeEmail);
  row->addStretch(1);
  l->addLayout(row);

  connect(_verifyButton, &QPushButton::clicked, this, &SignupScreen::verify);
  connect(_verification, &QLineEdit::returnPressed, this, [this] {
    if (!_busy) verify();
  });
  connect(_resendButton, &QPushButton::clicked, this, &SignupScreen::resend);
  connect(_changeEmail, &QPushButton::clicked, this, [this] {
    if (_busy) return;
    // Both steps show the same error, so one left from a failed verification would otherwise
    // appear on the form.
    setError(QString());
    setStep(Step::form);
  });
  return body;
}

QWidget* SignupScreen::successBody() {
  QVBoxLayout* l = nullptr;
  QWidget* body = column(nullptr, &l);
  l->addSpacing(24);
  l->addWidget(icon(AppIcon::cloudDoneOutlined, 56, Tone::primary, body), 0, Qt::AlignHCenter);
  l->addSpacing(16);
  QLabel* title = text(QStringLiteral("Your Corvel is ready"), 24, 500, Tone::normal, body);
  title->setAlignment(Qt::AlignHCenter);
  l->addWidget(title);
  l->addSpacing(10);
  _successText = text(QString(), 14, 400, Tone::muted, body);
  _successText->setObjectName(QStringLiteral("signupSuccessText"));
  _successText->setAlignment(Qt::AlignHCenter);
  l->addWidget(_successText);
  l->addSpacing(28);
  QPushButton* start = filledButton(QStringLiteral("Start using Corvel"), 48, body);
  start->setObjectName(QStringLiteral("signupStart"));
  l->addWidget(start);
  // Goes through closeEvent, so this button and other ways of closing the page on its last step
  // report `done` alike.
  connect(start, &QPushButton::clicked, this, [this] { close(); });
  return body;
}

void SignupScreen::closeEvent(QCloseEvent* event) {
  // The exchange runs only on the last step, because && stops before it on earlier ones. The first
  // close there finds false and emits; a repeated close finds true and stays quiet.
  if (_step == Step::done && !std::exchange(_toldDone, true)) emit done();
  QWidget::closeEvent(event);
}

// A verdict holds for one exact handle, so it is dropped at once rather than when the next answer
// comes. Send is therefore disabled during the wait, and an empty field starts no check.
void SignupScreen::onHandleChanged() {
  _checkTimer.stop();
  _available.reset();
  _reason.clear();
  if (!handle().isEmpty()) _checkTimer.start();
  refreshHandleStatus();
}

void SignupScreen::checkHandle(const QString& looked) {
  if (!_signup->canCheck()) return;
  // Set before the call; handleChecked or handleCheckFailed clears it. An answer arriving inside
  // the call would then still have the last word.
  _checking = true;
  refreshHandleStatus();
  _signup->checkHandle(looked);
}

// Derives the whole address status from _checking, _available, _reason and _busy, so whoever
// changes one of them calls this afterwards. _available has three states: empty for not known,
// true for free, false for refused.
void SignupScreen::refreshHandleStatus() {
  _statusSpinner->setVisible(_checking);
  const ThemeColors& t = ThemeColors::current();
  if (!_checking && _available) {
    _statusIcon->setPixmap(*_available ? iconPixmap(AppIcon::checkCircleOutlined, QColor(0x66, 0xbb, 0x6a), 20)
                                       : iconPixmap(AppIcon::cancelOutlined, t.error, 20));
    _statusIcon->setAccessibleName(*_available ? QStringLiteral("Available") : QStringLiteral("Taken"));
    _statusIcon->show();
  } else {
    _statusIcon->clear();
    _statusIcon->hide();
  }
  // A refusal without a reason shows only the cross icon, with no empty error line under the
  // field.
  const bool taken = _available.has_value() && !*_available && !_reason.isEmpty();
  _addressError->setText(taken ? _reason : QString());
  _addressError->setVisible(taken);
  const bool available = _available.value_or(false);
  _availableLine->setText(available ? QStringLiteral("✓ ") + handle() + QLatin1Char('.') + _cloudDomain +
                                          QStringLiteral(" is available")
                                    : QString());
  _availableLine->setVisible(available);
  // Left alone while a request runs; setBusy(false) calls this again and brings the button up to
  // date.
  if (!_busy) _send->setEnabled(available);
}

// The texts are written on entry because they depend on what was typed in the form or on the
// address the controller reported. Going back to the form needs no text.
void SignupScreen::setStep(Step step) {
  _step = step;
  _steps->setCurrentIndex(int(step));
  if (step == Step::verify) {
    _verifyIntro->setText(QStringLiteral("We sent a verification code to ") + _email->text().trimmed() +
                          QStringLiteral(". Enter it below to finish creating ") + handle() + QLatin1Char('.') +
                          _cloudDomain + QLatin1Char('.'));
    _verification->setFocus(Qt::OtherFocusReason);
  } else if (step == Step::done) {
    _successText->setText(QStringLiteral("You’re connected. Your address is ") + _shownAddress +
                          QStringLiteral(". Your notes will sync here, with backups handled automatically."));
  }
}

void SignupScreen::setBusy(bool busy) {
  // Assigned first, since refreshHandleStatus at the end reads it. That last call, not a plain
  // enable, decides on Send: the button may only come back if the handle is known to be available.
  _busy = busy;
  _send->setBusy(busy);
  _verifyButton->setBusy(busy);
  _resendButton->setEnabled(!busy);
  _changeEmail->setEnabled(!busy);
  if (!busy) refreshHandleStatus();
}

void SignupScreen::setError(const QString& message) {
  // The qualified name is needed: inside the class, the one-argument member hides the helper of
  // the same name. An empty message clears both boxes.
  OnboardingParts::setError(_formError, message);
  OnboardingParts::setError(_verifyError, message);
}

// Checks only that the fields are filled. Whether the handle is free is left to
// refreshHandleStatus, which enables Send on a positive verdict.
void SignupScreen::submit() {
  if (_busy) return;
  const QString code = _code->text().trimmed();
  const QString email = _email->text().trimmed();
  const QString h = handle();
  if (h.isEmpty() || code.isEmpty()) {
    setError(QStringLiteral("Choose an address and enter your referral code."));
    return;
  }
  if (email.isEmpty()) {
    setError(QStringLiteral("Enter your email so we can send a verification code."));
    return;
  }
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  // Must come before start(): if the controller answers within the call, its handler ends the busy
  // state. The other way round, the page would be left busy with nothing to release it.
  setBusy(true);
  setError(QString());
  // Reset here because a resend leaves it true. Without this, sending again after "Change email"
  // would show the resend notice and stay on the form.
  _resending = false;
  _signup->start(code, email, h);
}

// Repeats the request with the form's present values. They passed submit's checks on the way to
// this step and can't be edited while it is shown, so they aren't checked again.
void SignupScreen::resend() {
  if (_busy) return;
  setBusy(true);
  setError(QString());
  _resending = true;
  _signup->start(_code->text().trimmed(), _email->text().trimmed(), handle());
}

// Reached from the button and from Enter in the code field. The email is taken from the form
// again, and connected or failed ends the busy state set here.
void SignupScreen::verify() {
  if (_busy) return;
  const QString code = _verification->text().trimmed();
  const QString email = _email->text().trimmed();
  if (code.isEmpty()) {
    setError(QStringLiteral("Enter the code we emailed you."));
    return;
  }
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  setBusy(true);
  setError(QString());
  _signup->verify(email, code);
}
