#pragma once

#include <QString>
#include <optional>

// What a pairing link yields: the server's base URL and a bearer token.
struct PairResult {
  QString host;
  QString token;
  bool operator==(const PairResult&) const = default;
};

// What a claim link yields: a prepared cloud library to claim.
struct ClaimLink {
  QString email;
  QString code;
  QString account;  // may be empty
  bool operator==(const ClaimLink&) const = default;
};

// "corvel://pair?host=…&token=…"; none unless the token is non-blank and the host is an
// http or https URL with a host. Never throws.
std::optional<PairResult> parsePairLink(const QString& text);
// A "corvel://pair" link, whether or not its values can be used.
bool isPairLink(const QString& text);
// "corvel://claim?email=…&code=…[&account=…]"; none unless e-mail and code are non-blank.
std::optional<ClaimLink> parseClaimLink(const QString& text);
// "corvel://pair?host=…&token=…" with both values form-encoded (a blank as "+", reserved
// characters percent-escaped), so that parsePairLink gives them back.
QString buildPairLink(const QString& host, const QString& token);
