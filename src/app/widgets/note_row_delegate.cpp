/*
 * Works out row heights and paints the cards. sizeHint() answers with one of two cached heights,
 * while paint() draws divider and swipe background, then hands the shifted card to paintCard() for
 * text, marks, thumbnails and pill. Both sides add up the same fonts, gaps and line heights, so a
 * change to one needs the same change in the other. The view supplies the text step and the swipe
 * offset. dragChip() stands apart and renders the picture that follows the pointer during a drag.
 */
#include "app/widgets/note_row_delegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

#include "app/models/text_style.h"
#include "app/state/app_appearance.h"
#include "app/state/note_list_model.h"
#include "app/util/note_row_text.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/highlight_matches.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/note_list_view.h"
#include "app/widgets/note_row_text_layouts.h"
#include "app/widgets/note_thumbnails.h"
#include "app/widgets/task_status_pill.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/widgets_layout.h"

namespace {
// Measured once, from a sample pill, and kept for the rest of the run; the row height assumes this
// height whatever the status.
int pillHeight() {
  static const int h = TaskStatusPill(QStringLiteral("todo"), std::nullopt).sizeHint().height();
  return h;
}

QColor secondaryContainer(const ThemeColors& theme) {
  // The primary colour at 16 % over the surface.
  const QColor a = theme.surface, b = theme.primary;
  const double t = 0.16;
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t);
}

// Fills a square and cuts off what sticks out evenly on both sides. A 200 x 100 image for side 50
// at a ratio of 2 needs 100 device pixels: it stays 200 x 100 and is cut from x = 50. Setting the
// ratio on the result makes it draw at 50 logical pixels again.
QImage coverCrop(const QImage& image, int side, qreal dpr) {
  const int px = qRound(side * dpr);
  QImage scaled = image.scaled(px, px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  QImage out = scaled.copy((scaled.width() - px) / 2, (scaled.height() - px) / 2, px, px);
  out.setDevicePixelRatio(dpr);
  return out;
}
}  // namespace

NoteRowDelegate::NoteRowDelegate(NoteListView* view, NoteThumbnails* thumbnails)
    : QStyledItemDelegate(view),
      _view(view),
      _thumbnails(thumbnails),
      _pill(new TaskStatusPill(QString(), {})),
      _textLayouts(std::make_unique<NoteRowTextLayouts>()) {
  // Another appearance may change the cards' fonts and so their heights.
  followTheme(this, [this] { _heightsStep = -1; });
}

// The pill is a widget without a parent, so nothing else deletes it.
NoteRowDelegate::~NoteRowDelegate() { delete _pill; }

namespace {
// The appearance's note style over a text of the card: its family and letter spacing
// (sizes keep their fractions).
TextStyle noteStyle(double pixels, int weight, double spacing, double height) {
  TextStyle base;
  base.fontSize = pixels;
  base.fontWeight = weight;
  // A spacing of 0 is left unset instead of being passed on as an explicit zero.
  if (spacing != 0) base.letterSpacing = spacing;
  base.height = height;
  return AppAppearance::instance().value().noteStyle(base);
}

// The size and weight come from uiFont(); the appearance replaces only the family, with its
// fallbacks behind it, and the letter spacing. The line height passed along is not used here.
QFont noteFont(double pixels, int weight, double spacing = 0) {
  QFont font = uiFont(pixels, weight, spacing);
  const TextStyle style = noteStyle(pixels, weight, spacing, 1.25);
  if (style.fontFamily) font.setFamilies(QStringList{*style.fontFamily} + style.fontFamilyFallback);
  if (style.letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *style.letterSpacing);
  return font;
}

// The style's height is a factor on the font size: at step 0.5 the text is 13 pixels, and a factor
// of 1.4 would give lines of 18.2. Without one the layout constant applies.
double previewLineHeight(double step) {
  const double pixels = 12.5 + step;
  return pixels * noteStyle(pixels, 400, 0, WidgetsLayout::kRowPreviewLineHeight)
                      .height.value_or(WidgetsLayout::kRowPreviewLineHeight);
}
}  // namespace

QFont NoteRowDelegate::titleFont(double step) { return noteFont(14.5 + step, 700, -0.2); }
QFont NoteRowDelegate::previewFont(double step) { return noteFont(12.5 + step, 400); }
QFont NoteRowDelegate::dateFont() { return noteFont(11, 400); }

// The tallest content a row of this kind can have, whether or not it has a preview or images; this
// is why two heights are enough for the whole list. Fractions are rounded up so that text is not
// cut. The last pixel belongs to the divider, which paint() draws at the row's bottom.
int NoteRowDelegate::rowHeight(bool task, double step) {
  const int title = qCeil(QFontMetricsF(titleFont(step)).height());
  const int preview = qCeil(previewLineHeight(step) * WidgetsLayout::kRowPreviewLines);
  int text = title + WidgetsLayout::kRowTitleToPreview + preview;
  if (task) text += WidgetsLayout::kRowPreviewToPill + pillHeight();
  return qMax(text, WidgetsLayout::kRowThumbSide) + 2 * WidgetsLayout::kRowPadV +
         2 * WidgetsLayout::kRowCardInsetV + 1;  // the divider
}

QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cast is unchecked: the view must hold the NoteListModel directly, and a proxy model in
  // between would break this, paint() and paintCard().
  const auto* model = static_cast<const NoteListModel*>(index.model());
  // Asked of every row at a layout: read without the row's contents.
  const bool task = model->isTaskRow(index.row());
  // Asked once per row at every layout: the two heights are worked out once per step.
  const double step = _view->textStep();
  if (step != _heightsStep) {
    _heights[0] = rowHeight(false, step);
    _heights[1] = rowHeight(true, step);
    _heightsStep = step;
  }
  return QSize(option.rect.width(), _heights[task ? 1 : 0]);
}

// Thumbnails overlap, so each one after the first widens the stack by one step only: three take
// two steps and one full side. No thumbnails give an invalid size.
QSize NoteRowDelegate::thumbStackSize(int n) {
  n = qBound(0, n, WidgetsLayout::kRowMaxThumbs);
  if (n == 0) return QSize();
  return QSize((n - 1) * WidgetsLayout::kRowThumbStep + WidgetsLayout::kRowThumbSide,
               WidgetsLayout::kRowThumbSide);
}

// Position 0 is the full-size square at the right edge; later ones lie further left, shrink by a
// fixed amount each and stay vertically centred. With three, position 0 starts two steps in and
// position 2 at 0.
QRect NoteRowDelegate::thumbRect(int position, int n) {
  n = qBound(1, n, WidgetsLayout::kRowMaxThumbs);
  const int side = WidgetsLayout::kRowThumbSide - WidgetsLayout::kRowThumbShrink * position;
  return QRect((n - 1 - position) * WidgetsLayout::kRowThumbStep, (WidgetsLayout::kRowThumbSide - side) / 2,
               side, side);
}

void NoteRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = static_cast<const NoteListModel*>(index.model());
  const Note& note = model->noteAt(index.row());
  const ThemeColors& theme = ThemeColors::current();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect row = option.rect;

  // The one-pixel divider under every row but the last.
  if (index.row() < model->rowCount() - 1) {
    // bottom() is the row's last pixel line, which the extra 1 in rowHeight() reserves and the
    // card below leaves out.
    p->fillRect(QRect(row.left() + WidgetsLayout::kRowPadH, row.bottom(),
                      row.width() - 2 * WidgetsLayout::kRowPadH, 1),
                withAlpha(theme.outline, 0.35));
  }
  QRect card = row.adjusted(WidgetsLayout::kRowCardInsetH, WidgetsLayout::kRowCardInsetV,
                            -WidgetsLayout::kRowCardInsetH, -WidgetsLayout::kRowCardInsetV - 1);

  const double offset = _view->swipeOffsetFor(note.id);
  if (offset != 0) {
    // A positive offset moves the card to the right and uncovers its left side, so the icon goes
    // there; a negative one puts it on the right.
    const SwipeDirection dir = offset > 0 ? SwipeDirection::startToEnd : SwipeDirection::endToStart;
    if (const auto look = _view->swipeBackgroundFor(note, dir)) {
      p->setPen(Qt::NoPen);
      p->setBrush(look->tint);
      p->drawRoundedRect(QRectF(card), 8, 8);
      const int icon = 22;
      const int x = offset > 0 ? card.left() + 20 : card.right() - 20 - icon;
      paintIcon(*p, QRectF(x, card.center().y() - icon / 2.0, icon, icon), look->icon, look->iconColor);
    }
    // Only the card moves; the background has been drawn at its resting place.
    card.translate(qRound(offset), 0);
    // The card covers its background while it slides.
    p->setPen(Qt::NoPen);
    p->setBrush(theme.surface);
    p->drawRoundedRect(QRectF(card), 8, 8);
  }
  paintCard(p, card, index, option.state & QStyle::State_MouseOver);
  p->restore();
}

// Lays everything out from `card`, so the whole content moves with a swipe. The thumbnails and the
// date are placed from the right first, and the title and preview get the width that is left.
void NoteRowDelegate::paintCard(QPainter* p, const QRect& card, const QModelIndex& index,
                                bool hovered) const {
  const auto* model = static_cast<const NoteListModel*>(index.model());
  const Note& note = model->noteAt(index.row());
  const NoteListModel::RowTexts& texts = model->texts(index.row());
  const ThemeColors& theme = ThemeColors::current();
  const bool selected = model->data(index, NoteListModel::SelectedRole).toBool();
  const double step = _view->textStep();

  if (selected) {
    p->setPen(Qt::NoPen);
    p->setBrush(secondaryContainer(theme));
    p->drawRoundedRect(QRectF(card), 8, 8);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(card), 8, 8);
    p->save();
    // The clip gives the 3-pixel bar the card's rounded left corners; without it the bar would
    // stick out of them.
    p->setClipPath(clip);
    p->fillRect(QRect(card.left(), card.top(), 3, card.height()), theme.primary);
    p->restore();
  } else if (hovered) {
    p->setPen(Qt::NoPen);
    p->setBrush(withAlpha(theme.onSurface, 0.04));
    p->drawRoundedRect(QRectF(card), 8, 8);
  }

  // The card is already inset from the row, so only the rest of the padding is added: the content
  // begins kRowPadH from the row's edge, in line with the divider.
  const QRect inner =
      card.adjusted(WidgetsLayout::kRowPadH - WidgetsLayout::kRowCardInsetH, WidgetsLayout::kRowPadV,
                    -(WidgetsLayout::kRowPadH - WidgetsLayout::kRowCardInsetH), -WidgetsLayout::kRowPadV);
  int textRight = inner.right();
  const int thumbs = int(qMin<qsizetype>(texts.thumbs.size(), WidgetsLayout::kRowMaxThumbs));
  if (thumbs > 0) {
    const QSize stack = thumbStackSize(thumbs);
    // QRect::right() is left + width - 1, hence the + 1: with a right edge of 299 and a stack 60
    // wide it starts at 240 and ends exactly at 299.
    const QRect stackRect(inner.right() - stack.width() + 1, inner.center().y() - stack.height() / 2,
                          stack.width(), stack.height());
    paintThumbs(p, stackRect, texts.thumbs.mid(0, thumbs));
    textRight = stackRect.left() - WidgetsLayout::kRowThumbGap;
  }

  // First line: marks, title, date.
  const QFont tFont = titleFont(step);
  const QFontMetricsF tfm(tFont);
  const double titleH = std::ceil(tfm.height());
  int x = inner.left();
  const double lineMid = inner.top() + titleH / 2;
  QList<AppIcon> marks;
  if (note.pinned) marks << AppIcon::leafFilled;
  if (note.published) marks << AppIcon::globe;
  if (model->isShared(index.row())) marks << AppIcon::group;
  for (AppIcon mark : marks) {
    paintIcon(*p,
              QRectF(x, lineMid - WidgetsLayout::kRowMarkSize / 2.0, WidgetsLayout::kRowMarkSize,
                     WidgetsLayout::kRowMarkSize),
              mark, theme.primary);
    // Each mark pushes the title to the right, so a note without marks starts its title at the
    // edge.
    x += WidgetsLayout::kRowMarkSize + WidgetsLayout::kRowMarkGap;
  }
  const QFont dFont = dateFont();
  const QFontMetricsF dfm(dFont);
  const double dateW = std::ceil(dfm.horizontalAdvance(texts.date));
  p->setFont(dFont);
  p->setPen(theme.muted());
  p->drawText(QRectF(textRight - dateW, inner.top(), dateW + 1, titleH), Qt::AlignRight | Qt::AlignVCenter,
              texts.date);
  // Marks and date can use up a narrow row; the title then gets no width instead of a negative
  // one.
  const double titleW = qMax(0.0, textRight - dateW - WidgetsLayout::kRowDateGap - x);
  QTextCharFormat titleBase;
  titleBase.setForeground(theme.onSurface);
  _textLayouts->draw(p, QPointF(x, inner.top()), titleW,
                     highlightMatches(texts.title, model->query(), titleBase, theme), tFont, titleH, 1);

  // The preview under it.
  const QFont pFont = previewFont(step);
  const double lineH = previewLineHeight(step);
  // The same sum as in rowHeight(): title, gap, then the preview lines.
  const double previewTop = inner.top() + titleH + WidgetsLayout::kRowTitleToPreview;
  QTextCharFormat previewBase;
  previewBase.setForeground(theme.muted());
  _textLayouts->draw(p, QPointF(inner.left(), previewTop), textRight - inner.left(),
                     highlightMatches(texts.preview, model->query(), previewBase, theme), pFont, lineH,
                     WidgetsLayout::kRowPreviewLines);

  // The task's status and due time.
  if (note.status && !note.status->isEmpty()) {
    // One pill widget serves all rows: it is filled, resized and rendered for each in turn. The
    // room below the preview comes from isTaskRow() in sizeHint(), so that has to hold for the
    // rows that get here.
    _pill->setTask(*note.status, note.dueAt());
    _pill->resize(_pill->sizeHint());
    // Counts all preview lines even if the text is shorter, so pills sit at the same height in
    // every task row.
    const int top =
        qRound(previewTop + WidgetsLayout::kRowPreviewLines * lineH + WidgetsLayout::kRowPreviewToPill);
    p->save();
    p->translate(inner.left(), top);
    // DrawChildren alone leaves out the widget's window background, so the card's colour stays
    // visible around the pill.
    _pill->render(p, QPoint(), QRegion(), QWidget::DrawChildren);
    p->restore();
  }
}

void NoteRowDelegate::paintThumbs(QPainter* p, const QRect& stack, const QStringList& addresses) const {
  const ThemeColors& theme = ThemeColors::current();
  const int n = int(addresses.size());
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  // From the back to the front: the first image lies on top.
  for (int i = n - 1; i >= 0; --i) {
    const QRect square = thumbRect(i, n).translated(stack.topLeft());
    // A missing image is painted later: imageReady makes the view repaint.
    const QImage* image = _thumbnails ? _thumbnails->image(addresses[i]) : nullptr;
    if (!image) continue;  // still loading, or failed: the square stays empty
    if (i > 0) {
      p->setPen(QPen(theme.surface, 1.5));
      p->setBrush(Qt::NoBrush);
      // The outline sets a rear image off from its surroundings. Moving it out by 0.75, half the
      // pen's width, keeps it just outside the square.
      p->drawRoundedRect(QRectF(square).adjusted(-0.75, -0.75, 0.75, 0.75), 8, 8);
    }
    QPainterPath clip;
    clip.addRoundedRect(QRectF(square), 7, 7);
    p->save();
    p->setClipPath(clip);
    // Cropped for the device's pixel ratio, so images stay sharp on dense screens.
    p->drawImage(square.topLeft(), coverCrop(*image, square.width(), dpr));
    p->restore();
  }
}

// Builds the picture at the given pixel ratio, with a transparent margin of kRowChipShadow on each
// side; startLongPressDrag() adds the same margin to its hot spot.
QPixmap NoteRowDelegate::dragChip(const Note& note, qreal dpr) {
  const ThemeColors& theme = ThemeColors::current();
  const QFont font = uiFont(13, 700);
  const QFontMetrics fm(font);
  const QString title = fm.elidedText(noteRowTitle(note), Qt::ElideRight, 200);
  const int shadow = WidgetsLayout::kRowChipShadow;
  // From left to right: 10 of padding, a 15-pixel icon, a gap of 6, the title and 12 of padding.
  // The text therefore starts at 31, the offset used when it is drawn below.
  const QSize content(10 + 15 + 6 + fm.horizontalAdvance(title) + 12, qMax(15, fm.height()) + 14);
  // The size is in device pixels; once the ratio is set, the painter works in logical ones.
  QPixmap pm((content + QSize(2 * shadow, 2 * shadow)) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF chip(shadow, shadow, content.width(), content.height());
  // A soft shadow: a few widening translucent outlines.
  for (int i = shadow; i > 0; i -= 2) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 10));
    // Each pass is smaller than the one before, so the layers add up and are darkest next to the
    // chip. At i = 4 the shape grows by 2 on each side, has a radius of 10 and sits 2 pixels
    // lower, as if lit from above.
    p.drawRoundedRect(chip.adjusted(-i / 2.0, -i / 2.0 + 2, i / 2.0, i / 2.0 + 2), 8 + i / 2.0, 8 + i / 2.0);
  }
  p.setBrush(secondaryContainer(theme));
  p.drawRoundedRect(chip, 8, 8);
  paintIcon(p, QRectF(chip.left() + 10, chip.center().y() - 7.5, 15, 15), AppIcon::tag, theme.primary);
  p.setFont(font);
  p.setPen(theme.onSurface);
  p.drawText(QRectF(chip.left() + 31, chip.top(), fm.horizontalAdvance(title) + 2, chip.height()),
             Qt::AlignLeft | Qt::AlignVCenter, title);
  return pm;
}
