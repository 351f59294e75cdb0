/*
 * Shows one peek at a time as a content widget that is built anew under a grab handle that stays.
 * setFields() compares the new fields with the shown ones and calls _rebuild() when a difference
 * would change the widgets; a switch between narrow and wide window does the same. _rebuild()
 * picks the body for the peek's kind, and the bodies share _header() and, for lists, _noteList()
 * and _noteRow(). An event filter on the card and its content follows the closing swipe. The
 * getters at the end find widgets by type or object name, so the names set while building must
 * stay in step with them.
 */
#include "app/widgets/cover_peek_card.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/util/appearance_fonts.h"
#include "app/util/count_texts.h"
#include "app/util/cover_window_forms.h"
#include "app/util/note_graph.h"
#include "app/util/note_preview.h"
#include "app/util/shown_text.h"
#include "app/util/task_display.h"
#include "app/widgets/chip_flow.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/icon_tool_button.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/tag_chip.h"
#include "app/widgets/task_status_pill.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/window_size_watcher.h"

namespace {

constexpr int kPeekChipTags = 4;
constexpr int kPeekSnippetLength = 160;

// Style sheets read #AARRGGBB, so this form keeps the alpha that a plain name() would drop.
QString peekCss(const QColor& c) { return c.name(QColor::HexArgb); }

// The style hint lets Qt fall back to another monospace family if the named one is not available.
// Pixel sizes are whole numbers, so 12.5 becomes 13.
QFont peekMonoFont(double pixels, int weight) {
  QFont font(QString::fromLatin1(kShippedMonoFamily));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(qRound(pixels));
  font.setWeight(QFont::Weight(weight));
  return font;
}

// Never returns an empty string, which the letter badge of a row relies on. The controls go before
// the trim, so that spaces beside them are trimmed too.
QString peekTitle(const Note& note) {
  const QString title = withoutBidiControls(note.title).trimmed();
  return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

// Every dereference of note.status in the card is guarded by this test.
bool peekHasStatus(const Note& note) { return note.status && !note.status->isEmpty(); }

// The label lets mouse events through, so a press on the icon reaches the widget under it, such as
// a row's button.
QLabel* peekIconLabel(AppIcon icon, const QColor& color, int size, QWidget* parent) {
  auto* label = plainLabel(parent);
  label->setPixmap(iconPixmap(icon, color, size, parent->devicePixelRatioF()));
  label->setFixedSize(size, size);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// The small bar centred above a narrow card's content.
class PeekGrabHandle : public QWidget {
 public:
  using QWidget::QWidget;
  QSize sizeHint() const override { return QSize(36, 12); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(ThemeColors::current().muted(), 0.45));
    // Centred by the current width: a handle 336 wide starts its bar at 150.
    p.drawRoundedRect(QRectF((width() - 36) / 2.0, 2, 36, 4), 2, 2);
  }
};

}  // namespace

CoverPeekCard::CoverPeekCard(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("coverPeekCard"));
  // Without this the corners outside the rounded shape would be filled with the window background.
  setAttribute(Qt::WA_TranslucentBackground);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(18);
  shadow->setOffset(0, 3);
  shadow->setColor(QColor(0, 0, 0, 90));
  setGraphicsEffect(shadow);
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(14, 8, 10, 12);
  _column->setSpacing(0);
  _handle = new PeekGrabHandle(this);
  _handle->setObjectName(QStringLiteral("coverPeekGrabHandle"));
  _handle->setFixedHeight(12);
  _column->addWidget(_handle);
  // A resize that stays within the same form keeps the content, and with it the list's scroll
  // position.
  _window = new WindowSizeWatcher(this, [this] {
    if (_wasNarrow != narrow()) _rebuild();
  });
  // The card filters its own events too, which covers presses on its margins and those that
  // children ignore and pass up.
  installEventFilter(this);
  // Needs _column, _handle and _window to exist, as narrow() asks the watcher for the window's
  // size.
  _rebuild();
}

// The comparison must run before the move replaces _fields. Callbacks cannot be compared, but
// whether onOpen and onTag are given decides which buttons are built, so that much is checked.
// onClose and onPeekNote change no widget and are left out.
void CoverPeekCard::setFields(Fields fields) {
  // A redraw that shows the same peek keeps the card as it is (its list's scroll, the
  // row under the pointer); the actions are read when they run.
  const bool same = _content && fields.peek == _fields.peek && fields.tagSelected == _fields.tagSelected &&
                    bool(fields.onOpen) == bool(_fields.onOpen) && bool(fields.onTag) == bool(_fields.onTag);
  _fields = std::move(fields);
  if (!same) _rebuild();
}

// The attribute stops the mouse for the card and its children. A button can still be triggered
// from the keyboard, so the open and tag handlers test _locked themselves.
void CoverPeekCard::setLocked(bool locked) {
  _locked = locked;
  setAttribute(Qt::WA_TransparentForMouseEvents, locked);
}

bool CoverPeekCard::narrow() const { return isCoverPeekNarrow(_window->windowSize()); }

// A tag peek in a window 500 high may take 260. At 1000 its share would be 520, so the cap
// decides: 360, or 400 in a narrow window. A note peek gets a smaller share and lower caps.
int CoverPeekCard::maximumCardHeight(const CoverPeek& peek, const QSize& window) {
  const bool note = std::holds_alternative<CoverNotePeek>(peek);
  const bool small = isCoverPeekNarrow(window);
  const int cap = note ? (small ? 320 : 280) : (small ? 400 : 360);
  return qMin(int(window.height() * (note ? 0.42 : 0.52)), cap);
}

int CoverPeekCard::maximumCardHeight() const { return maximumCardHeight(_fields.peek, _window->windowSize()); }

// Wrapped or flowing content is taller when the card is narrower, so the layout is asked for this
// very width if any of its items depends on it. The method just reports a height; it resizes
// nothing.
int CoverPeekCard::cardHeight(int width) const {
  const int content = _column->hasHeightForWidth() ? _column->totalHeightForWidth(width) : _column->totalSizeHint().height();
  return qMin(content, maximumCardHeight());
}

// Five notes give 180. Eight would need 288, so from there on the cap of 260 holds and the list
// scrolls. No notes give 0.
int CoverPeekCard::listHeight(int notes) {
  const int rows = qMin(notes, kListedRows);
  return qMin(rows * kRowHeight + (notes > kListedRows ? kOverflowHeight : 0), kListMaxHeight);
}

void CoverPeekCard::_rebuild() {
  // Records the form being built, which the watcher's callback later compares with the current
  // one.
  _wasNarrow = narrow();
  _handle->setVisible(_wasNarrow);
  if (_content) {
    // A part of the old content may be the sender of the press that got here.
    _column->removeWidget(_content);
    // Hiding and detaching take the old content off the card at once, while the deletion waits for
    // the event loop, so a handler still running returns into a live object.
    _content->hide();
    _content->setParent(nullptr);
    _content->deleteLater();
  }
  // The last branch takes whatever is left, and std::get throws if that is not a cluster: a new
  // kind of peek needs its own branch here.
  if (const auto* note = std::get_if<CoverNotePeek>(&_fields.peek))
    _content = _noteBody(note->note);
  else if (const auto* tag = std::get_if<CoverTagPeek>(&_fields.peek))
    _content = _tagBody(*tag);
  else
    _content = _clusterBody(std::get<CoverClusterPeek>(_fields.peek));
  _content->setObjectName(QStringLiteral("coverPeekContent"));
  _column->addWidget(_content, 1);
  // Has to follow the build, because it reaches just the widgets that exist at this moment.
  _watchSwipes(_content);
  updateGeometry();
  update();
}

// Takes a title without a parent and returns a header without one; adding the header to a body's
// layout gives it an owner.
QWidget* CoverPeekCard::_header(AppIcon icon, QWidget* title) {
  const ThemeColors& theme = ThemeColors::current();
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(peekIconLabel(icon, theme.primary, 18, header), 0, Qt::AlignTop);
  title->setParent(header);
  // titleText() finds the title by this name, whichever body it is in.
  title->setObjectName(QStringLiteral("coverPeekTitle"));
  row->addWidget(title, 1);
  QToolButton* close = iconToolButton(header, AppIcon::close, theme.muted(), QStringLiteral("Close"),
                                      QStringLiteral("coverPeekClose"), 18, 28);
  connect(close, &QToolButton::clicked, this, [this] {
    if (_fields.onClose) _fields.onClose();
  });
  row->addWidget(close, 0, Qt::AlignTop);
  return header;
}

QWidget* CoverPeekCard::_noteBody(const Note& note) {
  const ThemeColors& theme = ThemeColors::current();
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* title = new ElidedLabel(peekMonoFont(14, 700), theme.onSurface, 2);
  title->setText(peekTitle(note));
  column->addWidget(_header(AppIcon::document, title));

  // The body may be absent and then counts as empty. The text is cut to length before the controls
  // are removed, so it can end up a little shorter than the limit.
  const QString snippet =
      withoutBidiControls(markdownSnippet(bodyAfterTitle(note.body.value_or(QString())), kPeekSnippetLength));
  // No label is made for an empty snippet, as it would still cost the column a spacing of 8.
  if (!snippet.isEmpty()) {
    auto* text = new ElidedLabel(peekMonoFont(12, 400), theme.muted(), 3, body);
    text->setObjectName(QStringLiteral("coverPeekSnippet"));
    text->setText(snippet);
    column->addWidget(text);
  }

  const QStringList tags = filingTags(note.tags);
  // The flow is made only if it will hold something, for the same reason of spacing.
  if (peekHasStatus(note) || !tags.isEmpty()) {
    auto* chips = new ChipFlow(6, 300, body);
    chips->setObjectName(QStringLiteral("coverPeekChips"));
    if (peekHasStatus(note)) new TaskStatusPill(*note.status, note.dueAt(), chips);
    // A note with six tags shows the first four; nothing marks the other two.
    for (qsizetype i = 0; i < qMin<qsizetype>(tags.size(), kPeekChipTags); ++i)
      new TagChip(QStringLiteral("#") + tags[i], chips);
    column->addWidget(chips);
  }

  if (_fields.onOpen) {
    auto* open = new QPushButton(QStringLiteral("Open"), body);
    open->setObjectName(QStringLiteral("coverPeekAction"));
    open->setCursor(Qt::PointingHandCursor);
    // Reads the callback at the click and not at the build, since setFields() may have replaced it
    // without a rebuild.
    connect(open, &QPushButton::clicked, this, [this] {
      if (!_locked && _fields.onOpen) _fields.onOpen();
    });
    column->addWidget(open, 0, Qt::AlignLeft);
  }
  return body;
}

QWidget* CoverPeekCard::_tagBody(const CoverTagPeek& peek) {
  const ThemeColors& theme = ThemeColors::current();
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  const QFont font = peekMonoFont(14, 700);
  auto* title = new ElidedLabel(font, theme.onSurface, 2);
  QTextCharFormat hash;
  hash.setForeground(theme.primary);
  hash.setFontWeight(900);
  QTextCharFormat parent;
  parent.setForeground(theme.muted());
  parent.setFontWeight(400);
  QTextCharFormat leaf;
  leaf.setForeground(theme.onSurface);
  leaf.setFontWeight(700);
  const QString tag = withoutBidiControls(peek.tag);
  // "work/client/acme" splits into a muted "work/client/" and a strong "acme". With no slash (-1)
  // or just a leading one (0) the whole tag is the leaf.
  const qsizetype slash = tag.lastIndexOf(u'/');
  QList<StyledRun> runs{{QStringLiteral("#"), hash}};
  if (slash >= 1) runs.append({tag.left(slash + 1), parent});
  runs.append({slash >= 1 ? tag.mid(slash + 1) : tag, leaf});
  title->setRuns(runs);
  column->addWidget(_header(AppIcon::tag, title));

  // Counts all the notes of the tag, also those beyond the rows listed.
  auto* count = plainLabel(CountTexts::plural(peek.notes.size(), QStringLiteral("note")), body);
  count->setObjectName(QStringLiteral("coverPeekCount"));
  count->setFont(uiFont(12));
  count->setStyleSheet(QStringLiteral("color: %1;").arg(peekCss(theme.muted())));
  column->addWidget(count);

  if (!peek.notes.isEmpty()) {
    // Without a tag action an empty function is passed, which makes the overflow row a plain
    // label. The lambda is wrapped in std::function because both sides of the choice need one
    // type.
    column->addWidget(_noteList(peek.notes, _fields.onTag ? std::function<void()>([this] {
      if (!_locked && _fields.onTag) _fields.onTag();
    })
                                                          : std::function<void()>()),
                      1);
  } else {
    auto* none = plainLabel(QStringLiteral("No notes on this tag"), body);
    none->setObjectName(QStringLiteral("coverPeekEmpty"));
    none->setFont(uiFont(12.5));
    none->setStyleSheet(QStringLiteral("color: %1;").arg(peekCss(theme.muted())));
    column->addWidget(none);
  }

  // The same callback serves both texts; tagSelected changes just the wording. The button shares
  // its object name with the note's "Open", which is unambiguous because a card holds one body at
  // a time.
  if (_fields.onTag) {
    auto* filter = new QPushButton(_fields.tagSelected ? QStringLiteral("Show all tags") : QStringLiteral("Show only this tag"), body);
    filter->setObjectName(QStringLiteral("coverPeekAction"));
    filter->setProperty("corvelRole", QStringLiteral("outlined"));
    filter->setCursor(Qt::PointingHandCursor);
    connect(filter, &QPushButton::clicked, this, [this] {
      if (!_locked && _fields.onTag) _fields.onTag();
    });
    column->addWidget(filter, 0, Qt::AlignLeft);
  }
  return body;
}

// The count serves as the title, and there is no action button, so actionButton() returns null for
// a cluster.
QWidget* CoverPeekCard::_clusterBody(const CoverClusterPeek& peek) {
  const ThemeColors& theme = ThemeColors::current();
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* title = new ElidedLabel(peekMonoFont(14, 700), theme.onSurface, 1);
  title->setText(CountTexts::plural(peek.notes.size(), QStringLiteral("note")) + QStringLiteral(" here"));
  column->addWidget(_header(AppIcon::locationPin, title));
  column->addWidget(_noteList(peek.notes, {}), 1);
  return body;
}

// Lists at most kListedRows notes and sums up the rest in one row, a button if onOverflow is given
// and a label if not. For 15 notes that is 12 rows and "3 more".
QWidget* CoverPeekCard::_noteList(const QList<Note>& notes, std::function<void()> onOverflow) {
  const ThemeColors& theme = ThemeColors::current();
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("coverPeekList"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The rows follow the width of the view, so a long title is elided; with the horizontal bar off
  // it could not be scrolled to.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, #coverPeekRows { background: transparent; }"));
  auto* rows = new QWidget;
  rows->setObjectName(QStringLiteral("coverPeekRows"));
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const qsizetype shown = qMin<qsizetype>(notes.size(), kListedRows);
  // The first row gets no divider, as nothing stands above it.
  for (qsizetype i = 0; i < shown; ++i) column->addWidget(_noteRow(notes[i], i > 0));
  const int hidden = int(notes.size() - shown);
  if (hidden > 0) {
    const QString more = QString::number(hidden) + QStringLiteral(" more");
    QWidget* overflow = nullptr;
    const QString rowStyle = QStringLiteral("background: transparent; border: none; border-top: 1px solid %1;"
                                            " padding: 0 4px; color: %2;");
    if (onOverflow) {
      auto* button = new QPushButton(more + QStringLiteral(". Show only this tag"), rows);
      button->setCursor(Qt::PointingHandCursor);
      // The inner arg() fills in the colours first, and the finished declarations then take the
      // place of %1 in the button's rule.
      button->setStyleSheet(QStringLiteral("QPushButton { %1 text-align: left; }")
                                .arg(rowStyle.arg(peekCss(withAlpha(theme.outline, 0.5)), peekCss(theme.primary))));
      connect(button, &QPushButton::clicked, this, onOverflow);
      overflow = button;
    } else {
      auto* label = plainLabel(more, rows);
      label->setStyleSheet(rowStyle.arg(peekCss(withAlpha(theme.outline, 0.5)), peekCss(theme.muted())));
      overflow = label;
    }
    overflow->setObjectName(QStringLiteral("coverPeekOverflow"));
    overflow->setFixedHeight(kOverflowHeight);
    overflow->setFont(uiFont(12));
    column->addWidget(overflow);
  }
  // Takes up spare height, so that a few rows stay at the top and are not spread out.
  column->addStretch(1);
  // Set once the layout is filled; the scroll area owns the rows from here on.
  scroll->setWidget(rows);
  const int height = listHeight(int(notes.size()));
  scroll->setMaximumHeight(height);
  // The list may shrink to two rows when the card is at its maximum height: five notes take
  // between 72 and 180. A single note has 36 for both limits.
  scroll->setMinimumHeight(qMin(height, 2 * kRowHeight));
  scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  return scroll;
}

// The row is a button with labels laid out inside it. It has no text of its own, so the accessible
// name carries the title.
QWidget* CoverPeekCard::_noteRow(const Note& note, bool divided) {
  const ThemeColors& theme = ThemeColors::current();
  auto* row = new QPushButton;
  row->setObjectName(QStringLiteral("coverPeekRow"));
  row->setAccessibleName(peekTitle(note));
  row->setCursor(Qt::PointingHandCursor);
  row->setFixedHeight(kRowHeight);
  // The selector names the button, because bare declarations would also apply to the labels inside
  // it. The divider's colour is filled in before it is inserted as %1.
  row->setStyleSheet(QStringLiteral("QPushButton#coverPeekRow { background: transparent; border: none; %1 }"
                                    "QPushButton#coverPeekRow:hover { background: %2; }")
                         .arg(divided ? QStringLiteral("border-top: 1px solid %1;").arg(peekCss(withAlpha(theme.outline, 0.5)))
                                      : QString(),
                              peekCss(withAlpha(theme.onSurface, 0.05))));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(2, 0, 4, 0);
  line->setSpacing(8);

  auto* badge = plainLabel(row);
  badge->setObjectName(QStringLiteral("coverPeekBadge"));
  badge->setFixedSize(22, 22);
  badge->setAlignment(Qt::AlignCenter);
  // Badge, icons and title all let the mouse through, so the button gets the hover and the click
  // over its whole area.
  badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; color: %2;")
                           .arg(peekCss(withAlpha(theme.primary, 0.16)), peekCss(theme.primary)));
  // A note with a status shows a check mark, any other the first letter of its title: "groceries"
  // gives "G".
  if (peekHasStatus(note)) {
    badge->setPixmap(iconPixmap(AppIcon::checkCircleOutlined, theme.primary, 14, row->devicePixelRatioF()));
  } else {
    badge->setFont(uiFont(11.5, 800));
    badge->setText(peekTitle(note).left(1).toUpper());
  }
  line->addWidget(badge);
  if (note.pinned) {
    QLabel* pin = peekIconLabel(AppIcon::leafFilled, theme.primary, 13, row);
    pin->setObjectName(QStringLiteral("coverPeekPinned"));
    line->addWidget(pin);
  }
  auto* title = new ElidedLabel(peekMonoFont(12.5, 600), theme.onSurface, 1, row);
  title->setObjectName(QStringLiteral("coverPeekRowTitle"));
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  title->setText(peekTitle(note));
  line->addWidget(title, 1, Qt::AlignVCenter);
  if (peekHasStatus(note)) {
    QLabel* status = peekIconLabel(taskStatusIcon(*note.status), taskStatusColor(*note.status), 15, row);
    status->setObjectName(QStringLiteral("coverPeekRowStatus"));
    line->addWidget(status);
  }
  // The note is captured by value, because the callback may lead to setFields(), which replaces
  // the list this reference points into.
  connect(row, &QPushButton::clicked, this, [this, note] {
    if (_fields.onPeekNote) _fields.onPeekNote(note);
  });
  return row;
}

// A button keeps the presses it accepts, so a filter on the card alone would miss swipes that
// start on a row. The handle is outside the content, but the presses it ignores go up to the card.
void CoverPeekCard::_watchSwipes(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

// Keeps the last two pointer samples and, at the release, works out the downward speed from them.
// Events pass on to their widgets, except for the release that closes the card.
bool CoverPeekCard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        _swiping = true;
        // Both samples start at the press, so a swipe with a single move, or none, still has a
        // start to measure from.
        _prevPos = _lastPos = mouse->globalPosition();
        _prevTime = _lastTime = mouse->timestamp();
      } else if (_swiping && event->type() == QEvent::MouseMove) {
        // The same event reaches each widget it passes on its way up: count it once.
        if (mouse->timestamp() == _lastTime && mouse->globalPosition() == _lastPos) break;
        _prevPos = _lastPos;
        _prevTime = _lastTime;
        _lastPos = mouse->globalPosition();
        _lastTime = mouse->timestamp();
      } else if (_swiping && event->type() == QEvent::MouseButtonRelease) {
        // Cleared at the first delivery, so the same release arriving at a parent widget is not
        // judged again.
        _swiping = false;
        const QPointF end = mouse->globalPosition();
        const quint64 at = mouse->timestamp();
        // The speed of the last stretch: from the sample before the last one that moved.
        const bool moved = end != _lastPos && at > _lastTime;
        // Take samples at y 100, 1000 ms and y 110, 1010 ms. A release at y 116, 1020 ms is
        // measured from the last one: 6 pixels in 10 ms, or 600 per second, which closes. A
        // release still at y 110, 1020 ms is measured from the one before: 10 in 20 ms, or 500,
        // which closes too. After a rest until 1110 ms the speed is about 91 and the card stays.
        const QPointF from = moved ? _lastPos : _prevPos;
        const quint64 since = moved ? _lastTime : _prevTime;
        const double dt = double(at - since) / 1000.0;
        // A press and release with the same timestamp count as no speed, which avoids dividing by
        // zero. Upward swipes come out negative and never pass the limit.
        const double speed = dt > 0 ? (end.y() - from.y()) / dt : 0;
        if (narrow() && speed > kCloseSwipeSpeed && !_locked && _fields.onClose) {
          _fields.onClose();
          // Swallows the release, so that the button under the pointer does not take the swipe for
          // a click as well.
          return true;
        }
      }
      break;
    }
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

void CoverPeekCard::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The inset of half a pixel puts the one-pixel outline on whole pixels and keeps it inside the
  // card.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p.fillPath(shape, withAlpha(theme.surface, 0.97));
  p.setPen(QPen(withAlpha(theme.outline, 0.6), 1));
  p.drawPath(shape);
}

QString CoverPeekCard::titleText() const {
  auto* title = _content ? _content->findChild<ElidedLabel*>(QStringLiteral("coverPeekTitle")) : nullptr;
  return title ? title->text() : QString();
}

// Holds at most kListedRows widgets; the overflow row has another name and is not among them.
QList<QWidget*> CoverPeekCard::noteRows() const {
  QList<QWidget*> rows;
  if (!_content) return rows;
  for (QPushButton* b : _content->findChildren<QPushButton*>(QStringLiteral("coverPeekRow"))) rows.append(b);
  return rows;
}

// Null when the peek has no list or all its notes are listed.
QWidget* CoverPeekCard::overflowRow() const {
  return _content ? _content->findChild<QWidget*>(QStringLiteral("coverPeekOverflow")) : nullptr;
}

// Tries the two forms that _noteList() builds. Casting a null row gives null, so a card without an
// overflow row returns an empty text.
QString CoverPeekCard::overflowText() const {
  QWidget* row = overflowRow();
  if (auto* label = qobject_cast<QLabel*>(row)) return label->text();
  if (auto* button = qobject_cast<QPushButton*>(row)) return button->text();
  return QString();
}

// Chips are built for note peeks alone, so the other kinds give an empty list.
QStringList CoverPeekCard::chipLabels() const {
  QStringList labels;
  if (!_content) return labels;
  for (TagChip* chip : _content->findChildren<TagChip*>()) labels.append(chip->label());
  return labels;
}

bool CoverPeekCard::hasStatusPill() const { return _content && _content->findChild<TaskStatusPill*>(); }

QPushButton* CoverPeekCard::actionButton() const {
  return _content ? _content->findChild<QPushButton*>(QStringLiteral("coverPeekAction")) : nullptr;
}
