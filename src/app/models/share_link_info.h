#pragma once

#include <QString>

#include "app/models/json_fields.h"

// One share link of a note.
struct ShareLinkInfo {
  QString id;
  QString permission = QStringLiteral("view");  // "view" or "edit"
  QString url;

  // A member present with a value other than text raises FormatError.
  static ShareLinkInfo fromJson(const json_fields::Json& object);
  // The address to open: an edit link's page is its URL followed by "/edit".
  QString openUrl() const;

  bool operator==(const ShareLinkInfo&) const = default;
};
