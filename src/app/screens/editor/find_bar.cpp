/*
 * Lays out the find row and the hidden replace row, and turns typing and clicks into calls of the
 * callbacks it was given. It does no matching itself: a request carries an Answer, and whoever
 * calls that Answer with a count and an index updates the status text through _apply. Answers may
 * come later, or not at all if the bar has gone. overPage supplies callbacks that forward the
 * requests to an EditorCore's search, while other callers can pass their own set, in which a
 * callback may be left empty.
 */
#include "app/screens/editor/find_bar.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/state/editor_core.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/icon_tool_button.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"

namespace {


// The pixmap is made for the parent's pixel ratio so that it is sharp on a dense screen, and the
// fixed 20 px box centres the 17 px icon.
QLabel* findIconLabel(AppIcon icon, const QColor& color, QWidget* parent) {
  auto* label = plainLabel(parent);
  label->setPixmap(iconPixmap(icon, color, 17, parent->devicePixelRatioF()));
  label->setFixedSize(20, 20);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Both rows begin with a 20 px icon and use the same spacing, so the fixed width makes the two
// fields line up one under the other.
QLineEdit* findField(const QString& hint, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setPlaceholderText(hint);
  edit->setFixedWidth(200);
  edit->setFrame(false);
  edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; font-size: 13.5px; padding: 2px 4px; }"));
  return edit;
}

}  // namespace

// The widgets are created before the calls that use them: _setReplaceOpen needs the replace row
// and its toggle, and _apply needs the query field and the status label.
FindBar::FindBar(Callbacks callbacks, QWidget* parent) : QFrame(parent), _callbacks(std::move(callbacks)) {
  const ThemeColors& theme = ThemeColors::current();
  setObjectName(QStringLiteral("findBar"));
  // Falls back to the surface colour when the theme has no valid container colour.
  const QColor card = theme.surfaceContainerHighest.isValid() ? theme.surfaceContainerHighest : theme.surface;
  setStyleSheet(QStringLiteral("#findBar { background: %1; border-radius: 12px; }").arg(card.name(QColor::HexArgb)));
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(16);
  shadow->setOffset(0, 3);
  shadow->setColor(QColor(0, 0, 0, 89));
  setGraphicsEffect(shadow);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 6, 6, 6);
  column->setSpacing(6);

  auto* first = new QHBoxLayout;
  first->setSpacing(2);
  first->addWidget(findIconLabel(AppIcon::search, theme.muted(), this));
  _query = findField(QStringLiteral("Find"), this);
  first->addWidget(_query);
  _status = plainLabel(this);
  // A fixed width keeps the buttons to the right in place as the text changes from empty to "3/12"
  // or "No results".
  _status->setFixedWidth(64);
  _status->setStyleSheet(QStringLiteral("font-size: 11.5px; color: %1;").arg(theme.muted().name(QColor::HexArgb)));
  first->addWidget(_status);
  QToolButton* prev = iconToolButton(this, AppIcon::arrowUp, theme.onSurface, QStringLiteral("Previous"),
                                     QStringLiteral("findPrevious"), 19, 28);
  QToolButton* next = iconToolButton(this, AppIcon::arrowDown, theme.onSurface, QStringLiteral("Next"),
                                     QStringLiteral("findNext"), 19, 28);
  _replaceToggle = new QToolButton(this);
  _replaceToggle->setObjectName(QStringLiteral("findReplaceToggle"));
  _replaceToggle->setToolTip(QStringLiteral("Replace"));
  _replaceToggle->setAccessibleName(QStringLiteral("Replace"));
  _replaceToggle->setAutoRaise(true);
  _replaceToggle->setFixedSize(28, 28);
  _replaceToggle->setCursor(Qt::PointingHandCursor);
  _replaceToggle->setText(QStringLiteral("⇄"));
  QToolButton* close = iconToolButton(this, AppIcon::close, theme.onSurface, QStringLiteral("Close"),
                                      QStringLiteral("findClose"), 19, 28);
  for (QToolButton* b : {prev, next, _replaceToggle, close}) {
    b->setCursor(Qt::PointingHandCursor);
    // A click on these buttons leaves the keyboard in the field, so typing or Return goes on from
    // there.
    b->setFocusPolicy(Qt::NoFocus);
    first->addWidget(b);
  }
  column->addLayout(first);

  // A widget of its own rather than a bare layout, so the whole row can be hidden with one call.
  _replaceRow = new QWidget(this);
  auto* second = new QHBoxLayout(_replaceRow);
  second->setContentsMargins(0, 0, 0, 0);
  second->setSpacing(2);
  second->addWidget(findIconLabel(AppIcon::editDocument, theme.muted(), _replaceRow));
  _replace = findField(QStringLiteral("Replace with"), _replaceRow);
  second->addWidget(_replace);
  auto* replaceOne = new QPushButton(QStringLiteral("Replace"), _replaceRow);
  auto* replaceAll = new QPushButton(QStringLiteral("All"), _replaceRow);
  for (QPushButton* b : {replaceOne, replaceAll}) {
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // Inside a dialog a push button is auto-default and could take the Return meant for the query
    // field.
    b->setAutoDefault(false);
    second->addWidget(b);
  }
  second->addStretch(1);
  column->addWidget(_replaceRow);
  _setReplaceOpen(false);

  // textEdited fires for the user's edits and not for setText, so filling the field from code
  // starts no search. Emptying the field by hand does send an empty query.
  connect(_query, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (_callbacks.onQuery) _callbacks.onQuery(text, _answer());
  });
  // Return takes the same path as the Next button and does not send the query again.
  connect(_query, &QLineEdit::returnPressed, this, [this] {
    if (_callbacks.onNext) _callbacks.onNext(_answer());
  });
  connect(next, &QToolButton::clicked, this, [this] {
    if (_callbacks.onNext) _callbacks.onNext(_answer());
  });
  connect(prev, &QToolButton::clicked, this, [this] {
    if (_callbacks.onPrev) _callbacks.onPrev(_answer());
  });
  connect(_replaceToggle, &QToolButton::clicked, this, [this] { _setReplaceOpen(!_replaceOpen); });
  // The replacement is read at the moment of the click. An empty field is passed on as an empty
  // text.
  connect(replaceOne, &QPushButton::clicked, this, [this] {
    if (_callbacks.onReplace) _callbacks.onReplace(_replace->text(), _answer());
  });
  connect(replaceAll, &QPushButton::clicked, this, [this] {
    if (_callbacks.onReplaceAll) _callbacks.onReplaceAll(_replace->text(), _answer());
  });
  connect(close, &QToolButton::clicked, this, [this] {
    if (_callbacks.onClose) _callbacks.onClose();
  });
  // The query is still empty here, so the status starts blank and not as "No results".
  _apply(0, 0);
}

// Wraps _apply in a function that can outlive the bar: the guarded pointer turns a late answer
// into a no-op once the bar is destroyed.
FindBar::Answer FindBar::_answer() {
  QPointer<FindBar> self(this);
  return [self](int count, int index) {
    if (self) self->_apply(count, index);
  };
}

// Both numbers are printed as given, with no range check. Count 5 and index 2 give "2/5"; count 0
// gives "No results" for the query "abc" and nothing for an empty one.
QString FindBar::statusFor(int count, int index, const QString& query) {
  if (count != 0) return QStringLiteral("%1/%2").arg(index).arg(count);
  return query.isEmpty() ? QString() : QStringLiteral("No results");
}

void FindBar::_apply(int count, int index) {
  _count = count;
  _index = index;
  // Uses the query as it stands when the answer arrives, not as it was when asked. If the field
  // was emptied in between, a zero count shows a blank status.
  _status->setText(statusFor(_count, _index, _query->text()));
}

QString FindBar::statusText() const { return _status->text(); }

// The one place that changes the flag, the row and the toggle's look, so the three stay in step.
void FindBar::_setReplaceOpen(bool open) {
  _replaceOpen = open;
  _replaceRow->setVisible(open);
  const ThemeColors& theme = ThemeColors::current();
  // Filled while the row is open.
  _replaceToggle->setStyleSheet(
      open ? QStringLiteral("QToolButton { color: %1; background: %2; border-radius: 6px; }")
                 .arg(theme.primary.name(QColor::HexArgb), withAlpha(theme.primary, 0.18).name(QColor::HexArgb))
           : QStringLiteral("QToolButton { color: %1; }").arg(theme.onSurface.name(QColor::HexArgb)));
  // A hidden row takes no room in the layout, so the bar is resized to its new size hint to grow
  // or shrink with the row.
  adjustSize();
}

void FindBar::focusQuery() {
  _query->setFocus(Qt::OtherFocusReason);
  // With the old query selected, the next key typed replaces it.
  _query->selectAll();
}

// A line edit leaves Escape unhandled, so the key travels up from the field to the bar. Returning
// without the base class keeps the event accepted, and it goes no further up.
void FindBar::keyPressEvent(QKeyEvent* event) {
  // Escape in the bar's fields closes it as the page's Escape does.
  if (event->key() == Qt::Key_Escape) {
    if (_callbacks.onClose) _callbacks.onClose();
    return;
  }
  QFrame::keyPressEvent(event);
}

// Looks through all descendants and returns the first match, or null. "Replace" finds the toggle
// here, while textButton finds the push button with that text.
QToolButton* FindBar::iconButton(const QString& tooltip) const {
  for (QToolButton* b : findChildren<QToolButton*>())
    if (b->toolTip() == tooltip) return b;
  return nullptr;
}

QPushButton* FindBar::textButton(const QString& text) const {
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// The new bar belongs to the parent, and the core is held through a guarded pointer because it may
// go first. Requests made after that are dropped without an answer, so the status keeps its last
// text.
FindBar* FindBar::overPage(EditorCore* core, QWidget* parent) {
  QPointer<EditorCore> guarded(core);
  // Shared by the five search callbacks, each of which holds its own copy. The Answer is moved
  // along to the core, which is to call it with the count and index.
  auto answerTo = [guarded](const QString& function, const QJsonArray& args, FindBar::Answer done) {
    if (guarded) guarded->searchEval(function, args, std::move(done));
  };
  FindBar::Callbacks callbacks;
  callbacks.onQuery = [answerTo](const QString& query, FindBar::Answer done) {
    answerTo(QStringLiteral("search"), {query, false}, std::move(done));
  };
  callbacks.onNext = [answerTo](FindBar::Answer done) { answerTo(QStringLiteral("searchNext"), {}, std::move(done)); };
  callbacks.onPrev = [answerTo](FindBar::Answer done) { answerTo(QStringLiteral("searchPrev"), {}, std::move(done)); };
  callbacks.onReplace = [answerTo](const QString& text, FindBar::Answer done) {
    answerTo(QStringLiteral("searchReplace"), {text}, std::move(done));
  };
  callbacks.onReplaceAll = [answerTo](const QString& text, FindBar::Answer done) {
    answerTo(QStringLiteral("searchReplaceAll"), {text}, std::move(done));
  };
  // Closing goes through the core instead of hiding the bar here, so the core decides what happens
  // to it.
  callbacks.onClose = [guarded] {
    if (guarded) guarded->closeFind();
  };
  return new FindBar(std::move(callbacks), parent);
}
