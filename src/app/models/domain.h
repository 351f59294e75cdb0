#pragma once

#include <QString>

// A custom domain of the site: verified and live, or pending with the DNS record that
// proves ownership (a TXT record unless the server names another type) and the target
// the domain is to point at.
struct Domain {
  QString domain;
  bool verified = false;
  QString recordType;
  QString recordName;
  QString recordValue;
  QString routingTarget;

  bool operator==(const Domain&) const = default;
};
