/*
 * Builds the bars and buttons around a note and keeps them in step with one State. The constructor
 * creates three rows, the compact top bar, the sticky bar and the floating buttons, from shared
 * helpers that also record their buttons and spinners in lists. sync() walks those lists to show,
 * hide or disable them, so a button made outside the helpers would miss its updates. Clicks change
 * nothing here: they leave as signals, and the next sync() brings the outcome. Colours are set
 * apart from this, in _restyle, at the start and on each change of appearance.
 */
#include "app/screens/editor/editor_chrome.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QToolButton>

#include "app/screens/editor/editor_layout.h"
#include "app/state/app_appearance.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/theme_colors.h"

namespace {

// Keeps the alpha that a plain name() drops: an alpha of 153 becomes the leading 99 in
// "#99rrggbb".
QString chromeCss(const QColor& c) { return c.name(QColor::HexArgb); }

// A title on one line, cut with an ellipsis where its bar ends: a long one leaves the
// buttons beside it where they are.
class TitleLabel : public QLabel {
 public:
  explicit TitleLabel(QWidget* parent) : QLabel(parent) {
    // Plain text, so that a title such as "<b>x</b>" shows its characters instead of being read as
    // markup.
    setTextFormat(Qt::PlainText);
    // With the width hint ignored, a long title cannot widen its bar; the label takes what the
    // layout's stretch leaves it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  void setTitle(const QString& title) {
    // The full title is kept apart from the label's text, which may be cut: a bar that grows again
    // can show more of it.
    _title = title;
    _elide();
  }
  const QString& title() const { return _title; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    _elide();
  }
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    // A new font or style changes how much text fits even when the width stays the same, so no
    // resize event would bring the cut up to date.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) _elide();
  }

 private:
  void _elide() {
    const QString shown = fontMetrics().elidedText(_title, Qt::ElideRight, std::max(0, contentsRect().width()));
    if (shown != text()) setText(shown);
  }
  QString _title;
};

QString titleCss(int pixels) {
  return QStringLiteral("font-size: %1px; font-weight: 700; letter-spacing: -0.2px;").arg(pixels);
}

}  // namespace

EditorChrome::EditorChrome(QWidget* pane, QWidget* area) : QObject(pane), _pane(pane) {
  // Compact top bar: back, title, note actions.
  _topBar = new QWidget(pane);
  _topBar->setFixedHeight(EditorLayout::kBarHeight);
  _topBar->setObjectName(QStringLiteral("editorTopBar"));
  auto* top = new QHBoxLayout(_topBar);
  top->setContentsMargins(4, 0, 4, 0);
  _backButton = new QToolButton(_topBar);
  _backButton->setText(QStringLiteral("← Notes"));
  _backButton->setAutoRaise(true);
  connect(_backButton, &QToolButton::clicked, this, &EditorChrome::backRequested);
  top->addWidget(_backButton);
  // Keeps a left margin for the title when there is no back button; sync() shows exactly one of
  // the two.
  _backSpacer = new QWidget(_topBar);
  _backSpacer->setFixedWidth(8);
  top->addWidget(_backSpacer);
  _topTitle = new TitleLabel(_topBar);
  _topTitle->setStyleSheet(titleCss(15));
  top->addWidget(_topTitle, 1);
  _addActionsButton(top, _topBar);

  // Sticky title bar: shown while the page's own title is scrolled away. It is opaque:
  // the page scrolls under it, and its title must not show through.
  _stickyBar = new QWidget(area);
  _stickyBar->setObjectName(QStringLiteral("editorStickyBar"));
  // Lets this plain QWidget paint the background and border that _restyle gives it, on which its
  // opacity depends.
  _stickyBar->setAttribute(Qt::WA_StyledBackground);
  auto* sticky = new QHBoxLayout(_stickyBar);
  sticky->setContentsMargins(10, 0, 6, 0);
  _addLayoutButtons(sticky, _stickyBar);
  _stickyTitle = new TitleLabel(_stickyBar);
  _stickyTitle->setStyleSheet(titleCss(14));
  sticky->addWidget(_stickyTitle, 1);
  _addActionsButton(sticky, _stickyBar);
  _stickyOpacity = new QGraphicsOpacityEffect(_stickyBar);
  // Starts clear to match _stickyShown being false: a first sync() with the title in view then has
  // nothing to fade.
  _stickyOpacity->setOpacity(0);
  _stickyBar->setGraphicsEffect(_stickyOpacity);

  // Floating buttons at the top right while the page's title is in view.
  _floating = new QWidget(area);
  auto* chrome = new QHBoxLayout(_floating);
  chrome->setContentsMargins(0, 0, 0, 0);
  chrome->setSpacing(6);
  _addLayoutButtons(chrome, _floating);
  _addActionsButton(chrome, _floating);

  _restyle();
  // A change of appearance repaints the bars too (the page restyles itself).
  connect(&AppAppearance::instance(), &ObservableBase::changed, this, &EditorChrome::_restyle);
}

void EditorChrome::_restyle() {
  const ThemeColors& theme = ThemeColors::current();
  // The selectors use the object names set in the constructor, which keeps the borders off the
  // child buttons; renaming a bar means changing its selector too. The top bar's line has an alpha
  // of 153 of 255, which is 60%.
  _topBar->setStyleSheet(QStringLiteral("#editorTopBar { border-bottom: 1px solid %1; }")
                             .arg(chromeCss(QColor(theme.outline.red(), theme.outline.green(), theme.outline.blue(), 153))));
  _stickyBar->setStyleSheet(QStringLiteral("#editorStickyBar { background: %1; border-bottom: 1px solid %2; }")
                                .arg(chromeCss(theme.surface), chromeCss(theme.outline)));
}

QToolButton* EditorChrome::_button(const QString& tooltip, const QString& glyph, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(glyph);
  button->setToolTip(tooltip);
  // The button's text is only a glyph, so the tooltip also serves as its name for assistive tools.
  button->setAccessibleName(tooltip);
  button->setAutoRaise(true);
  button->setFixedSize(34, 34);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// "Show tags column", "Show notes list" and "Focus on note", each only where the shell offers it.
void EditorChrome::_addLayoutButtons(QHBoxLayout* row, QWidget* parent) {
  // Each row ties a button to the ShellButtons flag that shows it and the signal it emits, both as
  // member pointers. A new layout button needs a row here, a flag and a signal.
  const struct {
    const char* tooltip;
    const char* glyph;
    bool ShellButtons::*offered;
    void (EditorChrome::*asked)();
  } buttons[] = {{"Show tags column", "☰", &ShellButtons::showTags, &EditorChrome::showTagsRequested},
                 {"Show notes list", "▤", &ShellButtons::showNotes, &EditorChrome::showNotesRequested},
                 {"Focus on note", "⤢", &ShellButtons::focusNote, &EditorChrome::focusNoteRequested}};
  for (const auto& b : buttons) {
    QToolButton* button = _button(QString::fromUtf8(b.tooltip), QString::fromUtf8(b.glyph), parent);
    connect(button, &QToolButton::clicked, this, b.asked);
    row->addWidget(button);
    // Called for the sticky bar and for the floating row, so the list ends up with two buttons for
    // each flag, six in all.
    _layoutButtons.append({button, b.offered});
  }
}

void EditorChrome::_addActionsButton(QHBoxLayout* row, QWidget* parent) {
  QToolButton* actions = _button(QStringLiteral("Note actions"), QStringLiteral("⋯"), parent);
  // The clicked button goes along as the anchor, since each of the three rows has its own.
  connect(actions, &QToolButton::clicked, this, [this, actions] { emit actionsRequested(actions); });
  row->addWidget(actions);
  _actionsButtons.append(actions);
  auto* spinner = new BusySpinner(18, 2, parent);
  spinner->setObjectName(QStringLiteral("uploadSpinner"));
  spinner->setToolTip(QStringLiteral("Uploading…"));
  spinner->hide();
  row->addWidget(spinner);
  _uploadSpinners.append(spinner);
}

void EditorChrome::sync(const State& state) {
  _topBar->setVisible(state.compact && state.selected);
  // The header knows these fields only as QLabel, because TitleLabel is local to this file. The
  // casts hold as long as the constructor creates both as TitleLabel.
  static_cast<TitleLabel*>(_topTitle)->setTitle(state.title);
  static_cast<TitleLabel*>(_stickyTitle)->setTitle(state.title);
  _stickyBar->setVisible(state.selected && !state.compact);
  // Only a change starts a fade; repeated syncs with the same value leave a running one alone.
  if (state.titleHidden != _stickyShown) {
    _stickyShown = state.titleHidden;
    // No start value is set, so the fade begins at the current opacity: turned round at 0.4, it
    // goes on from 0.4 without a jump.
    auto* fade = new QPropertyAnimation(_stickyOpacity, "opacity", _stickyBar);
    fade->setDuration(160);
    fade->setEndValue(state.titleHidden ? 1.0 : 0.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  }
  // At opacity 0 the bar is still a visible widget over the page. Letting the mouse through, for
  // its children too, keeps clicks for what lies beneath.
  _stickyBar->setAttribute(Qt::WA_TransparentForMouseEvents, !state.titleHidden);
  _floating->setVisible(state.selected && !state.compact && !state.titleHidden);
  // The note actions need a saved note; while uploads run a spinner stands in for them.
  for (QToolButton* b : std::as_const(_actionsButtons)) {
    // An unsaved note shows no actions button, but its spinner still appears during uploads, as
    // that depends on uploading alone.
    b->setVisible(state.saved && !state.uploading);
    b->setEnabled(!state.busy);
    b->setCursor(state.busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
  }
  for (BusySpinner* spinner : std::as_const(_uploadSpinners)) spinner->setVisible(state.uploading);
  _backButton->setVisible(state.buttons.back);
  _backSpacer->setVisible(!state.buttons.back);
  for (const auto& [button, offered] : std::as_const(_layoutButtons)) button->setVisible(state.buttons.*offered);
}

// Either label would do, since sync() gives both the same title.
QString EditorChrome::title() const { return static_cast<const TitleLabel*>(_stickyTitle)->title(); }

bool EditorChrome::uploadSpinnerShown() const {
  // A spinner counts only if its own row is shown as well. Visibility is taken relative to the
  // pane, so the answer holds even while the pane itself is hidden.
  for (const BusySpinner* spinner : _uploadSpinners)
    if (!spinner->isHidden() && spinner->parentWidget()->isVisibleTo(_pane)) return true;
  return false;
}
