/*
 * Shows a note's stored position and can replace it with the device's. The preview loads a map
 * image by its address and paints one of three states; the section holds the coordinates, the
 * time, the busy flag and the error, and refresh() carries them to the widgets. setHere() runs two
 * asynchronous steps, finding the position and then storing it through the callback, and takes
 * over the new values only when the store has succeeded. Since the card may be closed during
 * either wait, each step looks whether the section still exists and is open before it changes it.
 */
#include "app/screens/editor/note_location_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/services/location_capture.h"
#include "app/util/futures.h"
#include "app/util/image_blur.h"
#include "app/util/note_info_text.h"
#include "app/util/time_utils.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/icon_tool_button.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {
// Written as #AARRGGBB, so that a half-transparent colour keeps its alpha in the style sheet;
// name() without a format would drop it.
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QLabel* sectionText(const QString& text, const QColor& color, int weight, double px, QWidget* parent) {
  auto* label = plainLabel(text, parent);
  label->setFont(uiFont(px, weight));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(css(color)));
  return label;
}
}  // namespace

// --- preview ---------------------------------------------------------------------------

NoteMapPreview::NoteMapPreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("noteMapPreview"));
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("Open in Maps"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* spin = new QTimer(this);
  spin->setInterval(40);
  connect(spin, &QTimer::timeout, this, [this, spin] {
    if (_state != State::loading) {
      spin->stop();
      return;
    }
    // 12 degrees every 40 ms make a full turn in 30 ticks, or 1.2 seconds.
    _spin = (_spin + 12) % 360;
    update();
  });
  spin->start();
}

void NoteMapPreview::setSource(const QString& url) {
  // A repeated address is dropped while its image loads or is shown, so refresh() can pass it
  // again without a new download. After a failure the same address is tried once more.
  if (url == _url && _state != State::failed) return;
  _url = url;
  _image = QImage();
  if (url.isEmpty()) {
    _state = State::failed;
    update();
    return;
  }
  _state = State::loading;
  Futures::then(fetchMapImage(url), this, [this, url](const QImage& image) {
    if (url != _url) return;  // an older position's image
    _image = image;
    // A null image is how a failed load shows itself here.
    _state = image.isNull() ? State::failed : State::loaded;
    update();
  });
  update();
}

// The clip is set before anything is drawn, so the background and the map image both get the
// rounded corners. Loading and failed return from the switch; a loaded image goes on to the
// drawing below it, pin included.
void NoteMapPreview::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 8, 8);
  p.setClipPath(clip);
  p.fillRect(rect(), theme.surfaceContainerHighest);
  const QPointF c = QRectF(rect()).center();
  switch (_state) {
    case State::loading: {
      p.setPen(QPen(theme.primary, 2, Qt::SolidLine, Qt::RoundCap));
      // drawArc counts in sixteenths of a degree, counter-clockwise, so the minus sign makes the
      // ring turn clockwise. At _spin 90 the arc starts at -1440 and spans 4320, three quarters of
      // a circle.
      p.drawArc(QRectF(c.x() - 9, c.y() - 9, 18, 18), -_spin * 16, 270 * 16);
      return;
    }
    case State::failed: paintIcon(p, QRectF(c.x() - 14, c.y() - 14, 28, 28), AppIcon::mapFolded, theme.muted()); return;
    case State::loaded: break;
  }
  // The image fills the box, cut to its shape.
  const QSizeF scaled = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
  // A 400 by 400 image in a 280 by 120 box is scaled to 280 by 280 and drawn from y = 60 - 140 =
  // -80, so 80 pixels are cut off at the top and 80 at the bottom.
  p.drawImage(QRectF(c.x() - scaled.width() / 2, c.y() - scaled.height() / 2, scaled.width(), scaled.height()), _image);
  // The pin with its soft shadow, one pixel down.
  const QRectF pin(c.x() - 14, c.y() - 28, 28, 28);
  // The 28-pixel pin sits 10 pixels in from each edge of this 48-pixel image, which leaves the
  // blur room to spread. The same 10 is taken off again when the shadow is drawn.
  QImage shadow(QSize(48, 48), QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  {
    // The inner block ends this painter before the blur works on the image's pixels.
    QPainter sp(&shadow);
    paintIcon(sp, QRectF(10, 10, 28, 28), AppIcon::locationPin, QColor(0, 0, 0, 110));
  }
  gaussianBlur(shadow, blurRadiusToSigma(4));
  p.drawImage(QPointF(pin.left() - 10, pin.top() - 10 + 1), shadow);
  paintIcon(p, pin, AppIcon::locationPin, theme.primary);
}

// A press that is dragged off the preview and released outside it is no click.
void NoteMapPreview::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

// --- section ---------------------------------------------------------------------------

NoteLocationSection::MapImageUrl& NoteLocationSection::mapImageUrl() {
  // One function shared by all sections; an assignment through the returned reference takes effect
  // at their next refresh().
  static MapImageUrl url = [](double lat, double lon) { return staticMapUrl(lat, lon); };
  return url;
}

NoteLocationSection::NoteLocationSection(QWidget* host, std::optional<double> lat, std::optional<double> lon,
                                         std::optional<QDateTime> locationTime, QString title, SetLocation setLocation,
                                         QWidget* parent)
    : QWidget(parent), _host(host), _lat(lat), _lon(lon), _time(std::move(locationTime)), _title(std::move(title)),
      _setLocation(std::move(setLocation)) {
  setObjectName(QStringLiteral("noteLocationSection"));
  const ThemeColors& theme = ThemeColors::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 10, 16, 10);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  auto* heading = plainLabel(QStringLiteral("Location"), this);
  heading->setFont(uiFont(12.5));
  heading->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.muted())));
  header->addWidget(heading);
  header->addStretch(1);
  _open = iconToolButton(this, AppIcon::openInNew, theme.primary, QStringLiteral("Open in Maps"),
                         QStringLiteral("openInMaps"), 16, 28);
  header->addWidget(_open);
  column->addLayout(header);
  column->addSpacing(6);
  _preview = new NoteMapPreview(this);
  column->addWidget(_preview);
  column->addSpacing(6);
  _place = sectionText(QString(), theme.onSurface, 600, 12.5, this);
  _place->setObjectName(QStringLiteral("locationText"));
  column->addWidget(_place);
  // Without a store callback there is no button and _button stays null, which is why refresh()
  // tests it.
  if (_setLocation) {
    column->addSpacing(8);
    _button = new QPushButton(this);
    _button->setObjectName(QStringLiteral("setLocationHere"));
    _button->setFont(uiFont(12.5, 600));
    _button->setCursor(Qt::PointingHandCursor);
    _button->setIconSize(QSize(16, 16));
    _button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 0; }"
                                          " QPushButton:disabled { color: %2; }")
                               .arg(css(theme.primary), css(withAlpha(theme.primary, 0.6))));
    column->addWidget(_button, 0, Qt::AlignRight);
    connect(_button, &QPushButton::clicked, this, [this] { setHere(); });
  }
  column->addSpacing(4);
  _error = sectionText(QString(), theme.error, 400, 11.5, this);
  _error->setObjectName(QStringLiteral("locationError"));
  column->addWidget(_error);
  connect(_open, &QToolButton::clicked, this, [this] { openMaps(); });
  connect(_preview, &NoteMapPreview::clicked, this, [this] { openMaps(); });
  // Comes last because it writes to the widgets created above.
  refresh();
}

void NoteLocationSection::openMaps() {
  if (hasPosition()) openInMaps(_title, *_lat, *_lon);
}

// Brings the widgets in line with the fields; it has to be called after a change to the position,
// the time, the busy flag or the error.
void NoteLocationSection::refresh() {
  const bool position = hasPosition();
  _open->setVisible(position);
  _preview->setVisible(position);
  if (position) {
    _preview->setSource(mapImageUrl()(*_lat, *_lon));
    QString text = formatLatLon(*_lat, *_lon);
    if (_time) text += QStringLiteral("  ·  ") + infoDateTimeText(_time);
    _place->setText(text);
    _place->setStyleSheet(QStringLiteral("color: %1;").arg(css(ThemeColors::current().onSurface)));
  } else {
    _place->setText(QStringLiteral("No location on this note"));
    _place->setStyleSheet(QStringLiteral("color: %1;").arg(css(ThemeColors::current().muted())));
  }
  if (_button) {
    _button->setEnabled(!_busy);
    if (_busy) {
      _button->setText(QStringLiteral("Finding you…"));
      _button->setIcon(QIcon());
    } else {
      _button->setText(position ? QStringLiteral("Update to here") : QStringLiteral("Set location here"));
      _button->setIcon(makeIcon(AppIcon::myLocation, ThemeColors::current().primary, 16));
    }
  }
  _error->setVisible(_errorText.has_value());
  _error->setText(_errorText.value_or(QString()));
  // The map and the error line come and go, and with them the height that the section asks of its
  // parent's layout.
  updateGeometry();
}

void NoteLocationSection::setHere() {
  if (!_setLocation || _busy) return;
  // Taken at the start, while the host is at hand: it may be gone by the time the position is
  // stored.
  const NoticeSink notices = _host ? NoticeArea::sinkFor(_host) : NoticeSink();
  // Blocks a second run and disables the button through refresh(), until this run reports success
  // or failure.
  _busy = true;
  _errorText.reset();
  refresh();
  QPointer<NoteLocationSection> self(this);
  // Serves both steps: a position that was not found and one that could not be stored end with the
  // same text, and the old place stays on the card.
  auto fail = [self] {
    if (!self || !ModalLayer::isContentOpen(self)) return;
    self->_busy = false;
    self->_errorText = QStringLiteral("Could not get location");
    self->refresh();
  };
  Futures::then(Futures::guard<std::optional<LocationFix>>([] { return captureLocationForMap(); }), this,
                [self, notices, fail](QFuture<std::optional<LocationFix>> f) {
                  // Finding the position can fail in two ways, by an exception from the future or
                  // by an empty answer; both lead to fail().
                  std::optional<LocationFix> fix;
                  try {
                    fix = Futures::value(f);
                  } catch (...) {
                    return fail();
                  }
                  // Must stand before the use of self below, as the section may have been deleted
                  // during the wait.
                  if (!self || !ModalLayer::isContentOpen(self)) return;
                  if (!fix) return fail();
                  const LocationFix at = *fix;
                  Futures::then(Futures::guard<void>([&] { return self->_setLocation(at.lat, at.lon); }),
                                self, [self, notices, fail, at](QFuture<void> stored) {
                                  try {
                                    Futures::value(stored);
                                  } catch (...) {
                                    return fail();
                                  }
                                  if (!self || !ModalLayer::isContentOpen(self)) return;
                                  // The fields change only now, with the store done, so a failed
                                  // store leaves the old place and time as they were.
                                  self->_lat = at.lat;
                                  self->_lon = at.lon;
                                  // The callback is given no time, so the card shows the local
                                  // time at which the store finished.
                                  self->_time = currentUtc().toLocalTime();
                                  self->_busy = false;
                                  self->refresh();
                                  if (notices) notices(Notice::plain(QStringLiteral("Location set to here")));
                                });
                });
}
