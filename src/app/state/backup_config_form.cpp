#include "app/state/backup_config_form.h"

#include "app/api/api_json.h"
#include "app/api/json_counts.h"

namespace {
std::string utf8(const QString& s) { return s.toStdString(); }
}  // namespace

QString BackupConfigForm::providerName(Provider p) {
  switch (p) {
    case Provider::b2:
      return QStringLiteral("backblaze");
    case Provider::other:
      return QStringLiteral("other");
    case Provider::s3:
      break;
  }
  return QStringLiteral("s3");
}

std::optional<BackupConfigForm::Provider> BackupConfigForm::providerFromName(const QString& name) {
  if (name == QLatin1String("backblaze")) return Provider::b2;
  if (name == QLatin1String("s3")) return Provider::s3;
  if (name == QLatin1String("other")) return Provider::other;
  return std::nullopt;
}

BackupConfigForm::Provider BackupConfigForm::inferProvider(const QString& endpoint) {
  const QString e = endpoint.toLower();
  // Tested before the amazonaws.com check, which would count such an endpoint as other.
  if (e.contains(QLatin1String("backblazeb2.com"))) return Provider::b2;
  if (!e.isEmpty() && !e.contains(QLatin1String("amazonaws.com"))) return Provider::other;
  return Provider::s3;
}

BackupConfigForm BackupConfigForm::fromDocument(const Json& d) {
  BackupConfigForm f;
  f.endpoint = ApiJson::stringMember(d, "endpoint");
  f.region = ApiJson::stringMember(d, "region");
  f.bucket = ApiJson::stringMember(d, "bucket");
  f.path = ApiJson::stringMember(d, "path");
  f.accessKeyId = ApiJson::stringMember(d, "access_key_id");
  f.forcePathStyle = JsonCounts::isTrue(d, "force_path_style");
  f.hasSecret = JsonCounts::isTrue(d, "has_secret");
  f.enabled = JsonCounts::isTrue(d, "enabled");
  // Needs the endpoint read above: without a known provider name the domain decides, and an empty
  // endpoint gives s3.
  f.provider = providerFromName(ApiJson::stringMember(d, "provider")).value_or(inferProvider(f.endpoint));
  return f;
}

Json BackupConfigForm::toDocument() const {
  const bool b2 = provider == Provider::b2;
  Json d = Json::object();
  d["provider"] = utf8(providerName(provider));
  d["endpoint"] = b2 ? std::string() : utf8(endpoint.trimmed());
  d["region"] = b2 ? std::string() : utf8(region.trimmed());
  d["bucket"] = utf8(bucket.trimmed());
  d["path"] = utf8(path.trimmed());
  d["access_key_id"] = utf8(accessKeyId.trimmed());
  d["force_path_style"] = forcePathStyle;
  if (!secret.isEmpty()) d["secret_access_key"] = utf8(secret);
  return d;
}

void BackupConfigForm::selectProvider(Provider choice) {
  provider = choice;
  if (choice == Provider::s3) {
    endpoint.clear();
    forcePathStyle = false;
  } else if (choice == Provider::b2) {
    forcePathStyle = false;
  }
}
