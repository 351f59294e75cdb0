/*
 * Builds the "Note info" card and opens it in a modal layer. showNoteInfoPopup() creates the card,
 * hands it to the layer and then stores the layer in the card, which open() and close() depend on.
 * The constructor decides once, from the optionals and callbacks in the inputs, which rows exist
 * and which can be clicked. Edits go out through those callbacks after the card has closed itself,
 * so their notices appear in the host's notice area.
 */
#include "app/screens/editor/note_info_popup.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/screens/editor/editor_layout.h"
#include "app/screens/editor/note_index_section.h"
#include "app/screens/editor/note_info_row.h"
#include "app/util/futures.h"
#include "app/util/note_info_text.h"
#include "app/util/popup_placement.h"
#include "app/util/time_utils.h"
#include "app/widgets/date_picker_dialog.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

// Rows appear in the order they are added here. An empty optional or callback either drops its row
// or leaves it as plain text.
NoteInfoCard::NoteInfoCard(QWidget* host, NoteInfoInputs inputs, QWidget* parent)
    : QFrame(parent), _host(host), _in(std::move(inputs)) {
  setObjectName(QStringLiteral("noteInfoCard"));
  setAttribute(Qt::WA_TranslucentBackground);
  const ThemeColors& theme = ThemeColors::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 14, 0, 4);
  column->setSpacing(0);
  auto* heading = plainLabel(QStringLiteral("Note info"), this);
  heading->setFont(uiFont(15, 700));
  heading->setAlignment(Qt::AlignCenter);
  heading->setStyleSheet(QStringLiteral("color: %1;").arg(theme.onSurface.name()));
  column->addWidget(heading);
  column->addSpacing(12);
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(withAlpha(theme.outline, 0.7).name(QColor::HexArgb)));
  column->addWidget(divider);
  _rows = new QVBoxLayout;
  _rows->setSpacing(0);
  column->addLayout(_rows);

  const int words = noteWordCount(_in.body);
  const bool hasId = _in.noteId.has_value();
  const bool hasIndex = _in.indexStatus.has_value();

  const bool editCreated = bool(_in.setCreated);
  addRow(QStringLiteral("Created"),
         infoDateTimeText(_in.created) + (editCreated ? QStringLiteral("  ·  click to edit") : QString()), false,
         editCreated && _in.created ? std::function<void()>([this] { editDate(false); }) : std::function<void()>());
  addRow(QStringLiteral("Modified"), infoDateTimeText(_in.updated), false);
  // A place needs both coordinates to count. With a setLocation callback the section appears even
  // without them, so that a place can be added.
  if ((_in.latitude && _in.longitude) || _in.setLocation) {
    _location = new NoteLocationSection(host, _in.latitude, _in.longitude, _in.locationTime, _in.title,
                                        _in.setLocation, this);
    _rows->addWidget(_location);
    // NoteInfoRow draws its own hairline, but the location section is not one, so the rule under
    // it is added by hand.
    auto* rule = new QFrame(this);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(withAlpha(theme.outline, 0.5).name(QColor::HexArgb)));
    _rows->addWidget(rule);
  }
  if (hasId && _in.openBacklinks)
    addRow(QStringLiteral("Linked from"), linkedFromText(_in.backlinkCount), false, [this] {
      // The callback is copied to the stack first, because it lives in the card and closing may
      // destroy the card before the call is made.
      const auto openBacklinks = _in.openBacklinks;
      close();
      openBacklinks();
    });
  if (_in.published)
    addRow(QStringLiteral("Published"), infoDateTimeText(_in.published), false,
           _in.setPublished ? std::function<void()>([this] { editDate(true); }) : std::function<void()>());
  addRow(QStringLiteral("Words"), QString::number(words), false);
  addRow(QStringLiteral("Characters"), QString::number(noteCharacterCount(_in.body)), false);
  addRow(QStringLiteral("Reading time"), readingTimeText(noteReadingMinutes(words)), false);
  // The row that ends the card has no hairline: Tags for an unsaved note, Short ID for a saved one
  // without an index status. Otherwise the index section ends the card and settles this itself.
  addRow(QStringLiteral("Tags"), QString::number(_in.tagCount), !hasId);
  if (hasId) addRow(QStringLiteral("Short ID"), shortIdText(*_in.noteId), !hasIndex, [this] { copyShortId(); });
  if (hasIndex) {
    // The section reports through the host's notice area; without a host it gets an empty sink,
    // which it tests before use.
    _index = new NoteIndexSection(*_in.indexStatus, _in.reindex, _in.reextract,
                                  host ? NoticeArea::sinkFor(host) : NoticeSink(), this);
    _rows->addWidget(_index);
  }
}

// A row is clickable exactly when onTap is set, so that is read before the function is moved into
// the connection.
NoteInfoRow* NoteInfoCard::addRow(const QString& label, const QString& value, bool last, std::function<void()> onTap) {
  auto* row = new NoteInfoRow(label, value, bool(onTap), last, this);
  if (onTap) connect(row, &NoteInfoRow::clicked, this, std::move(onTap));
  _rows->addWidget(row);
  return row;
}

// Returns the first match. The search also covers rows nested in the sections, since
// findChildren() descends through all levels.
NoteInfoRow* NoteInfoCard::row(const QString& label) const {
  for (NoteInfoRow* r : rows())
    if (r->label() == label) return r;
  return nullptr;
}

QList<NoteInfoRow*> NoteInfoCard::rows() const { return findChildren<NoteInfoRow*>(); }

// The layer's placement function calls this to size the card, so the height has to come from the
// layout at the width given, not from the current size.
int NoteInfoCard::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

QSize NoteInfoCard::sizeHint() const {
  return QSize(EditorLayout::kInfoCardMaxWidth, heightForWidth(EditorLayout::kInfoCardMaxWidth));
}

// The relayout is queued so that the base class handles the layout request first and the new
// height is measured afterwards.
bool NoteInfoCard::event(QEvent* event) {
  // The sections change size while the card is open: place it again.
  if (event->type() == QEvent::LayoutRequest && _layer) QMetaObject::invokeMethod(_layer, &ModalLayer::relayout, Qt::QueuedConnection);
  return QFrame::event(event);
}

// The widget has a translucent background, so its rounded surface is painted here. The radius of
// 14 must match cornerRadius in showNoteInfoPopup().
void NoteInfoCard::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(theme.surface);
  p.drawRoundedRect(QRectF(rect()), 14, 14);
}

// False before setLayer() has been called and again as soon as the layer starts closing.
bool NoteInfoCard::open() const { return _layer && !_layer->isClosing(); }

void NoteInfoCard::close() {
  if (_layer) _layer->finish(std::nullopt);
}

void NoteInfoCard::notifyHost(const QString& text) {
  if (NoticeArea* area = NoticeArea::of(_host)) area->showNotice(Notice::plain(text));
}

// One path serves both dates; `publish` selects the value, callback, limits and texts.
void NoteInfoCard::editDate(bool publish) {
  const std::optional<QDateTime> current = publish ? _in.published : _in.created;
  const auto store = publish ? _in.setPublished : _in.setCreated;
  // Nothing can be edited without a date to start from and a callback to store the new one.
  if (!current || !store) return;
  const QDateTime local = current->toLocalTime();
  const QDate first = publish ? QDate(1990, 1, 1) : QDate(1970, 1, 1);
  // A publish date may lie up to 365 days ahead (31,536,000 seconds), a creation date one day
  // (86,400 seconds). The sum is made in UTC and then turned into a local day, as the picker works
  // in local days.
  const QDate last = publish ? currentUtc().addSecs(31'536'000).toLocalTime().date()
                             : currentUtc().addSecs(86'400).toLocalTime().date();
  QPointer<NoteInfoCard> self(this);
  QPointer<QWidget> host(_host);
  const QString help = publish ? QStringLiteral("Publish date") : QStringLiteral("Creation date");
  const QString done = publish ? QStringLiteral("Publish date updated") : QStringLiteral("Creation date updated");
  showDatePickerDialog(this, help, first, last, local.date(), [self, host, local, store, done](std::optional<QDate> day) {
    // A day picked after the card has closed is ignored.
    if (!day || !self || !self->open()) return;
    const QTime t = local.time();
    // The picker yields only a day, so the old local time is kept to the second: a note made at
    // 14:20:31.250 gets 14:20:31 on the new day.
    const QDateTime chosen(*day, QTime(t.hour(), t.minute(), t.second()), Qt::LocalTime);
    self->close();
    // The card is already closing, so the continuation is bound to the host, or to the application
    // if the host is gone. The success notice depends only on the captured values.
    Futures::then(Futures::guard<void>([&] { return store(chosen); }),
                  host.data() ? static_cast<QObject*>(host.data()) : qApp, [host, done](QFuture<void> f) {
                    try {
                      Futures::value(f);
                    } catch (...) {
                      return;  // the edit ends; the card has closed already
                    }
                    if (host)
                      if (NoticeArea* area = NoticeArea::of(host)) area->showNotice(Notice::plain(done));
                  });
  });
}

void NoteInfoCard::copyShortId() {
  if (!_in.noteId) return;
  QGuiApplication::clipboard()->setText(shortIdText(*_in.noteId));
  close();
  notifyHost(QStringLiteral("Short ID copied"));
}

// The card is made without a parent and handed to the layer. The caller gets the layer, while
// `done` runs on closing, whatever the reason.
ModalLayer* showNoteInfoPopup(QWidget* context, NoteInfoInputs inputs, std::function<void()> done) {
  auto* card = new NoteInfoCard(context, std::move(inputs));
  ModalLayer::Style style;
  style.barrier = QColor(0, 0, 0, qRound(0.12 * 255));
  style.label = QStringLiteral("Note info");
  style.shadow = QColor(0, 0, 0, qRound(0.30 * 255));
  style.shadowOffsetY = 6;
  style.shadowBlurRadius = 18;
  style.cornerRadius = 14;
  style.scaleCorner = Qt::TopRightCorner;
  style.startScale = 0.92;
  style.animationMs = 160;
  style.easing = QEasingCurve::OutCubic;
  // The placement function is kept by the layer and may be called when the card no longer exists;
  // the height is then 0.
  QPointer<NoteInfoCard> sizer(card);
  ModalLayer* layer = ModalLayer::open(
      context, card, style,
      [sizer](const QSize& window, const QSize&) {
        // Leaves 12 pixels at each side: a window 300 wide allows a card of at most 276, starting
        // at x = 12.
        const int width = qMin(EditorLayout::kInfoCardMaxWidth, window.width() - 24);
        // The card starts 56 from the top and keeps 12 free below, so a window 600 high allows
        // 532. The inner qMax keeps the limit from going negative in a window lower than 68.
        const int height = qMin(sizer ? sizer->heightForWidth(width) : 0, qMax(0, window.height() - 56 - 12));
        return keepInWindow(QRectF(window.width() - 12 - width, 56, width, height), QSizeF(window)).toRect();
      },
      [done = std::move(done)](std::optional<int>) {
        if (done) done();
      });
  // This has to follow ModalLayer::open(), which needs the finished card. Until then close() does
  // nothing and layout requests are not passed on.
  card->setLayer(layer);
  return layer;
}
