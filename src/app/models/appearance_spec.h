#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/models/appearance_colors.h"

class ThemeData;
struct TextStyle;

enum class Brightness { light, dark };

// The whole look of the app in one immutable value. It has no equality of its own:
// where two appearances are compared, their encoded texts are.
class AppearanceSpec {
 public:
  // Fields for copyWith; the ones left unset are kept.
  struct Changes {
    std::optional<QString> id = {};
    std::optional<QString> name = {};
    std::optional<Brightness> brightness = {};
    std::optional<AppearanceColors> colors = {};
    std::optional<QString> chromeFont = {};
    std::optional<QString> contentFont = {};
    std::optional<QString> headingFont = {};
    std::optional<QString> codeFont = {};
    std::optional<double> scale = {};
    std::optional<double> lineHeight = {};
    std::optional<double> paragraphSpacing = {};
    std::optional<double> noteWidth = {};
    std::optional<double> letterSpacing = {};
    std::optional<double> radius = {};
  };

  AppearanceSpec(QString id, QString name, Brightness brightness, AppearanceColors colors,
                 QString chromeFont, QString contentFont, QString headingFont, QString codeFont,
                 double scale, double lineHeight, double paragraphSpacing, double noteWidth,
                 double letterSpacing, double radius);

  const QString& id() const { return _id; }
  const QString& name() const { return _name; }
  Brightness brightness() const { return _brightness; }
  bool isDark() const { return _brightness == Brightness::dark; }
  const AppearanceColors& colors() const { return _colors; }
  const QString& chromeFont() const { return _chromeFont; }
  const QString& contentFont() const { return _contentFont; }
  const QString& headingFont() const { return _headingFont; }
  const QString& codeFont() const { return _codeFont; }
  double scale() const { return _scale; }
  double lineHeight() const { return _lineHeight; }
  double paragraphSpacing() const { return _paragraphSpacing; }
  double noteWidth() const { return _noteWidth; }
  double letterSpacing() const { return _letterSpacing; }
  double radius() const { return _radius; }

  AppearanceSpec copyWith(const Changes& changes) const;
  AppearanceSpec asCustom() const;
  bool isCustom() const { return _id == QLatin1String("custom"); }

  nlohmann::ordered_json toJson() const;
  // The stored and compared form: compact JSON in toJson's key order, reals as 720.0.
  QString encode() const;
  // Never fails: missing or mistyped keys fall back to the built-in of the id, or to
  // "charcoal".
  static AppearanceSpec fromJson(const nlohmann::ordered_json& map);
  // The JSON text, or the older form "<id>|…"; never fails.
  static AppearanceSpec decode(const QString& text);

  // Rendering.
  // The app's family for the chrome font; none means the platform's system font.
  std::optional<QString> chromeFamily() const;
  // headingFont, with "body" and the empty text meaning the content font.
  QString resolvedHeadingFont() const;
  ThemeData toThemeData() const;
  // The base style adapted to note text (note rows).
  TextStyle noteStyle(const TextStyle& base) const;
  // The editor page's styling: text keys to text values, in a fixed order.
  nlohmann::ordered_json toEditorPayload() const;

 private:
  QString _id, _name;
  Brightness _brightness;
  AppearanceColors _colors;
  QString _chromeFont, _contentFont, _headingFont, _codeFont;
  double _scale, _lineHeight, _paragraphSpacing, _noteWidth, _letterSpacing, _radius;
};
