#pragma once

#include <QString>

#include "app/models/json_fields.h"

// What the server says of one AI provider it uses. It never gives a key back, only
// whether it holds one; an empty model or base address means none is stored.
struct AiProviderSettings {
  bool enabled = false;
  // The cloud service provides the feature: there is nothing to configure.
  bool managed = false;
  bool hasKey = false;
  QString model;
  QString baseUrl;

  // Flags count only when JSON true; texts are any value's text form, missing or null "".
  static AiProviderSettings fromDocument(const json_fields::Json& document);

  bool operator==(const AiProviderSettings&) const = default;
};
