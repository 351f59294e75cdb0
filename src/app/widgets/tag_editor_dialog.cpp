/*
 * Shows a popup for editing the tags of a note: the present tags as chips, a text field, and lines
 * to click for suggestions or a new tag. The TagEditorState decides what is added, removed and
 * offered; the card passes input to it, tells the owner through two callbacks, and then rebuilds
 * chips and lines from the state. Each rebuild ends in contentChanged(), which the popup layer
 * answers by measuring and placing the card again. So every change must reach the state before
 * rebuild() runs.
 */
#include "app/widgets/tag_editor_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/util/popup_placement.h"
#include "app/widgets/chip_flow.h"
#include "app/widgets/glass_card.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/widgets_layout.h"

namespace {
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

// One tag on the note: "#" and the tag, and a close button that removes it.
QWidget* makeChip(const QString& tag, QWidget* parent, std::function<void()> onRemove) {
  const ThemeColors& theme = ThemeColors::current();
  // Themes without a valid container colour use the plain secondary colour.
  const QColor background = theme.secondaryContainer.isValid() ? theme.secondaryContainer : theme.secondary;
  auto* chip = new QFrame(parent);
  chip->setObjectName(QStringLiteral("tagChip"));
  // The selector names this frame, so the background and radius do not spread to the label and
  // button inside it.
  chip->setStyleSheet(QStringLiteral("QFrame#tagChip { background: %1; border-radius: 10px; }").arg(css(background)));
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(9, 3, 4, 3);
  row->setSpacing(2);
  auto* label = plainLabel(QStringLiteral("#") + tag, chip);
  label->setFont(uiFont(12.5, 600));
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(theme.primary)));
  row->addWidget(label);
  auto* close = new QPushButton(chip);
  close->setObjectName(QStringLiteral("removeTag"));
  close->setAccessibleName(QStringLiteral("Remove #") + tag);
  // Carries the bare tag, without the "#", so that a button can be matched to its tag.
  close->setProperty("tag", tag);
  close->setIcon(makeIcon(AppIcon::close, theme.muted(), 14));
  close->setIconSize(QSize(14, 14));
  close->setFixedSize(16, 16);
  close->setFlat(true);
  close->setCursor(Qt::PointingHandCursor);
  close->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  QObject::connect(close, &QPushButton::clicked, chip, std::move(onRemove));
  row->addWidget(close);
  return chip;
}

// Used for suggestions and for the line that creates a tag; the two differ only in text colour.
QPushButton* makeLine(const QString& text, const QColor& color, QWidget* parent) {
  auto* line = new QPushButton(text, parent);
  line->setObjectName(QStringLiteral("tagEditorLine"));
  line->setFont(uiFont(13));
  line->setCursor(Qt::PointingHandCursor);
  line->setStyleSheet(QStringLiteral("QPushButton { text-align: left; color: %1; background: transparent; border: none;"
                                     " border-radius: 6px; padding: 7px 8px; }"
                                     " QPushButton:hover { background: %2; }")
                          .arg(css(color), css(withAlpha(ThemeColors::current().onSurface, 0.07))));
  return line;
}
}  // namespace

// Builds the parts that last for the card's lifetime. The heading, the empty text and the field
// keep the colours read here, while chips and lines take the current ones at each rebuild.
TagEditorCard::TagEditorCard(TagEditorState state, TagCallback onAdd, TagCallback onRemove, QWidget* parent)
    : QWidget(parent), _state(std::move(state)), _onAdd(std::move(onAdd)), _onRemove(std::move(onRemove)) {
  setObjectName(QStringLiteral("tagEditorCard"));
  const ThemeColors& theme = ThemeColors::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(WidgetsLayout::kTagEditorInsetX, WidgetsLayout::kTagEditorInsetY, WidgetsLayout::kTagEditorInsetX,
                             WidgetsLayout::kTagEditorInsetY);
  column->setSpacing(0);
  auto* heading = plainLabel(QStringLiteral("Tags"), this);
  heading->setFont(uiFont(15, 700));
  heading->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.onSurface)));
  column->addWidget(heading);
  column->addSpacing(12);
  // The flow's width limit is the card's greatest width less the inset on both sides.
  _chips = new ChipFlow(WidgetsLayout::kTagEditorChipGap, WidgetsLayout::kTagEditorMaxWidth - 2 * WidgetsLayout::kTagEditorInsetX, this);
  column->addWidget(_chips);
  _empty = plainLabel(QStringLiteral("No tags yet."), this);
  _empty->setFont(uiFont(13));
  _empty->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.muted())));
  column->addWidget(_empty);
  column->addSpacing(14);
  _field = new QLineEdit(this);
  _field->setObjectName(QStringLiteral("tagEditorField"));
  _field->setPlaceholderText(QStringLiteral("Add a tag…"));
  _field->setAccessibleName(QStringLiteral("Add a tag"));
  _field->setFont(uiFont(13.5));
  _field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                       " padding: 3px 4px; }")
                            .arg(css(theme.onSurface), css(withAlpha(theme.onSurface, 0.05)),
                                 css(withAlpha(theme.outline, 0.7))));
  _field->addAction(makeIcon(AppIcon::add, theme.muted(), 18), QLineEdit::LeadingPosition);
  column->addWidget(_field);
  _lines = new QWidget(this);
  _linesLayout = new QVBoxLayout(_lines);
  _linesLayout->setContentsMargins(0, 6, 0, 0);
  _linesLayout->setSpacing(0);
  column->addWidget(_lines);
  // Runs on every keystroke. The field itself is not rebuilt, so the cursor and the focus stay
  // put.
  connect(_field, &QLineEdit::textChanged, this, [this](const QString& text) {
    _state.setInput(text);
    rebuild();
  });
  // Enter adds what is typed, not the first suggestion.
  connect(_field, &QLineEdit::returnPressed, this, [this] { add(_field->text()); });
  // Has to come last: it fills the chip flow, the empty text and the lines made above.
  rebuild();
}

QList<QPushButton*> TagEditorCard::chipCloseButtons() const {
  return _chips->findChildren<QPushButton*>(QStringLiteral("removeTag"));
}

// Walks the layout rather than the children, so lines that a rebuild has replaced but not yet
// deleted are not returned. Suggestions come first, the create line last.
QList<QPushButton*> TagEditorCard::lines() const {
  QList<QPushButton*> out;
  for (int i = 0; i < _linesLayout->count(); ++i)
    if (auto* b = qobject_cast<QPushButton*>(_linesLayout->itemAt(i)->widget())) out << b;
  return out;
}

int TagEditorCard::heightForWidth(int width) const {
  // Without a chip row shown (a note with no tags) nothing in the column wraps, and the
  // column's height for a width is not defined: its size hint's height is the height.
  // Measured as drawn: the lines' style sheet (their padding) counts only once polished.
  ensurePolished();
  QLayout* column = layout();
  // The layout's total heights include its margins, so the result is the full height of the card.
  return column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
}

bool TagEditorCard::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // The parts' sizes settle when their layouts run, after the rebuild that changed them:
  // the card is placed again for the height they take then.
  if (event->type() == QEvent::LayoutRequest) emit contentChanged();
  return handled;
}

QSize TagEditorCard::sizeHint() const {
  return QSize(WidgetsLayout::kTagEditorMaxWidth, heightForWidth(WidgetsLayout::kTagEditorMaxWidth));
}

// The state may turn the text down; then no value comes back and the owner is not told. The
// callback gets the tag as the state returned it, which need not equal the typed text.
void TagEditorCard::add(const QString& text) {
  const std::optional<QString> added = _state.add(text);
  if (added && _onAdd) _onAdd(*added);
  // Follows the state: the field is emptied only if the state has dropped its input, so a text the
  // state still holds stays there to be edited.
  if (_state.input().isEmpty() && !_field->text().isEmpty()) {
    // Without the blocker, clear() would send textChanged and run a whole rebuild just before the
    // one below.
    const QSignalBlocker block(_field);
    _field->clear();
  }
  rebuild();
}

void TagEditorCard::remove(const QString& tag) {
  // The owner hears the tag as the state returned it, not the one the chip carried.
  const QString removed = _state.remove(tag);
  if (_onRemove) _onRemove(removed);
  rebuild();
}

// Throws away all chips and lines and makes them anew from the state. Old widgets are hidden at
// once but deleted later, because a rebuild can be started by a click on one of them.
void TagEditorCard::rebuild() {
  const ThemeColors& theme = ThemeColors::current();
  // Direct children are the chips themselves; their labels and close buttons go with them.
  for (QWidget* w : _chips->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    w->hide();
    w->deleteLater();
  }
  for (const QString& tag : _state.tags()) {
    QWidget* chip = makeChip(tag, _chips, [this, tag] {
      // Later: the chip goes away with the rebuild this starts.
      QMetaObject::invokeMethod(this, [this, tag] { remove(tag); }, Qt::QueuedConnection);
    });
    // A child made after its parent is on screen stays hidden until it is shown.
    chip->show();
  }
  // Either the chips or the "No tags yet." text is visible, never both.
  _chips->setVisible(!_state.tags().isEmpty());
  _empty->setVisible(_state.tags().isEmpty());
  _chips->updateGeometry();
  // Gives the flow the height its new rows need at its present width, without waiting for the
  // layout. Before the card is on screen, as during construction, this is skipped.
  if (_chips->isVisible()) _chips->resize(_chips->width(), _chips->heightForWidth(_chips->width()));

  while (QLayoutItem* item = _linesLayout->takeAt(0)) {
    // Hidden at once: until it is deleted, an old line would be drawn under the new ones.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands over the layout item, and deleting that does not delete its widget, which is
    // dealt with above.
    delete item;
  }
  for (const QString& suggestion : _state.suggestionLines()) {
    QPushButton* line = makeLine(QStringLiteral("#") + suggestion, theme.primary, _lines);
    // A direct call works here, unlike for the chips, as the clicked line outlives the click:
    // rebuild() only schedules its deletion.
    connect(line, &QPushButton::clicked, this, [this, suggestion] { add(suggestion); });
    _linesLayout->addWidget(line);
  }
  // The state gives no text when there is nothing to create, and then the line is left out.
  if (const auto create = _state.createLine()) {
    QPushButton* line = makeLine(*create, theme.muted(), _lines);
    // Reads the input at the time of the click instead of using the line's caption, which is text
    // for display.
    connect(line, &QPushButton::clicked, this, [this] { add(_state.input()); });
    _linesLayout->addWidget(line);
  }
  // Hiding the empty container also removes its 6 px top margin from the column.
  _lines->setVisible(_linesLayout->count() > 0);
  updateGeometry();
  emit contentChanged();
}

// Opens the editor near the window's bottom right corner. The tag callbacks run as changes are
// made, so closing saves nothing; `done` only tells that the popup has ended.
ModalLayer* showTagEditor(QWidget* context, TagEditorCard::TagCallback onAdd, TagEditorCard::TagCallback onRemove,
                          const QStringList& tags, const QStringList& suggestions, std::function<void()> done) {
  auto* content = new TagEditorCard(TagEditorState(tags, suggestions), std::move(onAdd), std::move(onRemove));
  GlassCard* card = glassPopupCard(context, content);
  ModalLayer::Style style;
  // The alpha is a share of 255: 0.08 gives 20 here, and the shadow below gets 128 in a dark theme
  // and 46 in a light one.
  style.barrier = QColor(0, 0, 0, qRound(0.08 * 255));
  style.label = QStringLiteral("Tags");
  style.shadow = QColor(0, 0, 0, qRound((ThemeColors::current().dark ? 0.5 : 0.18) * 255));
  style.shadowOffsetY = 10;
  style.shadowBlurRadius = 28;
  style.cornerRadius = WidgetsLayout::kGlassRadius;
  style.scaleCorner = Qt::BottomRightCorner;
  style.keepBackdrop = true;
  style.easing = QEasingCurve::OutQuad;
  // The layer keeps the placement callback, which may outlive the content; with the content gone,
  // the height counts as 0.
  QPointer<TagEditorCard> sizer(content);
  ModalLayer* layer = ModalLayer::open(
      context, card, style,
      [sizer](const QSize& window, const QSize&) {
        // Leaves 16 px on each side in a narrow window: one 300 px wide allows at most 268.
        const int width = qMin(WidgetsLayout::kTagEditorMaxWidth, window.width() - 32);
        const int height = sizer ? sizer->heightForWidth(width) : 0;
        // Sets the card 16 px from the right edge and 76 px from the bottom. In a 1000 by 800
        // window, a card 200 px high has its right edge at 984 and its top at 800 - 76 - 200 =
        // 524. keepInWindow() then gets the window size to correct a card that would not fit.
        return keepInWindow(QRectF(window.width() - 16 - width, window.height() - 76 - height, width, height),
                            QSizeF(window))
            .toRect();
      },
      [done = std::move(done)](std::optional<int>) {
        // The result is ignored: however the popup ends, there is nothing to accept or refuse.
        if (done) done();
      });
  // Connected after the constructor's own rebuild, so that first signal reaches nobody; later ones
  // place the card for its new height.
  QObject::connect(content, &TagEditorCard::contentChanged, layer, [layer] { layer->relayout(); });
  // Puts the cursor in the field once the layer is open, so typing can begin without a click.
  content->field()->setFocus(Qt::PopupFocusReason);
  return layer;
}
