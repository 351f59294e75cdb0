/*
 * Turns a font setting's key into a family with fallbacks for Qt and into a font stack for CSS.
 * The mono family relies on the substitution that registerBundledFonts() sets up, which needs a
 * running QGuiApplication.
 */
#include "app/util/appearance_fonts.h"

#include <QFont>
#include <QFontDatabase>

#include "app/util/assets.h"

std::optional<QString> appFontFamily(const QString& key) {
  if (key == QLatin1String("serif")) return QStringLiteral("Georgia");
  if (key == QLatin1String("palatino")) return QStringLiteral("Palatino");
  if (key == QLatin1String("menlo") || key == QLatin1String("mono"))
    return QString::fromLatin1(kShippedMonoFamily);
  // "system", "rounded" and unknown keys name no family, so the caller has to keep its own
  // default.
  return std::nullopt;
}

QStringList appFontFallbacks(const QString& key) {
  if (key == QLatin1String("serif")) return {QStringLiteral("Times New Roman"), QStringLiteral("Palatino")};
  if (key == QLatin1String("palatino")) return {QStringLiteral("Georgia"), QStringLiteral("Times New Roman")};
  return {};
}

QString cssFontStack(const QString& key) {
  if (key == QLatin1String("system"))
    return QStringLiteral(R"(-apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, sans-serif)");
  if (key == QLatin1String("rounded"))
    return QStringLiteral(
        R"(ui-rounded, "SF Pro Rounded", "Hiragino Maru Gothic ProN", -apple-system, sans-serif)");
  if (key == QLatin1String("serif"))
    return QStringLiteral(R"(Georgia, "Iowan Old Style", "Times New Roman", serif)");
  if (key == QLatin1String("palatino"))
    return QStringLiteral(R"(Palatino, "Palatino Linotype", "Book Antiqua", Palatino, serif)");
  if (key == QLatin1String("menlo"))
    return QStringLiteral(R"(Menlo, Monaco, Consolas, "SF Mono", monospace)");
  // "mono" and unknown keys end here. "menlo" has its own stack above, although appFontFamily()
  // gives both keys the shipped family.
  return QStringLiteral("'JetBrains Mono', ui-monospace, SFMono-Regular, Menlo, monospace");
}

bool registerBundledFonts() {
  // -2 means not tried yet. Qt returns -1 for a font it cannot load, so a failure is remembered
  // too: later calls return false without reading the file again.
  static int loaded = -2;
  if (loaded == -2) {
    loaded = QFontDatabase::addApplicationFont(Assets::path(QStringLiteral("fonts/JetBrainsMono-Regular.ttf")));
    const QStringList families = QFontDatabase::applicationFontFamilies(loaded);
    // The file names its family "JetBrains Mono"; the app asks for the shipped name.
    if (loaded >= 0 && !families.isEmpty())
      QFont::insertSubstitution(QString::fromLatin1(kShippedMonoFamily), families.front());
  }
  return loaded >= 0;
}
