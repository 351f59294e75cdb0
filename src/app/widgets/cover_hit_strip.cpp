/*
 * Builds a fixed row of widgets once, in the constructor, and afterwards changes just their text,
 * visibility and enabled state. setFields() is where new data enters: it stores the fields, counts
 * the hits by kind and writes the results into the widgets. The button connections capture the
 * strip and look up their callback in _fields at the click, so new callbacks need no reconnecting.
 * The text getters read the widgets back and not the fields, so they report what the row shows.
 */
#include "app/widgets/cover_hit_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "app/widgets/icon_painter.h"
#include "app/widgets/icon_tool_button.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {

// A round dot of the colour followed by its text.
QWidget* hitSwatch(QWidget* parent, const QColor& color, const QString& objectName, QLabel** text) {
  // Returns a box owned by the parent and writes its label to *text, which must not be null; the
  // label belongs to the box.
  auto* box = new QWidget(parent);
  box->setObjectName(objectName);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  auto* dot = plainLabel(box);
  // The pixmap is sized in device pixels and drawn in logical ones: at a ratio of 2 it holds 20x20
  // pixels for a 10x10 dot.
  const qreal dpr = parent->devicePixelRatioF();
  QPixmap pm(QSize(10, 10) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixmap is handed to the label.
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, 10, 10));
  }
  dot->setPixmap(pm);
  row->addWidget(dot);
  *text = plainLabel(box);
  (*text)->setFont(uiFont(12));
  row->addWidget(*text);
  return box;
}

// Calling an empty std::function throws, so an action that was not given does nothing here.
void runStripAction(const std::function<void()>& action) {
  if (action) action();
}

}  // namespace

CoverHitStrip::CoverHitStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("coverHitStrip"));
  setCursor(Qt::ArrowCursor);
  const ThemeColors& theme = ThemeColors::current();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 2, 8, 2);
  row->setSpacing(12);
  _keyword = hitSwatch(this, keywordColor(), QStringLiteral("coverKeywordSwatch"), &_keywordText);
  row->addWidget(_keyword);
  _meaning = hitSwatch(this, meaningColor(), QStringLiteral("coverMeaningSwatch"), &_meaningText);
  row->addWidget(_meaning);
  _position = plainLabel(this);
  _position->setObjectName(QStringLiteral("coverHitPosition"));
  _position->setFont(uiFont(12, 600));
  row->addWidget(_position);
  _hidden = new QPushButton(this);
  _hidden->setObjectName(QStringLiteral("coverHiddenHits"));
  _hidden->setProperty("corvelRole", QStringLiteral("text"));
  _hidden->setCursor(Qt::PointingHandCursor);
  connect(_hidden, &QPushButton::clicked, this, [this] { runStripAction(_fields.onHiddenAction); });
  row->addWidget(_hidden);
  row->addStretch(1);
  _previous = iconToolButton(this, AppIcon::arrowUp, theme.onSurface, QStringLiteral("Previous hit"),
                             QStringLiteral("coverPreviousHit"));
  connect(_previous, &QToolButton::clicked, this, [this] { runStripAction(_fields.onPrevious); });
  row->addWidget(_previous);
  _next = iconToolButton(this, AppIcon::arrowDown, theme.onSurface, QStringLiteral("Next hit"), QStringLiteral("coverNextHit"));
  connect(_next, &QToolButton::clicked, this, [this] { runStripAction(_fields.onNext); });
  row->addWidget(_next);
  // Comes last because it writes to all the widgets made above.
  setFields({});
}

void CoverHitStrip::setFields(Fields fields) {
  _fields = std::move(fields);
  int keyword = 0;
  int meaning = 0;
  for (const QString& id : _fields.hits.ids()) {
    const QString kind = _fields.hits.kind(id);
    // Any kind other than the two named raises both counts: two keyword hits, one semantic and one
    // of both give 3 and 2.
    if (kind != CoverHitKind::semantic) ++keyword;
    if (kind != CoverHitKind::keyword) ++meaning;
  }
  _keywordText->setText(QString::number(keyword) + QStringLiteral(" keyword"));
  _keyword->setVisible(keyword > 0);
  _meaningText->setText(QString::number(meaning) + QStringLiteral(" meaning"));
  _meaning->setVisible(meaning > 0);
  // The index starts at 0, so current 2 of 12 reads "3/12". With no hits the text would be "1/0",
  // hence the hiding below.
  _position->setText(QStringLiteral("%1/%2").arg(_fields.current + 1).arg(_fields.count));
  _position->setVisible(_fields.count > 0);
  _hidden->setText(_fields.hiddenLabel);
  _hidden->setVisible(_fields.onHiddenAction && _fields.hiddenCount > 0);
  _previous->setEnabled(_fields.count > 0);
  _next->setEnabled(_fields.count > 0);
  update();
}

// isVisibleTo() asks whether the swatch itself is hidden, so the getters also work while the strip
// or its window is not on screen.
QString CoverHitStrip::keywordText() const { return _keyword->isVisibleTo(this) ? _keywordText->text() : QString(); }
QString CoverHitStrip::meaningText() const { return _meaning->isVisibleTo(this) ? _meaningText->text() : QString(); }
QString CoverHitStrip::positionText() const { return _position->isVisibleTo(this) ? _position->text() : QString(); }

void CoverHitStrip::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.fillRect(rect(), theme.surface);
  p.fillRect(QRect(0, height() - 1, width(), 1), theme.outline);
}
