#pragma once

#include <QString>
#include <optional>

// Rules for the custom domains and the hosted address of the public site: what a typed
// domain must look like before it is sent, and which DNS record points it at the site.
class DomainName {
 public:
  DomainName() = delete;

  static constexpr int kMaxLabel = 63;
  static constexpr int kMaxName = 253;

  // The record that points a domain at the site: an apex (a name directly under a public
  // suffix) cannot carry a CNAME, so it gets an A or ALIAS record.
  enum class RecordKind { apex, subdomain };

  // The form a typed domain is sent in: trimmed and lower-cased.
  static QString normalized(const QString& typed);
  // Why `domain` (normalized) cannot be a domain name, or none when it can. Checked on
  // its ASCII (IDNA) form: every label 1 to 63 letters, digits or inner hyphens, the
  // whole at most 253 characters.
  static std::optional<QString> problem(const QString& domain);

  // Apex or subdomain by the Public Suffix List (its ICANN part); a name under a suffix the
  // list does not know counts as a subdomain when it has three labels or more.
  static RecordKind recordKind(const QString& domain);
  // "A / ALIAS record to" for an apex, "CNAME to" for a subdomain.
  static QString routingInstruction(const QString& domain);

  // The hosted suffix of the site's address: from the first "." of the permanent host
  // (else of the address host) to its end, the dot included; "" without a dot.
  static QString hostedSuffix(const QString& permanentHost, const QString& addressHost);
};
