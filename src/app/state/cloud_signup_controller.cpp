/*
 * Takes a new user from choosing a handle to a working connection. start() either leads to
 * codeSent(), after which verify() completes the signup, or signs up in one step; both ways meet
 * in connectWith(), which makes the connection and emits connected(). Failed requests on that path
 * go through fail() and come out as failed(), while checkHandle() answers with signals of its own.
 */
#include "app/state/cloud_signup_controller.h"

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/state/library_connection.h"
#include "app/util/futures.h"

CloudSignupController::CloudSignupController(CorvelClient* client, std::function<void()> onConfigChanged,
                                             QObject* parent)
    : QObject(parent), _client(client), _onConfigChanged(std::move(onConfigChanged)) {}

QString CloudSignupController::cloudDomain() const { return _client ? _client->cloud().domain() : QString(); }

void CloudSignupController::checkHandle(const QString& handle) {
  if (!_client) return;
  Futures::onFailed(Futures::then(_client->checkSignupHandle(handle), this,
                                  [this, handle](const VhostCheck& verdict) {
                                    // The handle goes back with the verdict, so a listener can
                                    // tell an answer for an earlier text from one for the text
                                    // typed now.
                                    emit handleChecked(handle, verdict.available, verdict.reason);
                                  }),
                    this, [this, handle](const std::exception&) { emit handleCheckFailed(handle); });
}

// To be called only from a failure handler: it raises the exception being handled again to choose
// the message, and with none being handled the bare throw would end the program.
void CloudSignupController::fail() {
  try {
    throw;
  } catch (const ApiException& e) {
    emit failed(e.message());
  } catch (...) {
    emit failed(QStringLiteral("Network error, please try again."));
  }
}

void CloudSignupController::start(const QString& code, const QString& email, const QString& handle) {
  Futures::onFailed(
      Futures::then(_client->startSignup(code, email, handle), this,
                    [this, code, email, handle](SignupStart started) {
                      // Only codeSent stops here and leaves the rest to verify(). Otherwise a
                      // second chain starts, and as its future is not handed to the outer one, it
                      // needs a failure handler of its own.
                      if (started == SignupStart::codeSent) {
                        emit codeSent();
                        return;
                      }
                      // The cloud cannot verify e-mail now: sign up in one step.
                      Futures::onFailed(
                          Futures::then(_client->signupInOneStep(code, email, handle), this,
                                        [this](const CloudConnection& answer) { connectWith(answer); }),
                          this, [this](const std::exception&) { fail(); });
                    }),
      this, [this](const std::exception&) { fail(); });
}

void CloudSignupController::verify(const QString& email, const QString& code) {
  Futures::onFailed(Futures::then(_client->verifySignup(email, code), this,
                                  [this](const CloudConnection& answer) { connectWith(answer); }),
                    this, [this](const std::exception&) { fail(); });
}

void CloudSignupController::connectWith(const CloudConnection& answer) {
  const QString& host = answer.server;
  if (host.trimmed().isEmpty() || answer.token.trimmed().isEmpty()) {
    emit failed(
        QStringLiteral("Your space is starting up but no connection came back. Try pairing in a moment."));
    return;
  }
  const QString baseUrl = host.startsWith(QLatin1String("http")) ? host : QStringLiteral("https://") + host;
  QString shown = answer.address;
  // Only the text for connected() falls back to the server's name; connect() gets answer.address
  // as it came, even when empty.
  if (shown.isEmpty()) {
    shown = host;
    if (const qsizetype at = shown.indexOf(QLatin1String("https://")); at >= 0) shown.remove(at, 8);
  }
  Futures::onFailed(Futures::then(LibraryConnection::connect(_client, baseUrl, answer.token, answer.address,
                                                             _onConfigChanged),
                                  this, [this, shown] { emit connected(shown); }),
                    this, [this](const std::exception&) { fail(); });
}
