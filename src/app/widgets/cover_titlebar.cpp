/*
 * Builds the bar's widgets once and afterwards only refreshes them from the latest Fields.
 * setFields() first sorts out the extra controls, then stores the fields and calls _apply(), which
 * writes texts, icons and visibility. Signal handlers look up their callback in _fields at the
 * moment they fire, so an update needs no new connections. The window watcher calls _apply() too,
 * but just when the compact state flips.
 */
#include "app/widgets/cover_titlebar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

#include "app/util/cover_window_forms.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/icon_tool_button.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/window_size_watcher.h"

namespace {

constexpr int kTitleBarIcon = 18;

// Setting a sheet makes Qt work out the widget's style again, even when the text is equal, so
// equal sheets are skipped.
void setStyleSheetIfChanged(QWidget* widget, const QString& sheet) {
  if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

// An empty std::function throws when called, and every callback in Fields may be left unset.
void runTitleAction(const std::function<void()>& action) {
  if (action) action();
}

}  // namespace

CoverTitleBar::CoverTitleBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("coverTitleBar"));
  setCursor(Qt::ArrowCursor);
  // paintEvent() fills the whole bar itself, so no style sheet background is wanted here.
  setAttribute(Qt::WA_StyledBackground, false);
  const ThemeColors& theme = ThemeColors::current();

  _row = new QHBoxLayout(this);
  _row->setSpacing(6);

  _tags = iconToolButton(this, AppIcon::menu, theme.onSurface, QStringLiteral("Tags"), QStringLiteral("coverTags"));
  connect(_tags, &QToolButton::clicked, this, [this] { runTitleAction(_fields.onShowTags); });
  _row->addWidget(_tags);

  _icon = plainLabel(this);
  _icon->setObjectName(QStringLiteral("coverIcon"));
  _row->addWidget(_icon);
  _title = plainLabel(this);
  _title->setObjectName(QStringLiteral("coverTitle"));
  _title->setFont(uiFont(15, 700));
  _row->addWidget(_title);

  _fieldBox = new QWidget(this);
  _fieldBox->setObjectName(QStringLiteral("coverSearchBox"));
  // Lets the style sheet from _apply() paint the rounded background of this plain widget.
  _fieldBox->setAttribute(Qt::WA_StyledBackground, true);
  auto* box = new QHBoxLayout(_fieldBox);
  box->setContentsMargins(8, 0, 2, 0);
  box->setSpacing(4);
  auto* searchIcon = plainLabel(_fieldBox);
  // _apply() finds this label by its object name to set the pixmap, so the name must stay the same
  // in both places.
  searchIcon->setObjectName(QStringLiteral("coverSearchIcon"));
  box->addWidget(searchIcon);
  _field = new QLineEdit(_fieldBox);
  _field->setObjectName(QStringLiteral("coverSearchField"));
  _field->setFrame(false);
  _field->setClearButtonEnabled(false);
  // Brings the field's key events to eventFilter(), where Escape is caught.
  _field->installEventFilter(this);
  box->addWidget(_field, 1);
  _offline = plainLabel(_fieldBox);
  _offline->setObjectName(QStringLiteral("coverOffline"));
  _offline->setToolTip(QStringLiteral("Offline — keyword only"));
  _offline->setAccessibleName(_offline->toolTip());
  box->addWidget(_offline);
  _clear = iconToolButton(_fieldBox, AppIcon::close, theme.muted(), QStringLiteral("Clear"), QStringLiteral("coverClear"), 16, 24);
  connect(_clear, &QToolButton::clicked, this, [this] { runTitleAction(_fields.onClear); });
  box->addWidget(_clear);
  // The stretch of 1 gives the search box the spare width; the other parts of the row have none.
  _row->addWidget(_fieldBox, 1);

  // textEdited fires for the user's edits but not for setText(), so a cover that sets the text
  // through searchField() does not get its own change back in onChanged.
  connect(_field, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (_fields.onChanged) _fields.onChanged(text);
  });
  connect(_field, &QLineEdit::returnPressed, this, [this] { runTitleAction(_fields.onSubmitted); });

  _status = plainLabel(this);
  _status->setObjectName(QStringLiteral("coverStatus"));
  _status->setFont(uiFont(11.5));
  _row->addWidget(_status);

  // A row of their own keeps the extra controls between the status text and "Fit all", however
  // often they are replaced.
  _actionRow = new QHBoxLayout;
  _actionRow->setContentsMargins(0, 0, 0, 0);
  _actionRow->setSpacing(4);
  _row->addLayout(_actionRow);

  _fitAll = iconToolButton(this, AppIcon::zoomOutMap, theme.onSurface, QStringLiteral("Fit all"), QStringLiteral("coverFitAll"));
  connect(_fitAll, &QToolButton::clicked, this, [this] { runTitleAction(_fields.onFitAll); });
  _row->addWidget(_fitAll);
  _notesList = iconToolButton(this, AppIcon::viewList, theme.onSurface, QStringLiteral("Show notes list"),
                              QStringLiteral("coverShowNotesList"));
  connect(_notesList, &QToolButton::clicked, this, [this] { runTitleAction(_fields.onShowNotesList); });
  _row->addWidget(_notesList);

  // Resizing within one form needs no refresh, since the layout handles it. Only crossing the
  // compact limit changes what is shown.
  _window = new WindowSizeWatcher(this, [this] {
    if (_compact != isCoverCompact(_window->windowSize().width())) _apply();
  });
  // Must come after the watcher is made, because _apply() asks it for the window size.
  _apply();
}

// The actions are placed before the move, which empties the list they are read from. _apply()
// comes last because it reads the stored fields.
void CoverTitleBar::setFields(Fields fields) {
  _placeActions(fields.actions);
  _fields = std::move(fields);
  _apply();
}

// Going from [A, B] to [B, C] deletes A, keeps B as the same widget with its state, and adopts C.
// The old entries are QPointers, so a control already deleted elsewhere reads as null and is
// passed over.
void CoverTitleBar::_placeActions(const QList<QWidget*>& actions) {
  for (const QPointer<QWidget>& old : _actions)
    if (old && !actions.contains(old.data())) {
      old->hide();
      // Without a parent the control is no longer found by button() while its deletion is pending.
      // deleteLater() lets a control be dropped from within its own signal handler.
      old->setParent(nullptr);
      old->deleteLater();
    }
  // Emptying the row deletes only the layout items, not the widgets in them; the loop below adds
  // the kept ones again in the new order.
  _actions.clear();
  while (_actionRow->count() > 0) delete _actionRow->takeAt(0);
  for (QWidget* action : actions) {
    if (!action) continue;
    action->setParent(this);
    _actionRow->addWidget(action);
    // Giving a widget a new parent hides it, so it has to be shown again.
    action->show();
    _actions.append(action);
  }
}

// Can run at any time after construction and gives the same result for the same fields, theme and
// window. _compact is set first because the visibility of several parts and the default hint
// depend on it.
void CoverTitleBar::_apply() {
  const ThemeColors& theme = ThemeColors::current();
  _compact = isCoverCompact(_window->windowSize().width());
  _row->setContentsMargins(_fields.showTagsButton ? 4 : 12, 6, 8, 6);

  _tags->setVisible(_fields.showTagsButton);
  _icon->setPixmap(iconPixmap(_fields.icon, theme.primary, 20, devicePixelRatioF()));
  _icon->setVisible(!_compact);
  _title->setText(_fields.title);
  _title->setVisible(!_compact);

  // A cover redraws on every keystroke: a style sheet is set again only when it changes.
  setStyleSheetIfChanged(_fieldBox, QStringLiteral("#coverSearchBox { background: %1; border-radius: 10px; }"
                                                   "#coverSearchField { background: transparent; border: none; }")
                                        .arg(withAlpha(theme.surfaceContainerHighest, 0.9).name(QColor::HexArgb)));
  _fieldBox->setMinimumHeight(32);
  _fieldBox->findChild<QLabel*>(QStringLiteral("coverSearchIcon"))
      ->setPixmap(iconPixmap(AppIcon::search, theme.muted(), kTitleBarIcon, devicePixelRatioF()));
  // A hint from the cover wins in both forms; the compact default is just the shorter wording.
  const QString hint = !_fields.hint.isEmpty() ? _fields.hint
                       : _compact              ? QStringLiteral("Keyword or meaning")
                                               : QStringLiteral("Highlight by keyword or meaning");
  if (_field->placeholderText() != hint) {
    _field->setPlaceholderText(hint);
    _field->setAccessibleName(hint);
  }
  _offline->setPixmap(iconPixmap(AppIcon::cloudOffOutlined, theme.muted(), 16, devicePixelRatioF()));
  _offline->setVisible(_fields.offline);
  _clear->setVisible(bool(_fields.onClear));

  _status->setText(_fields.status);
  setStyleSheetIfChanged(_status, QStringLiteral("color: %1;").arg(theme.muted().name(QColor::HexArgb)));
  // An empty status is hidden, so it takes neither width nor spacing in the row.
  _status->setVisible(!_compact && !_fields.status.isEmpty());
  update();
}

// Gives the first match, hidden buttons included, or null when no tooltip is equal to the text.
QToolButton* CoverTitleBar::button(const QString& tooltip) const {
  for (QToolButton* b : findChildren<QToolButton*>())
    if (b->toolTip() == tooltip) return b;
  return nullptr;
}

// Qt sends ShortcutOverride before a key press. Accepting it makes the key arrive as a normal
// KeyPress instead of triggering a shortcut. Without an onEscape callback both events pass on
// untouched.
bool CoverTitleBar::eventFilter(QObject* watched, QEvent* event) {
  const bool escape = (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
                      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
  if (watched == _field && escape && _fields.onEscape) {
    // Escape in the field is the cover's, before any shortcut of the window takes it.
    event->accept();
    // Just the second of the two events runs the callback, so one press counts once.
    if (event->type() == QEvent::KeyPress) _fields.onEscape();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CoverTitleBar::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.fillRect(rect(), theme.surface);
  // The outline is the bottom pixel row: with a height of 44 it lies at y = 43.
  p.fillRect(QRect(0, height() - 1, width(), 1), theme.outline);
}
