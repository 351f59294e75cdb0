#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// The public site's identity: display name, tagline and avatar address ("" for none),
// and the links other clients write, kept as the server sent them.
struct SiteIdentity {
  QString name;
  QString tagline;
  QString avatarUrl;
  nlohmann::ordered_json socials = nlohmann::ordered_json::array();

  bool operator==(const SiteIdentity&) const = default;
};
