/*
 * Reads a share link from JSON and derives the address to open from its permission.
 */
#include "app/models/share_link_info.h"

ShareLinkInfo ShareLinkInfo::fromJson(const json_fields::Json& object) {
  ShareLinkInfo info;
  info.id = json_fields::optText(object, "id").value_or(QString());
  // Without a permission the link counts as "view", so openUrl() adds nothing.
  info.permission = json_fields::optText(object, "permission").value_or(QStringLiteral("view"));
  info.url = json_fields::optText(object, "url").value_or(QString());
  return info;
}

QString ShareLinkInfo::openUrl() const {
  return permission == QLatin1String("edit") ? url + QStringLiteral("/edit") : url;
}
