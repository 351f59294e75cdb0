#include "runner/plugin_registry.h"

QStringList PluginRegistry::standardOrder() {
  return {QStringLiteral("audio playback"),     QStringLiteral("file drop target"),
          QStringLiteral("file picker"),        QStringLiteral("file-selection dialogs"),
          QStringLiteral("web view"),           QStringLiteral("local notifications"),
          QStringLiteral("geolocation"),        QStringLiteral("package information"),
          QStringLiteral("printing"),           QStringLiteral("audio recording"),
          QStringLiteral("sharing"),            QStringLiteral("shared preferences"),
          QStringLiteral("sqlite database"),    QStringLiteral("sqlite native libraries"),
          QStringLiteral("url launcher")};
}
