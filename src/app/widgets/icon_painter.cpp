/*
 * Draws the app's SVG icons in the colour asked for. A paint call looks up a renderer for the icon
 * and colour; on a miss the file's source comes from a second cache, its colour placeholders are
 * replaced, and the parsed result is stored. The pixmap and QIcon helpers go through the same
 * paint function. Both caches are plain statics without locks, so calls belong on one thread.
 */
#include "app/widgets/icon_painter.h"

#include <QByteArray>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <array>
#include <memory>

#include "app/util/assets.h"

namespace {

// Each icon is one SVG file in assets/icons, drawn on a 24-unit grid in `currentColor`.
// The names follow the order of AppIcon.
constexpr std::array kIconFiles = {
    "inbox-outlined",
    "circle-outlined",
    "timelapse-outlined",
    "hourglass-empty-outlined",
    "check-circle-outlined",
    "cancel-outlined",
    "label-outlined",
    "tag",
    "calendar",
    "add",
    "mic-outlined",
    "sidebar-filled",
    "sidebar-outlined",
    "split-view-filled",
    "split-view-outlined",
    "cloud-done-outlined",
    "cloud-off-outlined",
    "cloud-error-outlined",
    "link-off",
    "bookmark",
    "document",
    "notes",
    "group",
    "gavel",
    "flag",
    "luggage",
    "checklist",
    "check",
    "arrow-up",
    "arrow-down",
    "delete-outlined",
    "leaf-filled",
    "leaf-outlined",
    "globe",
    "search",
    "sort",
    "menu",
    "push-pin",
    "fullscreen",
    "close",
    "replay-10",
    "forward-10",
    "pause",
    "play-arrow",
    "reschedule",
    "restore",
    "delete-forever",
    "mosaic",
    "map-folded",
    "hub",
    "label-off",
    "chevron-left",
    "chevron-right",
    "chevron-down",
    "settings",
    "import-export",
    "folder-open",
    "note-plus",
    "share",
    "edit-document",
    "folder-move",
    "my-location",
    "open-in-new",
    "location-pin",
    "photo-library",
    "camera",
    "arrow-south-west",
    "event-busy",
    "notification",
    "notifications-off",
    "remove-circle",
    "add-task",
    "link",
    "file-copy-outlined",
    "bookmark-add-outlined",
    "public-off",
    "headphones-outlined",
    "stop-circle-outlined",
    "number-sign",
    "info-outlined",
    "history",
    "zoom-out-map",
    "view-list",
    "terrain",
    "light-mode",
    "dark-mode",
    "layers",
    "remove",
    "blur-off",
    "picture-as-pdf",
    "stop-filled",
    "mic-off",
    "cloud-outlined",
    "archive-outlined",
    "inventory-outlined",
    "devices",
    "bolt",
    "auto-awesome",
    "content-copy",
    "backup",
    "cloud-upload",
    "dns",
    "renew",
    "key",
    "palette",
    "qr-code",
    "mail-unread-outlined",
    "edit-outlined",
    "mark-email-read",
    "person-outlined",
    "upload",
    "travel-explore",
    "image-search",
    "auto-fix-high",
    "check-circle-filled",
    "tune",
    "code",
    "smart-toy",
    "favorite-outlined",
};
// The enum value is the index into the array, so a new icon needs its file name at the same
// position. This compares the counts and cannot see two names swapped; a new last enumerator has
// to be named here.
static_assert(kIconFiles.size() == size_t(AppIcon::favoriteOutlined) + 1, "one file per icon");

// Reads the SVG text of an icon once. A file that cannot be read is stored as an empty array and
// not tried again, and paintIcon() then draws nothing for it.
QByteArray iconSource(AppIcon icon) {
  static QHash<int, QByteArray> sources;
  auto found = sources.constFind(int(icon));
  if (found != sources.constEnd()) return *found;
  const QString file = QStringLiteral("icons/%1.svg").arg(QLatin1String(kIconFiles[size_t(icon)]));
  return sources.insert(int(icon), Assets::read(file).value_or(QByteArray())).value();
}

// The icon's picture in one colour; a colour's alpha becomes the opacity of each fill and
// stroke, so overlapping strokes blend as separately drawn ones do.
QSvgRenderer& renderer(AppIcon icon, const QColor& color) {
  // The key holds the colour with its alpha, since both are written into the SVG; one icon in two
  // colours takes two entries.
  static QHash<QPair<int, QRgb>, std::shared_ptr<QSvgRenderer>> renderers;
  const QPair<int, QRgb> key(int(icon), color.rgba());
  // The returned reference lasts until a later call clears the cache, so it must be used at once
  // and not kept.
  if (auto found = renderers.constFind(key); found != renderers.constEnd()) return **found;
  // Colours that animate would otherwise grow the cache without end.
  if (renderers.size() > 1024) renderers.clear();
  static const QRegularExpression current(QStringLiteral("(fill|stroke)=\"currentColor\""));
  // For pure red with alpha 51, fill="currentColor" becomes fill="#ff0000" fill-opacity="0.2". The
  // captured word is used twice, which lets one pattern serve fills and strokes.
  const QString replacement = QStringLiteral("\\1=\"%1\" \\1-opacity=\"%2\"")
                                  .arg(color.name(QColor::HexRgb))
                                  .arg(color.alphaF());
  const QString svg = QString::fromUtf8(iconSource(icon)).replace(current, replacement);
  auto made = std::make_shared<QSvgRenderer>(svg.toUtf8());
  renderers.insert(key, made);
  return *made;
}

}  // namespace

void paintIcon(QPainter& painter, const QRectF& box, AppIcon icon, const QColor& color) {
  QSvgRenderer& picture = renderer(icon, color);
  if (!picture.isValid()) return;
  // Gives the caller its painter back with its own render hints and transform.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  picture.render(&painter, box);
  painter.restore();
}

QPixmap iconPixmap(AppIcon icon, const QColor& color, int size, qreal devicePixelRatio) {
  // The buffer is sized in device pixels while drawing uses logical ones: size 24 at ratio 2 gives
  // 48 by 48 pixels, still painted as a box of 24.
  QPixmap pm(QSize(size, size) * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  // A new pixmap's content is undefined, so it is cleared before the icon is blended onto it.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  paintIcon(p, QRectF(0, 0, size, size), icon, color);
  return pm;
}

QIcon makeIcon(AppIcon icon, const QColor& color, int size) {
  QIcon out;
  // Two resolutions let QIcon pick a sharp picture on normal and high-density screens. The colour
  // is baked into both, so a change of theme calls for a new icon.
  out.addPixmap(iconPixmap(icon, color, size, 1.0));
  out.addPixmap(iconPixmap(icon, color, size, 2.0));
  return out;
}
