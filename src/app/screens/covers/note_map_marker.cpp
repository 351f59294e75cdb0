/*
 * Turns a note's state on the map into colours, sizes and texts, and packs many markers into JSON
 * for the map page. NoteMapMarkers::add reduces each marker to a style key, builds the look the
 * first time that key occurs and afterwards stores just its index. look() gives one marker's full
 * appearance, with letter and hint, on top of the same style().
 */
#include "app/screens/covers/note_map_marker.h"

#include <QStringList>

#include "app/util/note_preview.h"
#include "app/widgets/theme_colors.h"

namespace {

// Dark content for hit markers, whose fills are light.
const QColor kHitContent = QColor::fromRgba(0xFF101218);

QString css(const QColor& color) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alphaF(), 0, 'g', 3);
}

}  // namespace

// Transparent stands for "no hit": style() and look() test the alpha, so an unknown kind is drawn
// like none.
QColor NoteMapMarker::hitColor(const std::optional<QString>& kind) {
  if (!kind) return Qt::transparent;
  if (*kind == QLatin1String("keyword")) return QColor::fromRgba(0xFF8ECBFF);
  if (*kind == QLatin1String("semantic")) return QColor::fromRgba(0xFFF0C674);
  if (*kind == QLatin1String("both")) return QColor::fromRgba(0xFFF7F7FB);
  return Qt::transparent;
}

QString NoteMapMarker::mono(const QString& title) {
  const QString trimmed = title.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("·");
  // A character outside the basic plane, such as an emoji, takes two QChars; joining them keeps
  // half a pair from being shown.
  const QChar lead = trimmed.front();
  const char32_t first = lead.isHighSurrogate() && trimmed.size() > 1 && trimmed.at(1).isLowSurrogate()
                             ? QChar::surrogateToUcs4(lead, trimmed.at(1))
                             : char32_t(lead.unicode());
  return QString::fromUcs4(&first, 1).toUpper();
}

QString NoteMapMarker::hint(const Note& note, const std::optional<QString>& kind) {
  QStringList lines;
  const QString title = note.title.trimmed();
  lines << (title.isEmpty() ? QStringLiteral("Untitled") : title);
  const QString snippet = markdownSnippet(bodyAfterTitle(note.body.value_or(QString())), 100);
  if (!snippet.isEmpty()) lines << snippet;
  if (kind) {
    if (*kind == QLatin1String("keyword")) lines << QStringLiteral("Keyword");
    else if (*kind == QLatin1String("semantic")) lines << QStringLiteral("Meaning");
    else if (*kind == QLatin1String("both")) lines << QStringLiteral("Keyword + meaning");
  }
  return lines.join(QLatin1Char('\n'));
}

// For fill, border and content, selected wins over a hit, and a hit over the plain look. A current
// but unselected "keyword" note gets the 40 square and 36 box, the hit tone as fill at 0.92 and as
// border, dark content and the strong shadow.
NoteMapMarker::Look NoteMapMarker::style(const ThemeColors& colors) const {
  Look look;
  const bool hit = hitKind.has_value() && hitColor(hitKind).alpha() > 0;
  const QColor hitTone = hitColor(hitKind);
  const bool emphasised = selected || current || hit;
  look.size = selected || current ? 40 : hit ? 36 : 34;
  look.inner = selected || current ? 36 : 30;
  look.fill = selected ? colors.primary : !hit ? colors.surface : withAlpha(hitTone, 0.92);
  look.borderWidth = emphasised ? 2.0 : 1.2;
  const QColor outline = colors.outline.isValid() ? colors.outline : colors.onSurface;
  look.border = selected ? colors.primary : hit ? hitTone : outline;
  look.content = selected ? colors.onPrimary : !hit ? colors.onSurface : kHitContent;
  const bool strong = current || selected;
  look.shadowBlur = strong ? 12 : 6;
  look.shadowOpacity = strong ? 0.45 : 0.2;
  look.shadowColor = hit ? hitTone : QColor(Qt::black);
  look.task = note.status.has_value() && !note.status->isEmpty();
  // A plain task shows its check in the primary colour; a hit keeps the content colour chosen
  // above, which reads on its fill.
  if (look.task && !hit) look.content = selected ? colors.onPrimary : colors.primary;
  look.opacity = dimmed ? 0.32 : 1.0;
  return look;
}

NoteMapMarker::Look NoteMapMarker::look(const ThemeColors& colors) const {
  Look look = style(colors);
  look.mono = mono(note.title);
  look.hint = hint(note, hitColor(hitKind).alpha() > 0 ? hitKind : std::nullopt);
  return look;
}

int NoteMapMarker::styleKey() const {
  int kind = 0;
  if (hitKind) {
    if (*hitKind == QLatin1String("keyword")) kind = 1;
    else if (*hitKind == QLatin1String("semantic")) kind = 2;
    else if (*hitKind == QLatin1String("both")) kind = 3;
    else kind = 4;
  }
  const bool task = note.status.has_value() && !note.status->isEmpty();
  // Packs the inputs as digits of a mixed-base number. Current, "semantic" and task give ((1 * 5 +
  // 2) * 2 + 0) * 2 + 1 = 29, and the highest is ((3 * 5 + 4) * 2 + 1) * 2 + 1 = 79, just inside
  // kStyleKeys. Whatever style() or the z order in add() depends on must be part of this key, or
  // markers would share a wrong look.
  return (((int(selected) * 2 + int(current)) * 5 + kind) * 2 + int(dimmed)) * 2 + int(task);
}

void NoteMapMarkers::add(const NoteMapMarker& marker, double lat, double lng) {
  // A reference into the table, where -1 means not built yet; setting it below lets later markers
  // with this key reuse the look.
  int& index = _lookIndex[marker.styleKey()];
  if (index < 0) {
    const NoteMapMarker::Look l = marker.style(_colors);
    const QString shadow =
        QStringLiteral("0 2px %1px %2").arg(l.shadowBlur).arg(css(withAlpha(l.shadowColor, l.shadowOpacity)));
    // Emphasised markers are drawn over the others.
    const int z = marker.current ? 3000 : marker.selected ? 2000 : marker.hitKind ? 1000 : 0;
    // Taken before the append, so the size is the position the new look will have.
    index = int(_looks.size());
    _looks.append(QJsonObject{{QStringLiteral("size"), l.size},
                              {QStringLiteral("inner"), l.inner},
                              {QStringLiteral("fill"), css(l.fill)},
                              {QStringLiteral("border"), css(l.border)},
                              {QStringLiteral("borderWidth"), l.borderWidth},
                              {QStringLiteral("content"), css(l.content)},
                              {QStringLiteral("shadow"), shadow},
                              {QStringLiteral("task"), l.task},
                              {QStringLiteral("opacity"), l.opacity},
                              {QStringLiteral("z"), z}});
  }
  _markers.append(QJsonArray{marker.note.id, lat, lng, index, NoteMapMarker::mono(marker.note.title)});
}

QJsonObject NoteMapMarkers::pageJson() const {
  return {{QStringLiteral("looks"), _looks}, {QStringLiteral("markers"), _markers}};
}
