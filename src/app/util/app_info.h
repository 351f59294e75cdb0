#pragma once

#include <QString>

// The product's name as the window and the wordmark show it, the application's version,
// which start-up stores once it has asked the platform (empty until then, and when the
// platform cannot tell), and the build number it was made with (empty when unknown).
namespace AppInfo {
inline constexpr const char* kProductName = "Corvel";
// The short suffix the wordmark draws in the primary colour after the name.
inline constexpr const char* kProductSuffix = ".";
// The application's bundle identifier.
inline constexpr const char* kBundleId = "com.worlanic.corvel";

QString version();
void setVersion(const QString& version);
QString build();
void setBuild(const QString& build);
}  // namespace AppInfo
