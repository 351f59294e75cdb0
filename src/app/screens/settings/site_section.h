#pragma once

#include <QString>

// Which half of the site panel to show. The settings place the panel once per half.
enum class SiteSection {
  all,                // the address and domains, then the identity, with Save
  addressAndDomains,  // only the address and the custom domains; no Save
  identity,           // only the name, tagline and avatar, with Save
};

inline QString siteSectionName(SiteSection section) {
  switch (section) {
    case SiteSection::all:
      return QStringLiteral("SiteSection.all");
    case SiteSection::addressAndDomains:
      return QStringLiteral("SiteSection.addressAndDomains");
    case SiteSection::identity:
      return QStringLiteral("SiteSection.identity");
  }
  return QString();
}
