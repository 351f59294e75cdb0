#include "app/screens/covers/note_map_marker.h"

#include <QStringList>

#include "app/util/note_preview.h"
#include "app/widgets/theme_colors.h"

namespace {

const QColor kHitContent = QColor::fromRgba(0xFF101218);

QString css(const QColor& color) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alphaF(), 0, 'g', 3);
}

}  // namespace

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
  const char32_t first = trimmed.toUcs4().front();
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

NoteMapMarker::Look NoteMapMarker::look(const ThemeColors& colors) const {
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
  if (look.task && !hit) look.content = selected ? colors.onPrimary : colors.primary;
  look.mono = mono(note.title);
  look.hint = hint(note, hit ? hitKind : std::nullopt);
  look.opacity = dimmed ? 0.32 : 1.0;
  return look;
}

QJsonObject NoteMapMarker::pageJson(const ThemeColors& colors, double lat, double lng) const {
  const Look l = look(colors);
  const QString shadow = QStringLiteral("0 2px %1px %2").arg(l.shadowBlur).arg(css(withAlpha(l.shadowColor, l.shadowOpacity)));
  // Emphasised markers are drawn over the others.
  const int z = current ? 3000 : selected ? 2000 : hitKind ? 1000 : 0;
  return {{QStringLiteral("id"), note.id},
          {QStringLiteral("lat"), lat},
          {QStringLiteral("lng"), lng},
          {QStringLiteral("size"), l.size},
          {QStringLiteral("inner"), l.inner},
          {QStringLiteral("fill"), css(l.fill)},
          {QStringLiteral("border"), css(l.border)},
          {QStringLiteral("borderWidth"), l.borderWidth},
          {QStringLiteral("content"), css(l.content)},
          {QStringLiteral("shadow"), shadow},
          {QStringLiteral("task"), l.task},
          {QStringLiteral("mono"), l.mono},
          {QStringLiteral("hint"), l.hint},
          {QStringLiteral("opacity"), l.opacity},
          {QStringLiteral("z"), z}};
}
