/*
 * Holds the table of ready appearances and answers lookups in it. A row of literals becomes an
 * AppearanceSpec through make, the table is built once inside builtinAppearances, and builtinById
 * scans it while defaultAppearance takes its first row. AppearanceSpec's reading methods fill
 * missing values from these rows, so editing a row also changes how stored texts with gaps come
 * out.
 */
#include "app/models/builtin_appearances.h"

namespace {

// QColor::fromRgb ignores the alpha bits of a QRgb and gives an opaque colour, so the rows can
// leave alpha out.
QColor rgb(QRgb value) { return QColor::fromRgb(value); }

AppearanceSpec make(const char* id, const char* name, Brightness brightness,
                    std::initializer_list<QRgb> c, const char* chrome, const char* content,
                    const char* heading, double scale, double lineHeight, double paragraphSpacing,
                    double noteWidth, double letterSpacing, double radius) {
  // Colours are taken by position and the list's size is not checked: a row must give eight. The
  // code font is "mono" for each row.
  const QRgb* p = c.begin();
  return AppearanceSpec(QString::fromLatin1(id), QString::fromLatin1(name), brightness,
                        AppearanceColors(rgb(p[0]), rgb(p[1]), rgb(p[2]), rgb(p[3]), rgb(p[4]),
                                         rgb(p[5]), rgb(p[6]), rgb(p[7])),
                        QString::fromLatin1(chrome), QString::fromLatin1(content),
                        QString::fromLatin1(heading), QStringLiteral("mono"), scale, lineHeight,
                        paragraphSpacing, noteWidth, letterSpacing, radius);
}

constexpr Brightness dark = Brightness::dark;
constexpr Brightness light = Brightness::light;

}  // namespace

// The static list is built on the first call, which C++ does once even with several threads, and
// references to its rows stay valid as nothing changes it. A heading font of "body" follows the
// content font, so a copy of "dune" with another content font changes its headings too, while one
// of "quill" keeps palatino.
const QList<AppearanceSpec>& builtinAppearances() {
  // Colours: background, surface, surfaceElevated, primary, accent, foreground, muted, outline.
  static const QList<AppearanceSpec> all = {
      make("charcoal", "Charcoal", dark,
           {0x101012, 0x1A1A1C, 0x212125, 0x5FA777, 0x7FC393, 0xECECEE, 0x9A9CA0, 0x2B2B30},
           "system", "mono", "body", 1.0, 1.55, 0.55, 720, 0, 7),
      make("paper", "Paper", light,
           {0xF5F5F6, 0xFFFFFF, 0xECECEE, 0x2F7A4A, 0x2F7A4A, 0x17181A, 0x5C5F62, 0xCBCBCF},
           "system", "mono", "body", 1.0, 1.55, 0.55, 720, 0, 7),
      make("forest", "Forest", dark,
           {0x0B1610, 0x122018, 0x1A2A20, 0x6FBF84, 0xA5D9B2, 0xE4F0E7, 0x8EAA96, 0x24362A},
           "system", "mono", "body", 1.0, 1.55, 0.55, 720, 0, 7),
      make("ink", "Ink", dark,
           {0x000000, 0x121212, 0x1C1C1C, 0xE8E8E8, 0xFFFFFF, 0xF5F5F5, 0x9E9E9E, 0x2A2A2A},
           "system", "mono", "body", 1.0, 1.55, 0.55, 720, 0, 7),
      make("parchment", "Parchment", light,
           {0xF4ECDD, 0xFBF6EC, 0xEDE3D0, 0x8B5A2B, 0xA56B34, 0x2A2118, 0x7A6A56, 0xD9CBB3},
           "system", "serif", "body", 1.0, 1.55, 0.55, 720, 0, 7),
      make("midnight", "Midnight", dark,
           {0x0B1020, 0x151B30, 0x1C2540, 0x7AA2FF, 0xA8C4FF, 0xE8EEFF, 0x8B97B8, 0x2A3354},
           "system", "mono", "body", 1.0, 1.55, 0.55, 720, 0, 7),
      make("terminal", "Terminal", dark,
           {0x020402, 0x0A120A, 0x101A10, 0x33FF66, 0x9AFFB0, 0xC8FFD4, 0x5A9A68, 0x1A3A22},
           "mono", "mono", "body", 1.0, 1.55, 0.55, 720, 0, 7),
      make("dune", "Dune", light,
           {0xF3E6D4, 0xFAF3E8, 0xE8D5BC, 0xC45C26, 0xD4783A, 0x2B1C12, 0x8A6A52, 0xD9C4A8},
           "system", "serif", "body", 1.0, 1.55, 0.55, 720, 0, 7),
      make("snow", "Snow", light,
           {0xFFFFFF, 0xF4F6F8, 0xE8ECF0, 0x1F6FEB, 0x388BFD, 0x0D1117, 0x656D76, 0xD0D7DE},
           "system", "mono", "body", 1.0, 1.55, 0.55, 720, 0, 7),
      make("notebook", "Notebook", light,
           {0xFBF7F2, 0xFFFCF8, 0xF3EBE3, 0xC53636, 0xD24A4A, 0x2C2420, 0x8A7C74, 0xE6DCD2},
           "system", "serif", "serif", 1.0, 1.65, 0.7, 680, 0.05, 7),
      make("panther", "Panther", dark,
           {0x161210, 0x1F1A18, 0x2A2320, 0xE2554A, 0xF07A70, 0xF4EBE6, 0xA89890, 0x3A302C},
           "system", "system", "system", 1.0, 1.6, 0.65, 680, 0, 7),
      make("quill", "Quill", light,
           {0xF7F3EA, 0xFCFAF4, 0xEDE6D6, 0x3D6B4F, 0x4A7D5C, 0x2A261C, 0x7A7364, 0xD8D0C0},
           "system", "palatino", "palatino", 1.0, 1.68, 0.75, 640, 0.08, 7),
  };
  return all;
}

std::optional<AppearanceSpec> builtinById(const QString& id) {
  // Case counts, so "Paper" finds nothing. The caller gets a copy of the row.
  for (const AppearanceSpec& spec : builtinAppearances())
    if (spec.id() == id) return spec;
  return std::nullopt;
}

// Depends on "charcoal" standing first: AppearanceSpec::fromJson names that id when none is given,
// and the two fallbacks would part if the rows were reordered.
const AppearanceSpec& defaultAppearance() { return builtinAppearances().front(); }
