#pragma once

#include <QString>
#include <optional>

#include "app/models/json_fields.h"

// The form of the server's bucket backup settings: read from its configuration document,
// changed by the user, written back. The secret is never read back from the server; an
// empty secret field leaves it out of the document, so the server keeps the one it holds.
struct BackupConfigForm {
  enum class Provider { s3, b2, other };

  Provider provider = Provider::s3;
  QString endpoint, region, bucket, path, accessKeyId, secret;
  bool forcePathStyle = false;
  bool hasSecret = false;
  bool enabled = false;

  static BackupConfigForm fromDocument(const json_fields::Json& document);
  // In the server's order: provider, endpoint, region, bucket, path, access_key_id,
  // force_path_style and, only when typed, secret_access_key (untrimmed).
  json_fields::Json toDocument() const;
  // S3 also empties the endpoint and turns path style off; B2 turns path style off.
  void selectProvider(Provider choice);

  static QString providerName(Provider p);  // "s3", "backblaze", "other"
  static std::optional<Provider> providerFromName(const QString& name);
  // From the endpoint's domain: Backblaze's S3 service, another store, or Amazon (also empty).
  static Provider inferProvider(const QString& endpoint);
};
