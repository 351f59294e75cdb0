#pragma once

#include <QString>
#include <optional>

// A library the cloud service made or handed over, as its answer names it: the server
// ("url" of a claim, "host" of a sign-up), the device's token and the friendly address;
// each "" when the answer held none.
struct CloudConnection {
  QString server;
  QString token;
  QString address;

  bool operator==(const CloudConnection&) const = default;
};

// What starting a sign-up did: a code went to the e-mail, or the service cannot verify
// e-mail now and the sign-up is to be done in one step.
enum class SignupStart { codeSent, oneStep };

// A permanent host reserved for a server on the user's own hardware; a part the answer
// did not hold is missing.
struct SelfHostReservation {
  std::optional<QString> account;
  std::optional<QString> host;
  std::optional<QString> token;

  bool complete() const { return account && host && token; }
  bool operator==(const SelfHostReservation&) const = default;
};
